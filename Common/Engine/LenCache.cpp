/*
 * Answers file lengths from directory listings instead of opening each file. find lists a path's
 * folder on first use, storing a marker node for the folder plus one node per entry, and per
 * distinct 8.3 name, in a chained hash table keyed by case-folded paths. After that, any file in
 * that folder costs one hash and compare. Nodes are carved from 64 KiB blocks that the destructor
 * frees together. A Session puts a new cache behind the pointer shared() returns and puts back the
 * previous one when it ends, so sessions nest.
 */
#include "Engine/LenCache.h"

#include "Core/MemTrack.h"
#include "Win/Handles.h"

#include <windows.h>

#include <cstddef>
#include <cstring>

namespace {

constexpr size_t kBlockSize = 64 * 1024;
// A power of two, as is every later count, because a bucket is picked by masking the hash with the
// count minus one.
constexpr size_t kFirstBucketCount = 1024;
constexpr size_t kLongestPath = 4096; // longer paths are opened: a key always fits a block

// Set and restored only by Session; null outside any session.
LengthCache* g_shared = nullptr;

// Folds only ASCII a to z; every other byte, including those above 127, passes unchanged, so keys
// compare byte by byte.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// FNV-1a over the text with ASCII letters folded to upper case: paths compare without case.
uint32_t hashOf(const char* text, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(upper(text[i]))) * 16777619u;
    return hash;
}

// stored is already upper case because insert folds it, so only text is folded here; the caller
// has already matched the two lengths.
bool sameFolded(const char* stored, const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (stored[i] != upper(text[i]))
            return false;
    return true;
}

bool isDots(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

} // namespace

// One path (upper case) and what the listing said of it. A folder's own entry, its path with the
// trailing backslash, records that the folder was listed.
struct LengthCache::Node {
    // The next node in the same bucket; insert puts new nodes at the head.
    Node* next;
    // Kept so grow can re-bucket without rehashing, and so lookup can skip mismatches before
    // comparing bytes.
    uint32_t hash;
    bool isFolder;
    uint64_t length;
    size_t keyLength;
    // Runs past the struct: carve reserves keyLength + 1 bytes from here, and the key ends in a
    // zero.
    char key[1];
};

// Nodes are carved from large tracked blocks, released together.
struct LengthCache::Block {
    Block* next;
    char data[kBlockSize];
};

// Freeing the blocks frees every node with them; nodes are never freed one by one.
LengthCache::~LengthCache()
{
    while (blocks_) {
        Block* next = blocks_->next;
        MT_FREE(blocks_);
        blocks_ = next;
    }
    MT_FREE(buckets_);
}

// For "D:\DATA\A.BIN" the last backslash is at index 7, so folderLength is 8 and "D:\DATA\" is the
// folder key. A folder that is not there yet is listed once, then the whole path is looked up.
bool LengthCache::find(const char* path, uint64_t& length)
{
    const char* slash = strrchr(path, '\\');
    size_t pathLength = strlen(path);
    // A path without a backslash has no folder to list; beyond kLongestPath its key might not fit
    // one block.
    if (!slash || pathLength > kLongestPath)
        return false;
    size_t folderLength = static_cast<size_t>(slash - path) + 1;
    if (!lookup(path, folderLength))
        listFolder(path, folderLength);
    const Node* node = lookup(path, pathLength);
    // A subfolder's entry or a listed folder's marker carries no file length.
    if (!node || node->isFolder)
        return false;
    length = node->length;
    return true;
}

LengthCache* LengthCache::shared()
{
    return g_shared;
}

// The outer pointer is saved before it is replaced, so a nested session gives it back.
LengthCache::Session::Session() : previous_(g_shared)
{
    g_shared = MT_NEW(LengthCache);
}

LengthCache::Session::~Session()
{
    mtDelete(g_shared);
    g_shared = previous_;
}

