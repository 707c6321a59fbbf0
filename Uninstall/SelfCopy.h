// Running from the folder being removed: the uninstaller hands over to a copy of itself in the
// temp folder, which is deleted at the next restart once it has done its work.
#pragma once
#include <windows.h>

namespace SelfCopy {

// True when this program's file lies in folder (ending in a backslash) or below it.
bool runsFrom(const char* folder);
// Copies this program into a newly made folder of a random name in the temp folder, which only
// administrators may change, and starts the copy on folder, from the temp folder, with option
// (empty for none) before the folder. The copy's file is held open against writing and deleting
// until the copy runs, and the copy runs only when the system started it from that very file.
// False when no copy could be started (nothing of it is left then).
bool handOver(const char* folder, const char* option);

// Test seam over the start of the copy, which must start it suspended; null restores
// CreateProcessA.
using CreateProcessFunction = BOOL(WINAPI*)(LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                                            DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA, LPPROCESS_INFORMATION);
void setCreateProcessFunction(CreateProcessFunction function);
// A copy that runs from the temp folder has its file, and the folder made for it, deleted when
// Windows next starts.
void deleteLaterWhenInTemp();

} // namespace SelfCopy
