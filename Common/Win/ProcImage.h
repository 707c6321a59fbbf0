// Which file a process runs, and whether two names or handles lead to one file: the launcher
// checks that its parent runs the same program, the uninstaller that the copy it started runs
// the very file it wrote.
#pragma once
#include <windows.h>

namespace ProcImage {

// The full path of the program file the process runs; false when the system cannot tell or it
// does not fit in capacity bytes.
bool imagePath(HANDLE process, char* path, DWORD capacity);

// Two paths name one file when they open the same file of the same volume, whatever their form
// (short names, letter case, links).
bool sameFile(const char* first, const char* second);

// Whether two handles are open on one file (same volume and file index).
bool sameFile(HANDLE first, HANDLE second);

// Whether the process runs the file open in the handle: its program file is that very file
// (same volume and file index), not merely one of the same name.
bool runsFile(HANDLE process, HANDLE file);

} // namespace ProcImage
