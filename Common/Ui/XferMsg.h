// What the player is told of a file copy: the message of a copy that failed, and the copy of one
// file with that message.
#pragma once
#include "Engine/FileXFer.h"

namespace FileTransfer {

// The message of a copy that failed.
void reportFailedCopy(const char* source);

// copyQuietly, making the destination's folders first when asked, with the message of a failure.
bool copyFile(const char* source, const char* destination, bool createFolders,
              CopyMonitor* monitor = nullptr);

} // namespace FileTransfer
