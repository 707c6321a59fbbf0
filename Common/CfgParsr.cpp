#include "CfgParsr.h"

#include "CfgGram.h"
#include "CopyQueue.h"
#include "FileIo.h"
#include "LenCache.h"
#include "MemTrack.h"
#include "Misc.h"
#include "MsgBox.h"
#include "PB.h"
#include "RegGame.h"
#include "Translate.h"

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
    char path[sizeof(GameRecord::sourceRoot) + CfgGrammar::kMaxPathLength + 1];
    snprintf(path, sizeof path, "%.*s%s", static_cast<int>(strnlen(root, sizeof(GameRecord::sourceRoot) - 1)),
             root, src);
    uint64_t listed = 0;
    if (lengths.find(path, listed))
        return listed;
    FileIo file;
    file.open(path, kReadOnlyBinary, true);
    LARGE_INTEGER length;
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(_get_osfhandle(file.fd())), &length))
        fatalError("(CFGP (6)) ConfigParser::load !length of '%s'", path);
    file.close();
    return static_cast<uint64_t>(length.QuadPart);
}

constexpr DWORD kProgressIntervalMs = 100; // ten updates a second keep the status line readable

// The progress dialog's status line and bar during one list. The bar counts the bytes written,
// chunk by chunk. On the dialog's own thread every status repaints at once, which costs more
// than copying a small file, so a run of quick copies is shown at most every
// kProgressIntervalMs; the last file begun is always shown.
class Progress : public CopyQueue::Progress {
  public:
    explicit Progress(int done) : done_(done), lastShown_(GetTickCount() - kProgressIntervalMs) {}

    bool starting(const ConfigEntry* entry) override
    {
        if (PB::cancelled())
            return false;
        current_ = entry;
        if (GetTickCount() - lastShown_ < kProgressIntervalMs)
            return true;
        PB::setStatus(entry->dest);
        lastShown_ = GetTickCount();
        return true;
    }

    bool written(uint32_t bytes) override
    {
        PB::addBytes(bytes);
        return !PB::cancelled(); // the player stopped the install: the files in hand are left
    }

    void finished(const ConfigEntry*) override { ++done_; }

    // Shows the last file begun and every byte written, whichever thread copied them.
    int finish()
    {
        if (current_)
            PB::setStatus(current_->dest);
        PB::addBytes(0);
        return done_;
    }

  private:
    int done_;
    DWORD lastShown_;
    const ConfigEntry* current_ = nullptr;
};

struct Loading {
    ConfigParser* parser;
    LengthCache* lengths; // null when not measuring
};

// One tracked block per entry holds the entry and both of its texts.
ConfigEntry* makeEntry(const CfgGrammar::ListEntry& item)
{
    size_t srcSize = strlen(item.src) + 1;
    size_t destSize = strlen(item.dest) + 1;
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
    clear();
    FileIo file;
    if (!file.open(path, kReadOnlyBinary, mustExist))
        return false;
    size_t size = file.size() > 0 ? static_cast<size_t>(file.size()) : 0;
    TrackedText text(MT_TEXT(size + 1));
    size_t length = 0;
    while (length < size) {
        int got = file.read(text.get() + length, static_cast<int>(size - length));
        if (got <= 0)
            break;
        length += static_cast<size_t>(got);
    }
    file.close();
    LengthCache own;
    LengthCache* lengths = LengthCache::shared() ? LengthCache::shared() : &own;
    Loading loading{this, measure ? lengths : nullptr};
    CfgGrammar::parse(text.get(), length, path, &appendEntry, &loading);
    return true;
}

bool ConfigParser::hasRoom(const char* targetFolder) const
{
    if (!head)
        return true;
    char root[] = {targetFolder[0], ':', '\\', '\0'};
    uint64_t freeBytes = 0;
    if (!getFreeSpace(root, freeBytes)) {
        messageTextArgs(getText(9), MB_ICONEXCLAMATION, "%s %s.\r\n%s", getText(7), root, getText(8));
        freeBytes = 0;
    }
    return fitsIn(totalSize, freeBytes);
}

bool ConfigParser::copyAll(const char* sourceRoot, const char* targetFolder, int* counter)
{
    if (!hasRoom(targetFolder))
        return false;
    Progress progress(counter ? *counter : 0);
    bool copied = CopyQueue::copyAll(head, sourceRoot, targetFolder, progress);
    int done = progress.finish();
    if (counter)
        *counter = done;
    return copied;
}

void ConfigParser::clear()
{
    while (head) {
        ConfigEntry* next = head->next;
        mtDelete(head);
        head = next;
    }
    tail = nullptr;
    count = 0;
    totalSize = 0;
}
