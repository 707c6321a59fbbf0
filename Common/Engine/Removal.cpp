#include "Engine/Removal.h"

#include "Core/MemTrack.h"
#include "Core/TextList.h"
#include "Engine/RegGame.h"
#include "Win/PathName.h"
#include "Win/Unlink.h"

#include <windows.h>

#include <cstring>

namespace {

bool isInUseError(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

Removal::Reason reasonFor(InstallLog::Item item, DWORD error)
{
    if (item == InstallLog::Item::folder)
        return error == ERROR_DIR_NOT_EMPTY ? Removal::Reason::notEmpty : Removal::Reason::inUse;
    return isInUseError(error) ? Removal::Reason::inUse : Removal::Reason::failed;
}

// The log's folder without its trailing backslash, compared without letter case.
bool logLiesIn(const char* logPath, const char* folder)
{
    size_t length = strlen(folder);
    return strlen(logPath) == length + 1 + strlen(InstallLog::kFileName) &&
           _strnicmp(logPath, folder, length) == 0 && logPath[length] == '\\';
}

// The folder holds the log, directly or further down: the game folder or a folder above it.
bool logLiesBelow(const char* logPath, const char* folder)
{
    size_t length = strlen(folder);
    return _strnicmp(logPath, folder, length) == 0 && logPath[length] == '\\';
}

} // namespace

Removal::~Removal()
{
    MT_FREE(foldersMade_);
    MT_FREE(folder_);
    MT_FREE(logPath_);
    MT_FREE(left_);
}

InstallLog::Status Removal::open(const char* folder, const char* foldersMade)
{
    MT_FREE(foldersMade_);
    MT_FREE(folder_);
    MT_FREE(logPath_);
    MT_FREE(left_);
    left_ = nullptr;
    leftCount_ = 0;
    logDeleted_ = false;
    folder_ = MT_STRDUP(folder);
    size_t length = strlen(folder);
    logPath_ = static_cast<char*>(MT_ALLOC(length + sizeof InstallLog::kFileName));
    memcpy(logPath_, folder, length);
    memcpy(logPath_ + length, InstallLog::kFileName, sizeof InstallLog::kFileName);
    holdGameFolder();
    // read now: the log names the uninstall entry last, so the entry goes first
    TrackedText listed(RegGame::foldersMadeFor(folder));
    foldersMade_ = TextList::merged(listed.get(), foldersMade, PathName::sameFolder);
    confine_.gather(folder, foldersMade_);
    return contents_.read(logPath_);
}

// Shared for reading and writing, not for deletion: no one renames, moves or deletes the folder
// while the handle lives (a handle that may list the folder takes part in the sharing check; one
// that may only read its attributes would not).
void Removal::holdGameFolder()
{
    size_t folderLength = strlen(logPath_) - strlen(InstallLog::kFileName);
    TrackedText folder(MT_TEXT(folderLength + 1));
    memcpy(folder.get(), logPath_, folderLength);
    folder.get()[folderLength] = '\0';
    gameFolder_.reset(CreateFileA(folder.get(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

void Removal::run(Step step, void* context)
{
    int total = contents_.count();
    MT_FREE(left_);
    leftCount_ = 0;
    left_ = static_cast<Left*>(MT_ALLOC(sizeof(Left) * (total + 1)));
    for (int done = 0; done < total; ++done) {
        const InstallLog::Entry& entry = contents_.entry(total - 1 - done);
        if (step)
            step(context, done, total, entry.path);
        removeItem(entry);
    }
    if (step)
        step(context, total, total, "");
    rewriteLog();
    gameFolder_.reset();
}

void Removal::removeItem(const InstallLog::Entry& entry)
{
    switch (entry.item) {
    case InstallLog::Item::gameRecord:
        return removeKey(entry, RegGame::deleteRecordOf); // the publisher key too when left empty
    case InstallLog::Item::uninstallEntry:
        return removeKey(entry, RegGame::deleteUninstallEntryOf);
    default:
        removeFromDisk(entry);
        return;
    }
}

// A key that names another folder than the game's is outside the game's places.
void Removal::removeKey(const InstallLog::Entry& entry, bool (*deleteOf)(const char* folder))
{
    if (!deleteOf(folder_))
        keep(entry, Reason::outside);
}

// Only inside the game's places, through a handle that is checked to be the item the log names.
void Removal::removeFromDisk(const InstallLog::Entry& entry)
{
    char expected[Confine::kPathSize];
    if (!confine_.admits(entry.item, entry.path, expected))
        return keep(entry, Reason::outside);
    bool folder = entry.item == InstallLog::Item::folder;
    bool holdsLog = folder && logLiesBelow(logPath_, entry.path);
    if (holdsLog)
        gameFolder_.reset(); // the removal of the game folder itself needs it let go
    removeOpened(entry, folder, expected);
    if (holdsLog)
        holdGameFolder(); // held again while it is still there
}

void Removal::removeOpened(const InstallLog::Entry& entry, bool folder, const char* expected)
{
    KernelHandle item(Unlink::open(entry.path, folder));
    if (!item.valid())
        return notOpened(entry, GetLastError());
    if (folder && !Unlink::isFolder(item.get()))
        return; // not what was made: a file in the folder's place
    if (!Confine::isExpected(item.get(), expected))
        return keep(entry, Reason::outside);
    if (folder)
        deleteLogBefore(entry.path);
    if (!Unlink::remove(item.get()))
        keep(entry, reasonFor(entry.item, GetLastError()));
}

// Gone already, or a folder the copy never replaced, is no item left; else the reason.
void Removal::notOpened(const InstallLog::Entry& entry, DWORD error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return;
    DWORD attributes = GetFileAttributesA(entry.path);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (entry.item != InstallLog::Item::folder && (attributes & FILE_ATTRIBUTE_DIRECTORY)))
        return;
    keep(entry, reasonFor(entry.item, error));
}

void Removal::keep(const InstallLog::Entry& entry, Reason reason)
{
    left_[leftCount_++] = Left{entry.item, reason, entry.path};
}

// The log in a folder about to be removed goes first; what is left is written again afterwards.
void Removal::deleteLogBefore(const char* folder)
{
    if (!logDeleted_ && logLiesIn(logPath_, folder))
        logDeleted_ = InstallLog::deleteLog(logPath_);
}

// The log keeps naming, in their first order, the items that are still there.
void Removal::rewriteLog()
{
    if (leftCount_ == 0) {
        InstallLog::deleteLog(logPath_);
        return;
    }
    auto* entries = static_cast<InstallLog::Entry*>(MT_ALLOC(sizeof(InstallLog::Entry) * leftCount_));
    for (int index = 0; index < leftCount_; ++index)
        entries[index] =
            InstallLog::Entry{left_[leftCount_ - 1 - index].item, left_[leftCount_ - 1 - index].path};
    InstallLog::writeLog(logPath_, entries, leftCount_);
    MT_FREE(entries);
}

bool removeInstalledItems(const char* folder, const char* foldersMade)
{
    Removal removal;
    if (removal.open(folder, foldersMade) != InstallLog::Status::read)
        return false;
    removal.run();
    return removal.leftCount() == 0;
}
