// The insert-disc prompt of start-up, shown while the disc search finds no file of the first
// disc. It runs before the string table exists, so the dialog carries its words in its pictures.
#pragma once
#include <windows.h>

namespace InsertCd {

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The prompt as the disc search asks it (RegGame::DiscPrompt): true when the player pressed OK
// to look again, false for Cancel.
bool askForDisc(void* context);

} // namespace InsertCd
