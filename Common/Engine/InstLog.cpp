#include "Engine/InstLog.h"

#include "Core/GameKeys.h"
#include "Core/MemTrack.h"
#include "Core/TextList.h"
#include "Win/Handles.h"
#include "Win/PathName.h"
#include "Win/Unlink.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

using LogGrammar::kLineEnd;
constexpr char kRegistryRoot[] = "HKEY_LOCAL_MACHINE\\";
constexpr size_t kLineSize = 16 + InstallLog::kMaxPathLength + sizeof kLineEnd;

// The recording in progress: the log file once it is open, and the lines that wait for it.
// Copies running side by side record through it, one at a time.
struct Recorder {
    CriticalSection lock;
    char* logPath = nullptr;
    KernelHandle file;
    char* pending = nullptr;
    size_t pendingLength = 0;
    bool active = false;
    DWORD lastFlush = 0;
    char* foldersMade = nullptr; // outside the game folder, in this process: a TextList
};

Recorder g_recorder;

// A flush waits for the disk, which costs more than copying a small file: lines are written at
// once (a killed install leaves them all in the file) and written through to the disk at most
// every kFlushIntervalMs and when recording ends.
constexpr DWORD kFlushIntervalMs = 1000;

// The registry kinds' key texts, for as long as a check needs them.
class KeyTexts {
  public:
    KeyTexts()
        : game_(InstallLog::keyText(InstallLog::Item::gameRecord)),
          uninstall_(InstallLog::keyText(InstallLog::Item::uninstallEntry))
    {
    }
    LogGrammar::Keys keys() const { return LogGrammar::Keys{game_.get(), uninstall_.get()}; }

  private:
    TrackedText game_;
    TrackedText uninstall_;
};

bool isValidPath(InstallLog::Item item, const char* path)
{
    return LogGrammar::isValidPath(item, path, strlen(path), KeyTexts().keys());
}

bool writeAll(HANDLE file, const char* text, size_t length)
{
    DWORD written = 0;
    return WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) && written == length;
}

// Written at once, and through to the disk when the last flush is kFlushIntervalMs old, so a
// power cut loses at most the lines of that time.
bool writeDurably(HANDLE file, const char* text, size_t length)
{
    if (!writeAll(file, text, length))
        return false;
    DWORD now = GetTickCount();
    if (now - g_recorder.lastFlush < kFlushIntervalMs)
        return true;
    g_recorder.lastFlush = now;
    return FlushFileBuffers(file);
}

void holdLine(const char* line, size_t length)
{
    Recorder& r = g_recorder;
    auto* grown = static_cast<char*>(MT_ALLOC(r.pendingLength + length + 1));
    if (r.pending)
        memcpy(grown, r.pending, r.pendingLength);
    memcpy(grown + r.pendingLength, line, length + 1);
    MT_FREE(r.pending);
    r.pending = grown;
    r.pendingLength += length;
}

// Whether path is the game folder, whose log is being written, or lies below it.
bool liesInGameFolder(const char* path)
{
    size_t length = strlen(g_recorder.logPath);
    size_t name = strlen(InstallLog::kFileName);
    if (length <= name)
        return false;
    size_t folder = length - name - 1; // without its backslash
    return strlen(path) >= folder && PathName::sameText(path, g_recorder.logPath, folder) &&
           (path[folder] == '\0' || path[folder] == '\\');
}

// A folder the install made outside the game folder is kept in memory too: the uninstall entry
// lists those for the removal, which trusts no log for them.
void noteFolderMade(const char* path)
{
    if (liesInGameFolder(path))
        return;
    char* grown = TextList::appended(g_recorder.foldersMade, path);
    MT_FREE(g_recorder.foldersMade);
    g_recorder.foldersMade = grown;
}

void dropFoldersMade()
{
    MT_FREE(g_recorder.foldersMade);
    g_recorder.foldersMade = nullptr;
}

void dropPending()
{
    MT_FREE(g_recorder.pending);
    g_recorder.pending = nullptr;
    g_recorder.pendingLength = 0;
}

// The length of the valid log the file holds up to its last complete line; 0 when it holds none.
size_t validLogLength(HANDLE file)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 ||
        size.QuadPart > static_cast<LONGLONG>(InstallLog::kMaxFileSize))
        return 0;
    auto length = static_cast<size_t>(size.QuadPart);
    char* text = MT_TEXT(length + 1);
    DWORD got = 0;
    if (!ReadFile(file, text, static_cast<DWORD>(length), &got, nullptr) || got != length) {
        MT_FREE(text);
        return 0;
    }
    InstallLog::Contents contents;
    return contents.adopt(text, length) == InstallLog::Status::read ? contents.completeLength() : 0;
}

