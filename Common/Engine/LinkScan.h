// Links where an install is about to write. The install runs with administrator rights into a
// folder the player chose, which may be there already and writable by every user: a junction or
// symbolic link put into it would send what the install writes to another place. A folder is told
// to be a link by its attributes (under Wine a Unix symbolic link to a folder shows as one); a file
// that is there is opened and must have the final path of its folder and its own name.
#pragma once
#include "Engine/CopyQueue.h"

namespace LinkScan {

// The first folder on the way from the drive root to folder (ending in a backslash), the folder
// itself included, that is a link; null when none. Folders not there yet end the walk. The path
// comes in a tracked block the caller releases.
char* onTheWay(const char* folder);

// The first link among what the install writes in folder: its log and each folder and file the
// list names below it; null when none. Nothing below a folder that is not there yet is looked at.
char* inFolder(const char* folder, const ConfigEntry* head);

} // namespace LinkScan
