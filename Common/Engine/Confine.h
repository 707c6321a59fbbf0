// The places a removal may touch: the game folder (where its log lies) and everything below it,
// the Start menu's program group and everything below it, the desktop shortcut, and those of the
// folders above the game folder or the group that an install recorded as made by itself (a
// folder goes only when empty). A path is compared in full and normalised, without regard to
// letter case. No place may be a link (junction, symbolic link, mount point) or lie behind one,
// and a link between a place and the item is never entered: the item must be found by its final
// path where its name says it is.
#pragma once
#include "Engine/InstLog.h"

#include <windows.h>

#include <cstddef>

class Confine {
  public:
    static constexpr size_t kPathSize = InstallLog::kMaxPathLength + 1;

    // The places of the game in folder (ending in a backslash), as they are now. foldersMade
    // (a TextList, null for none; it must outlive the confinement) names the folders above
    // them that an install made; no other folder above them is admitted. A place that is a link,
    // or whose way from the drive's root passes through one, is no place: nothing in it is
    // admitted.
    void gather(const char* folder, const char* foldersMade = nullptr);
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
        size_t length;
        char text[kPathSize]; // normalised, without a trailing backslash
    };
    static constexpr int kMaxPlaces = 5;

    void add(Kind kind, const char* path);
    bool admitsBelow(int index, InstallLog::Item item, const char* full, char* expected);
    bool wasMade(const char* full) const;
    bool wayIsFree(int index, const char* full);

    Place places_[kMaxPlaces];
    int count_ = 0;
    const char* foldersMade_ = nullptr;
    int freePlace_ = -1;    // the place of the folder last found free of links, or none
    size_t freeLength_ = 0; // that folder's length
    char free_[kPathSize];  // and its normalised path
};