void LengthCache::listFolder(const char* path, size_t folderLength)
{
    // Inserted first so that a failed or empty search still marks the folder as listed and it is
    // never searched again; lookups there then fail and callers open the files.
    insert(path, folderLength, "", true, 0); // listed, even when the search finds nothing
    TrackedText pattern(MT_TEXT(folderLength + 2));
    memcpy(pattern.get(), path, folderLength);
    // Copies "*" with its terminator, making for example "D:\DATA\*".
    memcpy(pattern.get() + folderLength, "*", 2);
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(pattern.get(), &found));
    if (!search.valid())
        return;
    do {
        bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder && isDots(found.cFileName))
            continue;
        // For example, high 1 and low 16 give 4294967312.
        uint64_t length = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        insert(path, folderLength, found.cFileName, isFolder, length);
        // Also stored under the short name when it differs, so a path spelt that way hits as well.
        if (found.cAlternateFileName[0] && strcmp(found.cAlternateFileName, found.cFileName) != 0)
            insert(path, folderLength, found.cAlternateFileName, isFolder, length); // the 8.3 name
    } while (FindNextFileA(search.get(), &found));
}

void LengthCache::insert(const char* folder, size_t folderLength, const char* name, bool isFolder,
                         uint64_t length)
{
    // Both counts start at zero, so the first insert makes 1024 buckets; after that the table
    // doubles whenever nodes reach buckets.
    if (nodeCount_ >= bucketCount_)
        grow();
    size_t nameLength = strlen(name);
    size_t keyLength = folderLength + nameLength;
    // There is no duplicate check: an equal key goes ahead in its chain, and lookup returns the
    // newest.
    Node* node = static_cast<Node*>(carve(offsetof(Node, key) + keyLength + 1));
    for (size_t i = 0; i < folderLength; ++i)
        node->key[i] = upper(folder[i]);
    for (size_t i = 0; i < nameLength; ++i)
        node->key[folderLength + i] = upper(name[i]);
    node->key[keyLength] = '\0';
    node->keyLength = keyLength;
    node->hash = hashOf(node->key, keyLength);
    node->isFolder = isFolder;
    node->length = length;
    Node*& bucket = buckets_[node->hash & (bucketCount_ - 1)];
    node->next = bucket;
    bucket = node;
    ++nodeCount_;
}

LengthCache::Node* LengthCache::lookup(const char* key, size_t keyLength) const
{
    // Before the first insert there is no bucket array.
    if (!buckets_)
        return nullptr;
    uint32_t hash = hashOf(key, keyLength);
    for (Node* node = buckets_[hash & (bucketCount_ - 1)]; node; node = node->next)
        if (node->hash == hash && node->keyLength == keyLength && sameFolded(node->key, key, keyLength))
            return node;
    return nullptr;
}

// Twice the buckets, so a chain stays about one node long.
void LengthCache::grow()
{
    size_t count = bucketCount_ ? bucketCount_ * 2 : kFirstBucketCount;
    Node** buckets = static_cast<Node**>(MT_ALLOC(count * sizeof(Node*)));
    memset(buckets, 0, count * sizeof(Node*));
    for (size_t i = 0; i < bucketCount_; ++i) {
        // Relinks nodes rather than copying them; under the wider mask, a node from bucket i lands
        // in i or in i plus the old count.
        while (Node* node = buckets_[i]) {
            buckets_[i] = node->next;
            node->next = buckets[node->hash & (count - 1)];
            buckets[node->hash & (count - 1)] = node;
        }
    }
    MT_FREE(buckets_);
    buckets_ = buckets;
    bucketCount_ = count;
}

void* LengthCache::carve(size_t size)
{
    // Rounded up to 8 so each node stays 8-byte aligned: 37 bytes take 40.
    size = (size + 7) & ~size_t(7);
    // A node that does not fit the rest of the current block starts a new block, and that rest
    // stays unused.
    if (!blocks_ || blockUsed_ + size > kBlockSize) {
        Block* block = static_cast<Block*>(MT_ALLOC(sizeof(Block)));
        block->next = blocks_;
        blocks_ = block;
        blockUsed_ = 0;
    }
    void* at = blocks_->data + blockUsed_;
    blockUsed_ += size;
    return at;
}
