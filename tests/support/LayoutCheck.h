// Checks that a dialog looks right at the screen's resolution: every text fits its control
// whole, and no two controls overlap (frames around others aside).
#pragma once
#include <windows.h>

#include <string>

namespace ui {

// The problems found, one a line ("1037: text needs 61 px, has 54"); empty when there are none.
std::string layoutProblems(HWND dialog);

} // namespace ui
