#include "InstLog.h"

#include "Handles.h"
#include "MemTrack.h"
#include "RegGame.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kItemNames[] = {"folder", "file", "shortcut", "record", "uninstall"};
constexpr int kItemCount = sizeof kItemNames / sizeof kItemNames[0];
constexpr char kLineEnd[] = "\r\n";
constexpr char kRegistryRoot[] = "HKEY_LOCAL_MACHINE\\";
constexpr size_t kLineSize = 16 + InstallLog::kMaxPathLength + sizeof kLineEnd;

// The recording in progress: the log file once it is open, and the lines that wait for it.
// Copies running side by side record through it, one at a time.
struct Recorder {
    CriticalSection lock;
    char* logPath = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;
    char* pending = nullptr;
    size_t pendingLength = 0;
    bool active = false;
    DWORD lastFlush = 0;
};

Recorder g_recorder;

// A flush waits for the disk, which costs more than copying a small file: lines are written at
// once (a killed install leaves them all in the file) and written through to the disk at most
// every kFlushIntervalMs and when recording ends.
constexpr DWORD kFlushIntervalMs = 1000;

bool hasControlCharacter(const char* text)
{
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) < 0x20)
            return true;
    return false;
}

// A full path below a drive root, with no "." or ".." component and no trailing backslash.
bool isPlainPath(const char* path)
{
    size_t length = strlen(path);
    if (length < 4 || length > InstallLog::kMaxPathLength || hasControlCharacter(path))
        return false;
    char drive = path[0];
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) || path[1] != ':' ||
        path[2] != '\\' || path[length - 1] == '\\')
        return false;
    for (const char* part = path + 3; part;) {
        const char* next = strchr(part, '\\');
        size_t size = next ? static_cast<size_t>(next - part) : strlen(part);
        if (size == 0 || (part[0] == '.' && (size == 1 || (size == 2 && part[1] == '.'))))
            return false;
        part = next ? next + 1 : nullptr;
    }
    return true;
}

bool isValidPath(InstallLog::Item item, const char* path)
{
    if (item != InstallLog::Item::gameRecord && item != InstallLog::Item::uninstallEntry)
        return isPlainPath(path);
    TrackedText key(InstallLog::keyText(item));
    return strcmp(key.get(), path) == 0;
}

bool parseItem(const char* name, size_t length, InstallLog::Item& item)
{
    for (int index = 0; index < kItemCount; ++index) {
        if (strlen(kItemNames[index]) == length && strncmp(kItemNames[index], name, length) == 0) {
            item = static_cast<InstallLog::Item>(index);
            return true;
        }
    }
    return false;
}

// One complete line, cut out of the text in place; false when it is not an item line.
bool parseLine(char* line, InstallLog::Entry& entry)
{
    char* space = strchr(line, ' ');
    if (!space || !parseItem(line, static_cast<size_t>(space - line), entry.item))
        return false;
    entry.path = space + 1;
    return isValidPath(entry.item, entry.path);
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

// Opens the log, keeping the complete lines of a valid earlier log, and writes the held lines.
void openLog()
{
    Recorder& r = g_recorder;
    HANDLE file = CreateFileA(r.logPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER keep;
    keep.QuadPart = static_cast<LONGLONG>(validLogLength(file));
    SetFilePointerEx(file, keep, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    r.file = file;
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
    if (r.file == INVALID_HANDLE_VALUE)
        openLog();
    if (r.file == INVALID_HANDLE_VALUE) { // no folder yet
        holdLine(line, static_cast<size_t>(length));
        return false;
    }
    return writeDurably(r.file, line, static_cast<size_t>(length));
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
    if (r.file != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(r.file);
        CloseHandle(r.file);
    }
    r.file = INVALID_HANDLE_VALUE;
    dropPending(); // folders made for an install that never wrote its log stay, as before
    MT_FREE(r.logPath);
    r.logPath = nullptr;
    r.active = false;
}

bool recording()
{
    SectionLock lock(g_recorder.lock);
    return g_recorder.active;
}

char* keyText(Item item)
{
    char gameKey[RegGame::kGameKeyPathSize];
    const char* path = gameKey;
    TrackedText uninstall(nullptr);
    if (item == Item::uninstallEntry)
        path = (uninstall.ref() = RegGame::uninstallKeyPath());
    else
        RegGame::gameKeyPath(gameKey);
    auto* text = static_cast<char*>(MT_ALLOC(sizeof kRegistryRoot + strlen(path)));
    strcpy(text, kRegistryRoot);
    strcat(text, path);
    return text;
}

const char* itemName(Item item)
{
    return kItemNames[static_cast<int>(item)];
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
    HANDLE file = CreateFileA(logPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Status::missing;
    LARGE_INTEGER size;
    bool fits = GetFileSizeEx(file, &size) && size.QuadPart <= static_cast<LONGLONG>(kMaxFileSize);
    auto length = fits ? static_cast<size_t>(size.QuadPart) : 0;
    char* text = MT_TEXT(length + 1);
    DWORD got = 0;
    bool complete = fits && ReadFile(file, text, static_cast<DWORD>(length), &got, nullptr) && got == length;
    CloseHandle(file);
    if (!complete) {
        MT_FREE(text);
        return Status::damaged;
    }
    return adopt(text, length);
}

Status Contents::adopt(char* text, size_t length)
{
    clear();
    text_ = text;
    text_[length] = '\0';
    if (strlen(text_) != length) // a NUL inside: not a text
        return clear(), Status::damaged;
    int lines = 0;
    for (const char* end = strstr(text_, kLineEnd); end; end = strstr(end + 2, kLineEnd))
        ++lines;
    entries_ = static_cast<Entry*>(MT_ALLOC(sizeof(Entry) * (lines + 1)));
    char* line = text_;
    char* end = strstr(line, kLineEnd);
    if (!end)
        return clear(), Status::damaged;
    *end = '\0';
    if (strcmp(line, kHeader) != 0)
        return clear(), Status::damaged;
    for (line = end + 2; (end = strstr(line, kLineEnd)) != nullptr; line = end + 2) {
        *end = '\0';
        if (!parseLine(line, entries_[count_]))
            return clear(), Status::damaged;
        ++count_;
    }
    completeLength_ = static_cast<size_t>(line - text_);
    return Status::read;
}

bool writeLog(const char* logPath, const Entry* entries, int count)
{
    HANDLE file =
        CreateFileA(logPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool written = writeAll(file, kHeader, strlen(kHeader)) && writeAll(file, kLineEnd, strlen(kLineEnd));
    for (int index = 0; index < count && written; ++index) {
        char line[kLineSize];
        int length = snprintf(line, sizeof line, "%s %s%s", itemName(entries[index].item),
                              entries[index].path, kLineEnd);
        written = length > 0 && static_cast<size_t>(length) < sizeof line &&
                  writeAll(file, line, static_cast<size_t>(length));
    }
    written = FlushFileBuffers(file) && written;
    CloseHandle(file);
    return written;
}

} // namespace InstallLog
