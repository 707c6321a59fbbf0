// Install list files: parsing, measuring, the room check and copying with progress.
#pragma once
#include "Engine/CopyQueue.h"

#include <cstdint>

class ConfigParser {
  public:
    ConfigParser() = default;
    ~ConfigParser();
    ConfigParser(const ConfigParser&) = delete;
    ConfigParser& operator=(const ConfigParser&) = delete;

    bool load(const char* path, bool measure, bool mustExist);
    // Adds the entries of another list file after those already loaded, as load reads them.
    bool append(const char* path, bool measure, bool mustExist);
    bool hasRoom(const char* targetFolder) const;
    // The room check, then the copy of every entry, told to progress; folders: who may change the
    // folders the copy makes.
    bool copyAll(const char* sourceRoot, const char* targetFolder, CopyQueue::Progress& progress,
                 FileTransfer::Folders folders = FileTransfer::Folders::inherited);
    // The copy of every entry without the room check, for a caller that made it.
    bool copyEntries(const char* sourceRoot, const char* targetFolder, CopyQueue::Progress& progress,
                     FileTransfer::Folders folders = FileTransfer::Folders::inherited);
    void clear();

    ConfigEntry* head = nullptr;
    ConfigEntry* tail = nullptr;
    int count = 0;
    uint64_t totalSize = 0;
};
