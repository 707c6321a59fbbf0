#include "Removal.h"

#include "MemTrack.h"
#include "RegGame.h"

#include <windows.h>

#include <cstring>

namespace {

bool isFolderError(DWORD error)
{
    return error == ERROR_DIR_NOT_EMPTY;
}

bool isInUseError(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// The log's folder without its trailing backslash, compared without letter case.
bool logLiesIn(const char* logPath, const char* folder)
{
    size_t length = strlen(folder);
    return strlen(logPath) == length + 1 + strlen(InstallLog::kFileName) &&
           _strnicmp(logPath, folder, length) == 0 && logPath[length] == '\\';
}

} // namespace

Removal::~Removal()
{
    MT_FREE(logPath_);
    MT_FREE(left_);
}

InstallLog::Status Removal::open(const char* folder)
{
    MT_FREE(logPath_);
    MT_FREE(left_);
    left_ = nullptr;
    leftCount_ = 0;
    logDeleted_ = false;
    size_t length = strlen(folder);
    logPath_ = static_cast<char*>(MT_ALLOC(length + sizeof InstallLog::kFileName));
    memcpy(logPath_, folder, length);
    memcpy(logPath_ + length, InstallLog::kFileName, sizeof InstallLog::kFileName);
    return contents_.read(logPath_);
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
}

void Removal::removeItem(const InstallLog::Entry& entry)
{
    switch (entry.item) {
    case InstallLog::Item::gameRecord:
        RegGame::deleteRecord(); // the publisher key goes too when it is left empty
        return;
    case InstallLog::Item::uninstallEntry:
        RegGame::deleteUninstallEntry();
        return;
    case InstallLog::Item::folder: {
        DWORD attributes = GetFileAttributesA(entry.path);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return; // gone, or not a folder and so not the one that was made
        deleteLogBefore(entry.path);
        if (!RemoveDirectoryA(entry.path))
            keep(entry, isFolderError(GetLastError()) ? Reason::notEmpty : Reason::inUse);
        return;
    }
    default: {
        DWORD attributes = GetFileAttributesA(entry.path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return; // gone, or a folder in the file's place that the copy never replaced
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesA(entry.path, attributes & ~FILE_ATTRIBUTE_READONLY);
        if (!DeleteFileA(entry.path))
            keep(entry, isInUseError(GetLastError()) ? Reason::inUse : Reason::failed);
        return;
    }
    }
}

void Removal::keep(const InstallLog::Entry& entry, Reason reason)
{
    left_[leftCount_++] = Left{entry.item, reason, entry.path};
}

// The log in a folder about to be removed goes first; what is left is written again afterwards.
void Removal::deleteLogBefore(const char* folder)
{
    if (!logDeleted_ && logLiesIn(logPath_, folder))
        logDeleted_ = DeleteFileA(logPath_) != 0;
}

// The log keeps naming, in their first order, the items that are still there.
void Removal::rewriteLog()
{
    if (leftCount_ == 0) {
        DeleteFileA(logPath_);
        return;
    }
    auto* entries = static_cast<InstallLog::Entry*>(MT_ALLOC(sizeof(InstallLog::Entry) * leftCount_));
    for (int index = 0; index < leftCount_; ++index)
        entries[index] =
            InstallLog::Entry{left_[leftCount_ - 1 - index].item, left_[leftCount_ - 1 - index].path};
    InstallLog::writeLog(logPath_, entries, leftCount_);
    MT_FREE(entries);
}

bool removeInstalledItems(const char* folder)
{
    Removal removal;
    if (removal.open(folder) != InstallLog::Status::read)
        return false;
    removal.run();
    return removal.leftCount() == 0;
}
