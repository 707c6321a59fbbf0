#include "InsertCd.h"

#include "AppInst.h"
#include "FileIo.h"
#include "Handles.h"
#include "HwndStck.h"
#include "MsgBox.h"
#include "Picture.h"
#include "resource.h"

#include <cstring>

namespace {

struct PictureSlot {
    int control;
    int bitmap;
};
// Slot order: the disc, then OK, then Cancel.
constexpr PictureSlot kSlots[] = {
    {IDC_INSERT_CD_PICTURE, IDB_INSERT_CD},
    {IDOK, IDB_INSERT_CD_OK},
    {IDCANCEL, IDB_INSERT_CD_CANCEL},
};
constexpr int kSlotCount = sizeof kSlots / sizeof kSlots[0];

// The place of the disc picture, in dialog units: above the two buttons, from the left edge of
// OK to the right edge of Cancel. A bitmap static sizes itself to its bitmap's pixels when it is
// created; the prompt puts it here, so the picture and the buttons form one block in every font.
constexpr RECT kDiscPictureFrame = {5, 5, 76 + 69, 159};

Picture::Control g_pictures[kSlotCount];

void detachPictures()
{
    for (Picture::Control& picture : g_pictures)
        Picture::detach(picture);
}

void placeDiscPicture(HWND dialog)
{
    RECT frame = kDiscPictureFrame;
    MapDialogRect(dialog, &frame);
    SetWindowPos(GetDlgItem(dialog, IDC_INSERT_CD_PICTURE), nullptr, frame.left, frame.top,
                 frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void onInitDialog(HWND dialog)
{
    centerWindow(dialog);
    detachPictures();
    for (int slot = 0; slot < kSlotCount; ++slot)
        Picture::attach(g_pictures[slot], GetDlgItem(dialog, kSlots[slot].control), appInstance(),
                        kSlots[slot].bitmap);
    placeDiscPicture(dialog);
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

void onPaint(HWND dialog)
{
    {
        PaintScope paint(dialog);
    }
    SetFocus(dialog);
}

void onQueryNewPalette(HWND dialog)
{
    for (Picture::Control& picture : g_pictures)
        picture.realize = true;
    InvalidateRect(dialog, nullptr, TRUE);
}

void onPaletteChanged(HWND dialog, HWND changedBy)
{
    if (changedBy == dialog)
        return;
    for (Picture::Control& picture : g_pictures)
        Picture::remapColours(picture, changedBy);
}

} // namespace

namespace InsertCd {

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog(dialog);
        return FALSE;
    case WM_COMMAND:
        onCommand(dialog, LOWORD(wParam));
        return FALSE;
    case WM_ACTIVATE:
        onActivate(dialog, wParam, lParam);
        return TRUE;
    case WM_PAINT:
        onPaint(dialog);
        return TRUE;
    case WM_QUERYNEWPALETTE:
        onQueryNewPalette(dialog);
        return FALSE;
    case WM_PALETTECHANGED:
        onPaletteChanged(dialog, reinterpret_cast<HWND>(wParam));
        return TRUE;
    case WM_DESTROY:
        detachPictures();
        return FALSE;
    default:
        return FALSE;
    }
}

bool askForDisc(void*)
{
    INT_PTR answer =
        DialogBoxParamA(appInstance(), MAKEINTRESOURCEA(IDD_INSERT_CD), HwndStack::top(), dialogProc, 0);
    if (answer == -1)
        fatalError("(TRANS (1)) Could not create the 'Insert CD' dialogbox");
    return answer != IDCANCEL;
}

} // namespace InsertCd
