// The insert-disc prompt of start-up, shown while the disc search finds no file of the first
// disc. It runs before the string table exists, so the dialog carries its words in its pictures.
#pragma once
#include "Ui/Picture.h"

#include <windows.h>

namespace InsertCd {

// The prompt's state for as long as its window lives, handed to the dialog through
// DialogBoxParam: the pictures it shows, the disc, then OK, then Cancel.
struct Prompt {
    Picture::Control pictures[3];
};

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The prompt as the disc search asks it (RegGame::DiscPrompt): true when the player pressed OK
// to look again, false for Cancel.
bool askForDisc(void* context);

} // namespace InsertCd
