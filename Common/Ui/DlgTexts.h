// A dialog's texts from the string table: its caption and each control's text, named by the
// control's id and the string's name, so a dialog can show them again in another language.
#pragma once
#include <windows.h>

#include <cstddef>

struct ControlText {
    int control;
    int string;
};

void showDialogTexts(HWND dialog, int caption, const ControlText* texts, size_t count);

template <size_t Count> void showDialogTexts(HWND dialog, int caption, const ControlText (&texts)[Count])
{
    showDialogTexts(dialog, caption, texts, Count);
}
