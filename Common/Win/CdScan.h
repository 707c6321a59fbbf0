// The search for a file of the game disc: the recorded source drive, then every CD-ROM drive.
// An empty or unreadable drive is passed over without the system's "no disk" box.
#pragma once
#include <windows.h>

namespace CdScan {

// The file at path exists (and is no folder).
bool fileExists(const char* path);
// The first CD-ROM drive, from a to z, that holds the file at path's place on it. root is a
// drive root such as "C:\"; the drive letter of root and of path is set to each letter in turn
// and left on the letter found. Returns that letter in lower case, or 0 when none holds it.
char scanDrives(char* root, char* path);
// A root the game's disc may be read from with administrator rights: "X:\" exactly, of a CD-ROM
// drive or of the drive whose root holds programPath (a disc started from its root).
bool trustedRoot(const char* root, const char* programPath);

// Test seam over the platform's drive type query; null restores GetDriveTypeA.
using DriveTypeFunction = UINT(WINAPI*)(LPCSTR);
void setDriveTypeFunction(DriveTypeFunction function);

} // namespace CdScan
