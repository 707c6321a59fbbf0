#include "CfgParsr.h"

#include "CfgGram.h"
#include "FileIo.h"
#include "FileXFer.h"
#include "MemTrack.h"
#include "Misc.h"
#include "MsgBox.h"
#include "PB.h"
#include "RegGame.h"
#include "Translate.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace {

constexpr int kReadOnlyBinary = _O_RDONLY | _O_BINARY;

// A block of the tracked heap, released when the function that took it returns.
class TrackedBlock {
  public:
    explicit TrackedBlock(size_t size) : data(static_cast<char*>(MT_ALLOC(size))) {}
    ~TrackedBlock() { MT_FREE(data); }
    TrackedBlock(const TrackedBlock&) = delete;
    TrackedBlock& operator=(const TrackedBlock&) = delete;

    char* const data;
};

// A folder path followed by room for one list path; with() completes it.
class PathBuffer {
  public:
    explicit PathBuffer(const char* folder)
        : folderLength_(strlen(folder)), block_(folderLength_ + CfgGrammar::kMaxPathLength + 1)
    {
        memcpy(block_.data, folder, folderLength_);
    }

    const char* with(const char* tail)
    {
        size_t length = strlen(tail);
        if (length > static_cast<size_t>(CfgGrammar::kMaxPathLength))
            fatalError("(CFGP (5)) ConfigParser::copyAll !path too long '%s'", tail);
        memcpy(block_.data + folderLength_, tail, length + 1);
        return block_.data;
    }

  private:
    size_t folderLength_;
    TrackedBlock block_;
};

// The length of a listed file on the disc; a missing file is fatal.
uint64_t measureSource(const char* src)
{
    const char* root = RegGame::record().sourceRoot;
    char path[sizeof(GameRecord::sourceRoot) + CfgGrammar::kMaxPathLength + 1];
    snprintf(path, sizeof path, "%.*s%s", static_cast<int>(strnlen(root, sizeof(GameRecord::sourceRoot) - 1)),
             root, src);
    FileIo file;
    file.open(path, kReadOnlyBinary, true);
    long long length = _filelengthi64(file.fd());
    if (length < 0)
        fatalError("(CFGP (6)) ConfigParser::load !length of '%s'", path);
    file.close();
    return static_cast<uint64_t>(length);
}

struct Loading {
    ConfigParser* parser;
    bool measure;
};

void appendEntry(void* context, const CfgGrammar::ListEntry& item)
{
    Loading& loading = *static_cast<Loading*>(context);
    ConfigParser& parser = *loading.parser;
    ConfigEntry* entry = MT_NEW(ConfigEntry);
    entry->src = MT_STRDUP(item.src);
    entry->dest = MT_STRDUP(item.dest);
    entry->size = loading.measure ? measureSource(item.src) : 0;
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
    TrackedBlock text(size + 1);
    size_t length = 0;
    while (length < size) {
        int got = file.read(text.data + length, static_cast<int>(size - length));
        if (got <= 0)
            break;
        length += static_cast<size_t>(got);
    }
    file.close();
    Loading loading{this, measure};
    CfgGrammar::parse(text.data, length, path, &appendEntry, &loading);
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
    return totalSize <= freeBytes;
}

bool ConfigParser::copyAll(const char* sourceRoot, const char* targetFolder, int* counter)
{
    if (!hasRoom(targetFolder))
        return false;
    int done = counter ? *counter : 0;
    PB::setPos(done);
    PathBuffer source(sourceRoot);
    PathBuffer destination(targetFolder);
    bool copied = true;
    for (ConfigEntry* entry = head; entry && copied; entry = entry->next) {
        PB::setStatus(entry->dest);
        copied = FileTransfer::copyFile(source.with(entry->src), destination.with(entry->dest), true);
        PB::setPos(++done);
    }
    if (counter)
        *counter = done;
    return copied;
}

void ConfigParser::clear()
{
    while (head) {
        ConfigEntry* next = head->next;
        MT_FREE(head->src);
        MT_FREE(head->dest);
        mtDelete(head);
        head = next;
    }
    tail = nullptr;
    count = 0;
    totalSize = 0;
}
