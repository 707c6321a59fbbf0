/*
 * Reads an install list file whole and hands its text to CfgGrammar::parse. The parse calls
 * appendEntry for each item, which links a one-block ConfigEntry at the tail and adds its source
 * length to totalSize when measuring. hasRoom checks totalSize against the target drive's free
 * space, and copyAll then passes the list to CopyQueue. load clears before appending, append keeps
 * what is loaded, and clear frees every entry.
 */
#include "Engine/CfgParsr.h"

#include "Core/CfgGram.h"
#include "Core/FileIo.h"
#include "Core/MemTrack.h"
#include "Core/StrTable.h"
#include "Engine/CopyQueue.h"
#include "Engine/LenCache.h"
#include "Engine/RegGame.h"
#include "Win/FreeSpace.h"
#include "Win/MsgBox.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace {

constexpr int kReadOnlyBinary = _O_RDONLY | _O_BINARY;

// The length of a listed file on the disc, from the listing of its folder when that holds it;
// otherwise the file is opened, and a missing file is fatal.
uint64_t measureSource(const char* src, LengthCache& lengths)
{
    const char* root = RegGame::record().sourceRoot;
    // strnlen bounds the root, so the record field is read only up to its size.
    char path[sizeof(GameRecord::sourceRoot) + CfgGrammar::kMaxPathLength + 1];
    snprintf(path, sizeof path, "%.*s%s", static_cast<int>(strnlen(root, sizeof(GameRecord::sourceRoot) - 1)),
             root, src);
    uint64_t listed = 0;
    if (lengths.find(path, listed))
        return listed;
    FileIo file;
    file.open(path, kReadOnlyBinary, true);
    LARGE_INTEGER length;
    // _get_osfhandle gives the Win32 handle behind the CRT descriptor, which GetFileSizeEx needs.
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(_get_osfhandle(file.fd())), &length))
        fatalError("(CFGP (6)) ConfigParser::load !length of '%s'", path);
    file.close();
    return static_cast<uint64_t>(length.QuadPart);
}

struct Loading {
    ConfigParser* parser;
    LengthCache* lengths; // null when not measuring
};

// One tracked block per entry holds the entry and both of its texts.
ConfigEntry* makeEntry(const CfgGrammar::ListEntry& item)
{
    size_t srcSize = strlen(item.src) + 1;
    size_t destSize = strlen(item.dest) + 1;
    // The layout is [ConfigEntry][src\0][dest\0]: src "a.dat" and dest "x\a.dat" add 6 + 8 bytes,
    // so mtDelete of the entry frees both texts too.
    void* block = MT_ALLOC(sizeof(ConfigEntry) + srcSize + destSize);
    ConfigEntry* entry = new (block) ConfigEntry;
    entry->src = static_cast<char*>(block) + sizeof(ConfigEntry);
    entry->dest = entry->src + srcSize;
    memcpy(entry->src, item.src, srcSize);
    memcpy(entry->dest, item.dest, destSize);
    return entry;
}

void appendEntry(void* context, const CfgGrammar::ListEntry& item)
{
    Loading& loading = *static_cast<Loading*>(context);
    ConfigParser& parser = *loading.parser;
    ConfigEntry* entry = makeEntry(item);
    entry->size = loading.lengths ? measureSource(item.src, *loading.lengths) : 0;
    // Appending at the tail keeps list order, which the copy's reading order follows.
    if (parser.tail)
        parser.tail->next = entry;
    else
        parser.head = entry;
    parser.tail = entry;
    parser.totalSize += entry->size;
    ++parser.count;
}

} // namespace

ConfigParser::~ConfigParser()
{
    clear();
}

bool ConfigParser::load(const char* path, bool measure, bool mustExist)
{
    // Clearing first is the only difference from append.
    clear();
    return append(path, measure, mustExist);
}

bool ConfigParser::append(const char* path, bool measure, bool mustExist)
{
    FileIo file;
    if (!file.open(path, kReadOnlyBinary, mustExist))
        return false;
    // A negative size reads as zero, which leaves an empty text.
    size_t size = file.size() > 0 ? static_cast<size_t>(file.size()) : 0;
    TrackedText text(MT_TEXT(size + 1));
    size_t length = 0;
    // Reads may come short, so the loop continues until size bytes arrive; a failed or empty read
    // stops it, and only length bytes are parsed.
    while (length < size) {
        int got = file.read(text.get() + length, static_cast<int>(size - length));
        if (got <= 0)
            break;
        length += static_cast<size_t>(got);
    }
    file.close();
    LengthCache own;
    // A shared cache is used when one exists; otherwise the local one lasts only for this file.
    LengthCache* lengths = LengthCache::shared() ? LengthCache::shared() : &own;
    Loading loading{this, measure ? lengths : nullptr};
    CfgGrammar::parse(text.get(), length, path, &appendEntry, &loading);
    return true;
}

bool ConfigParser::hasRoom(const char* targetFolder) const
{
    // An empty list needs no room, so the drive is not queried.
    if (!head)
        return true;
    // The root is built from the folder's drive letter: "D:\Games\" gives "D:\".
    char root[] = {targetFolder[0], ':', '\\', '\0'};
    uint64_t freeBytes = 0;
    if (!getFreeSpace(root, freeBytes)) {
        messageTextArgs(getText(Str::freeSpaceUnreadableCaption), MB_ICONEXCLAMATION, "%s %s.\r\n%s",
                        getText(Str::freeSpaceUnreadableText), root, getText(Str::freeSpaceUnreadableAdvice));
        // After the warning, unknown free space counts as none.
        freeBytes = 0;
    }
    return fitsIn(totalSize, freeBytes);
}

bool ConfigParser::copyAll(const char* sourceRoot, const char* targetFolder, CopyQueue::Progress& progress,
                           FileTransfer::Folders folders)
{
    // Nothing is copied when the room check fails.
    return hasRoom(targetFolder) && copyEntries(sourceRoot, targetFolder, progress, folders);
}

bool ConfigParser::copyEntries(const char* sourceRoot, const char* targetFolder,
                               CopyQueue::Progress& progress, FileTransfer::Folders folders)
{
    return CopyQueue::copyAll(head, sourceRoot, targetFolder, progress, folders);
}

void ConfigParser::clear()
{
    // clear serves load and the destructor; it resets tail, count and totalSize so the next append
    // starts anew.
    while (head) {
        ConfigEntry* next = head->next;
        mtDelete(head);
        head = next;
    }
    tail = nullptr;
    count = 0;
    totalSize = 0;
}
