// The install log: a text file in the game folder naming everything an install created, one
// item per line, written before the item is made, so that after a crash of the install the log
// still names everything on disk; written through to the disk at least once a second and when
// recording ends, so a power cut loses at most the last second of lines. Read back by the
// removal (Removal.h) for the uninstaller and for an install that failed.
//
// File form: the header line kHeader, then one line per item, each ended by CR LF:
//   folder C:\Games\Ashkeld OEM
//   file C:\Games\Ashkeld OEM\Ashkeld.exe
//   shortcut C:\...\Talvorn Ashkeld.lnk
//   record HKEY_LOCAL_MACHINE\Software\Brightmoor\Talvorn Ashkeld OEM
//   uninstall HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvorn Ashkeld OEM
// A last line without its line end is the remainder of a write cut short: the item it names was
// not made yet, so readers leave it out.
#pragma once
#include "Core/LogGram.h"

#include <cstddef>

namespace InstallLog {

constexpr char kFileName[] = "install.log";
using LogGrammar::kHeader;
using LogGrammar::kMaxPathLength;
constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

using LogGrammar::Entry;
using LogGrammar::Item;

// Recording, one install at a time. begin names the game folder (ending in a backslash) that
// holds the log; a valid log already there is continued, so one log names everything of every
// install into that folder. Items recorded before the folder exists are written once it does.
void begin(const char* folder);
// Records an item about to be made (for the registry items, their fixed key paths). Nothing
// happens while no recording runs. False when the line could not be written yet.
bool record(Item item, const char* path);
bool recordKey(Item item);
// Notes a folder recorded before that this process has just made; one that was there already, or
// that someone else made in the meantime, is not noted. Nothing while no recording runs.
void folderMade(const char* path);
void end();
bool recording();
// The folders outside the game folder that this recording has noted as made, as this process
// made them (never read back from the file): a tracked TextList of full paths without a trailing
// backslash, empty outside a recording.
char* foldersMade();

// The registry key text of gameRecord and uninstallEntry, in a tracked block the caller releases.
char* keyText(Item item);
using LogGrammar::itemName;

enum class Status { read, missing, damaged };

// A log read into memory and checked line by line: a damaged log yields no entries.
class Contents {
  public:
    Contents() = default;
    ~Contents();
    Contents(const Contents&) = delete;
    Contents& operator=(const Contents&) = delete;

    // Loads the file and parses it. A file that is not the log's own (a link in its place or in
    // the folder's, a second name of another file) is damaged.
    Status read(const char* logPath);
    // Parses a text in a tracked block of length + 1 bytes, which the contents adopt.
    Status adopt(char* text, size_t length);
    int count() const { return count_; }
    const Entry& entry(int index) const { return entries_[index]; }
    // Bytes up to the end of the last complete line.
    size_t completeLength() const { return completeLength_; }

  private:
    void clear();
    static void take(void* context, const Entry& entry);

    char* text_ = nullptr;
    Entry* entries_ = nullptr;
    int count_ = 0;
    size_t completeLength_ = 0;
};

// The log file, and every file written in its place, is opened through a handle whose final path
// is the log's own (the final path of its folder, which is no link, and its name).

// Deletes the log through such a handle: a link in its place, or in its folder's, leaves what it
// leads to alone. False when nothing was deleted.
bool deleteLog(const char* logPath);

// Writes a whole log naming the entries in place of the file there (deleted first, so a link put
// in its place is never written through); false when it cannot be written.
bool writeLog(const char* logPath, const Entry* entries, int count);

} // namespace InstallLog
