// Install list files: parsing, measuring, the room check and copying with progress.
#pragma once
#include <cstdint>

// src and dest point into the same tracked block as the entry. size is the source's length on the
// disc when the list was measured, otherwise 0.
struct ConfigEntry {
    char* src = nullptr;
    char* dest = nullptr;
    uint64_t size = 0;
    ConfigEntry* next = nullptr;
};

class ConfigParser {
public:
    ConfigParser() = default;
    ~ConfigParser();
    ConfigParser(const ConfigParser&) = delete;
    ConfigParser& operator=(const ConfigParser&) = delete;

    bool load(const char* path, bool measure, bool mustExist);
    bool hasRoom(const char* targetFolder) const;
    bool copyAll(const char* sourceRoot, const char* targetFolder, int* counter);
    void clear();

    // A singly linked list in file order; totalSize sums every entry's size, and clear frees each
    // entry and resets all four fields.
    ConfigEntry* head = nullptr;
    ConfigEntry* tail = nullptr;
    int count = 0;
    uint64_t totalSize = 0;
};