// The full path the log must have once opened: the final path of the folder that holds it, which
// must be no link itself, and the log's name. False when it cannot be told.
bool expectedPath(const char* logPath, char* expected, size_t capacity)
{
    const char* slash = strrchr(logPath, '\\');
    char folder[InstallLog::kMaxPathLength + 1];
    if (!slash || static_cast<size_t>(slash - logPath) + 1 >= sizeof folder)
        return false;
    memcpy(folder, logPath, static_cast<size_t>(slash - logPath) + 1);
    folder[slash - logPath + 1] = '\0';
    if (!Unlink::folderFinalPath(folder, expected, capacity))
        return false;
    size_t length = strlen(expected);
    const char* separator = length && expected[length - 1] == '\\' ? "" : "\\";
    return snprintf(expected + length, capacity - length, "%s%s", separator, slash + 1) <
           static_cast<int>(capacity - length);
}

// A file of its own: no link, no folder, no second name of another file.
bool isPlainFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
           info.nNumberOfLinks == 1;
}

// Takes back a file an open of the log made in another place (through a link in the folder's
// place): opened again for deletion, which the open itself did not ask for (readers of the log may
// share it while it is written), it goes only when it is still the file made there.
void removeMadeElsewhere(KernelHandle& made, const char* logPath)
{
    char final[InstallLog::kMaxPathLength + 1];
    bool known = Unlink::finalPath(made.get(), final, sizeof final);
    made.reset();
    KernelHandle again(known ? Unlink::open(logPath, false) : INVALID_HANDLE_VALUE);
    if (again.valid() && Unlink::isAt(again.get(), final))
        Unlink::remove(again.get());
}

