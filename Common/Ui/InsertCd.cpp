#include "Ui/InsertCd.h"

#include "Core/FileIo.h"
#include "Ui/Picture.h"
#include "Win/AppInst.h"
#include "Win/Handles.h"
#include "Win/HwndStck.h"
#include "Win/MsgBox.h"
#include "resource.h"

#include <cstring>

namespace {

// Each picture's place in dialog units, by its edges. A bitmap static sizes itself to its
// bitmap's pixels when it is created, so the disc picture is put back above the two buttons,
// from the left edge of OK to the right edge of Cancel. The buttons are placed by their edges
// too: mapped from position and width apart, OK's right edge and Cancel's left edge round to
// different pixels in some resolutions and the two pictures overlap.
struct PictureSlot {
    int control;
    int bitmap;
    RECT frame;
};
// Slot order: the disc, then OK, then Cancel.
constexpr PictureSlot kSlots[] = {
    {IDC_INSERT_CD_PICTURE, IDB_INSERT_CD, {5, 5, 145, 159}},
    {IDOK, IDB_INSERT_CD_OK, {5, 159, 76, 191}},
    {IDCANCEL, IDB_INSERT_CD_CANCEL, {76, 159, 145, 191}},
};
constexpr int kSlotCount = sizeof kSlots / sizeof kSlots[0];
static_assert(kSlotCount == sizeof InsertCd::Prompt::pictures / sizeof InsertCd::Prompt::pictures[0],
              "a picture for every slot");

// The prompt kept with the window; null before WM_INITDIALOG has handed it over.
InsertCd::Prompt* promptOf(HWND dialog)
{
    return reinterpret_cast<InsertCd::Prompt*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void detachPictures(InsertCd::Prompt& prompt)
{
    for (Picture::Control& picture : prompt.pictures)
        Picture::detach(picture);
}

void onInitDialog(HWND dialog, InsertCd::Prompt& prompt)
{
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&prompt));
    centerWindow(dialog);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        Picture::attach(prompt.pictures[slot], GetDlgItem(dialog, kSlots[slot].control), appInstance(),
                        kSlots[slot].bitmap);
        Picture::placeInFrame(dialog, kSlots[slot].control, kSlots[slot].frame);
    }
}

void onCommand(HWND dialog, int id)
{
    if (id == IDOK || id == IDCANCEL)
        EndDialog(dialog, id);
}

// Activated from another window: repaint at once, without erasing.
void onActivate(HWND dialog, WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != WA_ACTIVE || reinterpret_cast<HWND>(lParam) == dialog)
        return;
    InvalidateRect(dialog, nullptr, FALSE);
    UpdateWindow(dialog);
}

} // namespace

namespace InsertCd {

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        onInitDialog(dialog, *reinterpret_cast<Prompt*>(lParam));
        return FALSE;
    }
    Prompt* prompt = promptOf(dialog);
    if (!prompt)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        onCommand(dialog, LOWORD(wParam));
        return FALSE;
    case WM_ACTIVATE:
        onActivate(dialog, wParam, lParam);
        return TRUE;
    case WM_PAINT:
        Picture::paintDialog(dialog);
        return TRUE;
    case WM_QUERYNEWPALETTE:
        Picture::onQueryNewPalette(dialog, prompt->pictures, kSlotCount);
        return FALSE;
    case WM_PALETTECHANGED:
        Picture::onPaletteChanged(dialog, reinterpret_cast<HWND>(wParam), prompt->pictures, kSlotCount);
        return TRUE;
    case WM_DESTROY:
        detachPictures(*prompt);
        return FALSE;
    default:
        return FALSE;
    }
}

bool askForDisc(void*)
{
    Prompt prompt;
    INT_PTR answer = DialogBoxParamA(appInstance(), MAKEINTRESOURCEA(IDD_INSERT_CD), HwndStack::top(),
                                     dialogProc, reinterpret_cast<LPARAM>(&prompt));
    if (answer == -1)
        fatalError("(TRANS (1)) Could not create the 'Insert CD' dialogbox");
    return answer != IDCANCEL;
}

} // namespace InsertCd
