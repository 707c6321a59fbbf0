// Choosing the game's renderer library among those the install directory lists (GlList.h): the
// automatic pick after an installation and the Video Card Selection dialog, both of which record
// the chosen card in the game record for the game to read.
#pragma once
#include "Action.h"
#include "GlList.h"

#include <windows.h>

namespace Video {

constexpr int kCardTextSize = static_cast<int>(Action::kDescriptionSize); // the combo box text read on OK

} // namespace Video

// What the Video Card Selection dialog holds while it is open. The dialog is given one at
// creation (the parameter of DialogBoxParam) and keeps it as its own data.
struct VideoCardChoice {
    HWND window = nullptr;  // the dialog while it is open
    RendererList renderers; // what its box lists
};

// True when a usable renderer was found and recorded; fromDisc as for enumerateRenderers.
bool autoSelectRenderer(const DiscGl::Notes* fromDisc = nullptr);

// Runs the Video Card Selection dialog.
void selectVideoCard();
// Dialog procedure of the Video Card Selection dialog, created with a VideoCardChoice as its
// parameter; it ends with IDOK or IDCANCEL.
INT_PTR CALLBACK videoCardDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
