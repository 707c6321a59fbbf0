// The install options dialog's row for a disc of several languages: the list of the languages the
// player may pick, each in its own name, under the desktop icon box.
#pragma once
#include <windows.h>

#include <cstdint>

namespace LangRow {

// Fills the list, selects the language shown and makes room for the row when the texts offer
// more than one language (LangPick::offered); takes the row out of the dialog otherwise.
void setUp(HWND dialog);

// The language of the selected entry; 0 when the dialog has no row.
uint16_t selected(HWND dialog);

// Selects the entry of that language, as after a change that could not be made.
void select(HWND dialog, uint16_t id);

} // namespace LangRow
