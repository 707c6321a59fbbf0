// Copying one file, creating folders, writing a shell shortcut.
#pragma once
#include <cstdint>

namespace FileTransfer {

// Hears of every chunk a copy has written; answering false stops the copy, which then leaves no
// file behind and shows no message.
class CopyMonitor {
  public:
    virtual bool written(uint32_t bytes) = 0;

  protected:
    ~CopyMonitor() = default;
};

bool copyFile(const char* source, const char* destination, bool createFolders,
              CopyMonitor* monitor = nullptr);
bool createDirectories(const char* path);
bool createShortcut(const char* target, const char* linkPath, const char* description);

} // namespace FileTransfer
