// Choosing the game's renderer library among those the install directory lists (GlList.h): the
// automatic pick after an installation and the Video Card Selection dialog, both of which record
// the chosen card in the game record for the game to read.
#pragma once
#include "Action.h"

#include <windows.h>

namespace Video {

constexpr int kCardTextSize = static_cast<int>(Action::kDescriptionSize); // the combo box text read on OK

} // namespace Video

// True when a usable renderer was found and recorded.
bool autoSelectRenderer();

// Runs the Video Card Selection dialog.
void selectVideoCard();
INT_PTR CALLBACK videoCardDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
