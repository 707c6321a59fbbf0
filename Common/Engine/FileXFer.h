// Copying one file, creating folders, writing a shell shortcut.
#pragma once
#include <cstdint>

namespace FileTransfer {

// A copy reads and writes this much at a time: larger chunks cost Wine more, smaller ones more calls.
constexpr uint32_t kChunkSize = 256 * 1024;

// Hears of a copy as it goes; answering false stops it, and a stopped copy leaves no file behind
// and shows no message. The source is read only between readingStarts and readingEnds, which
// follows the last write (or the end of a copy that stops early).
class CopyMonitor {
  public:
    virtual bool written(uint32_t bytes) = 0;
    virtual bool readingStarts() { return true; }
    virtual void readingEnds() {}

  protected:
    ~CopyMonitor() = default;
};

enum class Copy { done, failed, stopped };

// Who may change the folders a copy makes: whoever may change the folder above them, or only
// administrators (AdminAcl.h), as for the game folder and everything in it.
enum class Folders { inherited, forAdministrators };

// One file copied, showing nothing. A new file is named in the install log before it is made, a
// file in the way only once the copy has replaced it; the caller that knows no file can be in
// the way (its folder held none when the install began) spares the look for one. The destination
// is opened once, never through a link at its end, and written only when its handle's final path
// is expected (when not null) and a file in the way is neither a link nor a second name of another
// file; otherwise the copy fails, and a file it made elsewhere goes again.
Copy copyQuietly(const char* source, const char* destination, const char* expected, bool mayBeInTheWay,
                 CopyMonitor* monitor);
// Makes the folders above path that are not there yet, each named in the install log.
void createFoldersFor(const char* path);
bool createDirectories(const char* path, Folders folders = Folders::inherited);
bool isFolder(const char* path); // a file of that name does not count
bool createShortcut(const char* target, const char* linkPath, const char* description);

} // namespace FileTransfer
