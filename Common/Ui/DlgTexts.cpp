/*
 * Sets the caption, then each listed control's text, by string number. A count of zero sets only
 * the caption.
 */
#include "Ui/DlgTexts.h"

#include "Core/StrTable.h"

void showDialogTexts(HWND dialog, int caption, const ControlText* texts, size_t count)
{
    SetWindowTextA(dialog, getText(caption));
    for (size_t index = 0; index < count; ++index)
        SetDlgItemTextA(dialog, texts[index].control, getText(texts[index].string));
}
