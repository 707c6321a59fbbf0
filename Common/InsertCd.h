// The insert-disc prompt of start-up: finds a file of the first disc on the source drive or any
// CD-ROM drive, and asks for the disc with a dialog of pictures while it is nowhere. It runs
// before the string table exists, so the dialog carries its words in its pictures.
#pragma once
#include <windows.h>

namespace InsertCd {

// Room the caller gives for the path findOnDisc hands back.
constexpr int kPathSize = 256;

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace InsertCd

// Looks for relativeName under the game record's source root, then on the CD-ROM drives a to z,
// and shows the prompt after every fruitless scan. True when found: outPath (null, or at least
// InsertCd::kPathSize bytes) then holds the full path, a drive letter found by the scan in lower
// case. False, with an empty outPath, when the player cancelled or the path does not fit. The
// drive found is not recorded.
bool findOnDisc(const char* relativeName, char* outPath);
