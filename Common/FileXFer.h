// Copying one file, creating folders, writing a shell shortcut.
#pragma once

namespace FileTransfer {

bool copyFile(const char* source, const char* destination, bool createFolders);
bool createDirectories(const char* path);
bool createShortcut(const char* target, const char* linkPath, const char* description);

} // namespace FileTransfer
