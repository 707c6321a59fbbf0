// The places a removal may touch: the game folder (where its log lies) and everything below it,
// the Start menu's program group and everything below it, the folders above either of them (an
// install makes the missing ones on its way there; a folder goes only when empty), and the
// desktop shortcut. A path is compared in full and normalised, without regard to letter case,
// and a link (junction, symbolic link, mount point) between a place and the item is never
// entered: the item must be found by its final path where its name says it is.
#pragma once
#include "InstLog.h"

#include <windows.h>

#include <cstddef>

class Confine {
  public:
    static constexpr size_t kPathSize = InstallLog::kMaxPathLength + 1;

    // The places of the game in folder (ending in a backslash), as they are now.
    void gather(const char* folder);
    // Whether the log's item path lies in a place without a link on the way; expected then
    // receives the final path the item must have once opened. Where that final path is checked
    // (isExpected), the last folder found free of links is not looked at again for the next
    // items inside it: a link put there meanwhile still gives them another final path.
    bool admits(InstallLog::Item item, const char* path, char* expected);
    // Whether the opened item is the one admitted: its final path is the expected one (where
    // the system cannot tell, the walk by name in admits stands alone).
    static bool isExpected(HANDLE item, const char* expected);

  private:
    enum class Kind { tree, file };
    struct Place {
        Kind kind;
        bool mayBeLink; // a place the shell names may lie behind a link; the game folder may not
        size_t length;
        char text[kPathSize];  // normalised, without a trailing backslash
        char final[kPathSize]; // with every link resolved, or text when the system cannot tell
    };
    static constexpr int kMaxPlaces = 5;

    void add(Kind kind, bool mayBeLink, const char* path);
    bool admitsBelow(int index, InstallLog::Item item, const char* full, char* expected);
    bool wayIsFree(int index, const char* full);

    Place places_[kMaxPlaces];
    int count_ = 0;
    int freePlace_ = -1;    // the place of the folder last found free of links, or none
    size_t freeLength_ = 0; // that folder's length
    char free_[kPathSize];  // and its normalised path
};
