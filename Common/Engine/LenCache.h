// Lengths of the disc's files, learnt from one directory listing per folder, so that measuring
// the install lists opens no file just to learn its length. While a LengthCache::Session lives,
// every list loaded shares its cache (the size pass and the chosen lists of one install);
// without one, each load keeps a cache of its own.
#pragma once
#include <cstddef>
#include <cstdint>

class LengthCache {
  public:
    LengthCache() = default;
    ~LengthCache();
    LengthCache(const LengthCache&) = delete;
    LengthCache& operator=(const LengthCache&) = delete;

    // The length of the file at path from its folder's listing, listed on first use. False when
    // the listing does not hold that name as a file (a missing file, a folder, a spelling the
    // listing does not use): the caller then opens the file as it always did.
    bool find(const char* path, uint64_t& length);

    // The cache of the current session, or null.
    static LengthCache* shared();

    class Session {
      public:
        Session();
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

      private:
        LengthCache* previous_;
    };

  private:
    struct Node;

    void listFolder(const char* path, size_t folderLength);
    void insert(const char* folder, size_t folderLength, const char* name, bool isFolder, uint64_t length);
    Node* lookup(const char* key, size_t keyLength) const;
    void grow();
    void* carve(size_t size);

    Node** buckets_ = nullptr;
    size_t bucketCount_ = 0;
    size_t nodeCount_ = 0;
    struct Block;
    Block* blocks_ = nullptr;
    size_t blockUsed_ = 0;
};
