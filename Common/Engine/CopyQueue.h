// Copying the entries of an install list with two threads side by side: opening, creating and
// closing files each wait for the system, and two copies let one file's waits overlap the
// other's. The source is still read one file at a time and in the list's order, so a CD-ROM
// drive never seeks back and forth between two files.
#pragma once
#include "Engine/FileXFer.h"

#include <cstdint>

// One entry of an install list: the file on the disc, its place below the target, its length.
struct ConfigEntry {
    char* src = nullptr;
    char* dest = nullptr;
    uint64_t size = 0;
    ConfigEntry* next = nullptr;
};

namespace CopyQueue {

// Hears of the copies; its calls come from either thread, one call at a time.
class Progress {
  public:
    // A copy of entry is about to begin; false stops the run before it.
    virtual bool starting(const ConfigEntry* entry) = 0;
    // A chunk was written; false stops the run, the copies in hand left behind.
    virtual bool written(uint32_t bytes) = 0;
    virtual void finished(const ConfigEntry* entry) = 0;
    // The earliest entry in list order whose copy failed, by its source path: told once, on the
    // calling thread, after both copies have ended, for the caller to tell the player.
    virtual void failed(const char* source) {}

  protected:
    ~Progress() = default;
};

// Copies every entry from below sourceRoot to below targetFolder, making the folders they need
// (folders: who may change them). Each file is written only where the final path of targetFolder,
// learnt once at the start, and its place below it say; a link put in the way fails its copy.
// False when a copy failed (told to the progress) or the progress stopped the run.
bool copyAll(const ConfigEntry* head, const char* sourceRoot, const char* targetFolder, Progress& progress,
             FileTransfer::Folders folders = FileTransfer::Folders::inherited);

// Test seam: called by a copy just before it sleeps until the other one wakes it; null (the
// product) calls nothing.
using WaitHook = void (*)();
void setWaitHook(WaitHook hook);

} // namespace CopyQueue