// Opens the log into file without following a link at its end, and keeps it open only when the
// handle is the log's own: its final path is the expected one and it is a plain file. A file the
// open made elsewhere is removed again.
bool openChecked(KernelHandle& file, const char* logPath, DWORD access, DWORD share, DWORD disposition)
{
    file.reset();
    char expected[InstallLog::kMaxPathLength + 1];
    if (!expectedPath(logPath, expected, sizeof expected))
        return false;
    file.reset(CreateFileA(logPath, access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid())
        return false;
    bool created = disposition != OPEN_EXISTING && GetLastError() != ERROR_ALREADY_EXISTS;
    if (Unlink::isAt(file.get(), expected) && isPlainFile(file.get()))
        return true;
    if (created)
        removeMadeElsewhere(file, logPath);
    file.reset();
    return false;
}

// Opens the log, keeping the complete lines of a valid earlier log, and writes the held lines.
void openLog()
{
    Recorder& r = g_recorder;
    if (!openChecked(r.file, r.logPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS))
        return;
    HANDLE file = r.file.get();
    LARGE_INTEGER keep;
    keep.QuadPart = static_cast<LONGLONG>(validLogLength(file));
    SetFilePointerEx(file, keep, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    if (keep.QuadPart == 0) {
        writeAll(file, InstallLog::kHeader, strlen(InstallLog::kHeader));
        writeDurably(file, kLineEnd, strlen(kLineEnd));
    }
    if (r.pending)
        writeDurably(file, r.pending, r.pendingLength);
    dropPending();
}

} // namespace

namespace InstallLog {

void begin(const char* folder)
{
    SectionLock lock(g_recorder.lock);
    end();
    size_t length = strlen(folder);
    g_recorder.logPath = static_cast<char*>(MT_ALLOC(length + sizeof kFileName));
    memcpy(g_recorder.logPath, folder, length);
    memcpy(g_recorder.logPath + length, kFileName, sizeof kFileName);
    g_recorder.foldersMade = TextList::empty();
    g_recorder.active = true;
}

bool record(Item item, const char* path)
{
    Recorder& r = g_recorder;
    SectionLock lock(r.lock);
    if (!r.active || !isValidPath(item, path))
        return false;
    char line[kLineSize];
    int length = snprintf(line, sizeof line, "%s %s%s", itemName(item), path, kLineEnd);
    if (!r.file.valid())
        openLog();
    if (!r.file.valid()) { // no folder yet
        holdLine(line, static_cast<size_t>(length));
        return false;
    }
    return writeDurably(r.file.get(), line, static_cast<size_t>(length));
}

void folderMade(const char* path)
{
    SectionLock lock(g_recorder.lock);
    if (g_recorder.active && isValidPath(Item::folder, path))
        noteFolderMade(path);
}

bool recordKey(Item item)
{
    TrackedText key(keyText(item));
    return record(item, key.get());
}

void end()
{
    Recorder& r = g_recorder;
    SectionLock lock(r.lock);
    if (r.file.valid())
        FlushFileBuffers(r.file.get());
    r.file.reset();
    dropPending(); // folders made for an install that never wrote its log stay, as before
    MT_FREE(r.logPath);
    r.logPath = nullptr;
    dropFoldersMade();
    r.active = false;
}

bool recording()
{
    SectionLock lock(g_recorder.lock);
    return g_recorder.active;
}

char* foldersMade()
{
    SectionLock lock(g_recorder.lock);
    const char* made = g_recorder.foldersMade ? g_recorder.foldersMade : "";
    char* copy = static_cast<char*>(MT_ALLOC(TextList::size(made)));
    memcpy(copy, made, TextList::size(made));
    return copy;
}

char* keyText(Item item)
{
    bool uninstall = item == Item::uninstallEntry;
    const char* parent = uninstall ? GameKeys::kUninstallRoot : GameKeys::kPublisherKey;
    const char* separator = uninstall ? "\\" : "";
    auto* text = static_cast<char*>(
        MT_ALLOC(sizeof kRegistryRoot + strlen(parent) + strlen(separator) + sizeof GameKeys::kGameName));
    strcpy(text, kRegistryRoot);
    strcat(text, parent);
    strcat(text, separator);
    strcat(text, GameKeys::kGameName);
    return text;
}

Contents::~Contents()
{
    clear();
}

void Contents::clear()
{
    MT_FREE(text_);
    MT_FREE(entries_);
    text_ = nullptr;
    entries_ = nullptr;
    count_ = 0;
    completeLength_ = 0;
}

Status Contents::read(const char* logPath)
{
    clear();
    if (GetFileAttributesA(logPath) == INVALID_FILE_ATTRIBUTES)
        return Status::missing;
    KernelHandle file;
    if (!openChecked(file, logPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING))
        return Status::damaged; // not a log of its own, or unreadable
    LARGE_INTEGER size;
    bool fits = GetFileSizeEx(file.get(), &size) && size.QuadPart <= static_cast<LONGLONG>(kMaxFileSize);
    auto length = fits ? static_cast<size_t>(size.QuadPart) : 0;
    char* text = MT_TEXT(length + 1);
    DWORD got = 0;
    bool complete =
        fits && ReadFile(file.get(), text, static_cast<DWORD>(length), &got, nullptr) && got == length;
    file.reset();
    if (!complete) {
        MT_FREE(text);
        return Status::damaged;
    }
    return adopt(text, length);
}

void Contents::take(void* context, const Entry& entry)
{
    auto& contents = *static_cast<Contents*>(context);
    contents.entries_[contents.count_++] = entry;
}

Status Contents::adopt(char* text, size_t length)
{
    clear();
    text_ = text;
    entries_ = static_cast<Entry*>(MT_ALLOC(sizeof(Entry) * (LogGrammar::lineCount(text, length) + 1)));
    if (!LogGrammar::parse(text, length, KeyTexts().keys(), take, this, completeLength_))
        return clear(), Status::damaged;
    return Status::read;
}

bool deleteLog(const char* logPath)
{
    char expected[kMaxPathLength + 1];
    if (!expectedPath(logPath, expected, sizeof expected))
        return false;
    KernelHandle file(Unlink::open(logPath, false));
    return file.valid() && Unlink::isAt(file.get(), expected) && Unlink::remove(file.get());
}

bool writeLog(const char* logPath, const Entry* entries, int count)
{
    deleteLog(logPath);
    KernelHandle owner;
    if (!openChecked(owner, logPath, GENERIC_WRITE, 0, CREATE_NEW))
        return false;
    HANDLE file = owner.get();
    bool written = writeAll(file, kHeader, strlen(kHeader)) && writeAll(file, kLineEnd, strlen(kLineEnd));
    for (int index = 0; index < count && written; ++index) {
        char line[kLineSize];
        int length = snprintf(line, sizeof line, "%s %s%s", itemName(entries[index].item),
                              entries[index].path, kLineEnd);
        written = length > 0 && static_cast<size_t>(length) < sizeof line &&
                  writeAll(file, line, static_cast<size_t>(length));
    }
    return FlushFileBuffers(file) && written;
}

} // namespace InstallLog
