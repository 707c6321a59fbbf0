// Running from the folder being removed: the uninstaller hands over to a copy of itself in the
// temp folder, which is deleted at the next restart once it has done its work.
#pragma once

namespace SelfCopy {

// True when this program's file lies in folder (ending in a backslash) or below it.
bool runsFrom(const char* folder);
// Copies this program into a newly made folder of a random name in the temp folder and starts
// the copy on folder, from the temp folder, with option (empty for none) before the folder.
// False when no copy could be started.
bool handOver(const char* folder, const char* option);
// A copy that runs from the temp folder has its file, and the folder made for it, deleted when
// Windows next starts.
void deleteLaterWhenInTemp();

} // namespace SelfCopy
