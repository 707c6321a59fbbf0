/*
 * Keeps one modeless progress dialog in file-scope handles. run creates it from IDD_PROGRESS. The
 * dialog procedure records the handles on WM_INITDIALOG and clears them on WM_DESTROY. Every
 * setter acts only while a dialog is recorded, so calls made before run, or after end or
 * destruction with the owner, do nothing. setTexts picks the string numbers that setStatus writes
 * into the five fixed texts.
 */
#include "PB.h"

#include "FileIo.h"
#include "MsgBox.h"
#include "Translate.h"
#include "resource.h"

#include <commctrl.h>

namespace {

HWND g_dialog = nullptr;
HWND g_bar = nullptr;
HWND g_status = nullptr;

// The five fixed texts and the strings they show.
constexpr int kFixedControls[PB::kTextCount] = {IDC_PB_HEADING, IDC_PB_TEXT1, IDC_PB_TEXT2, IDC_PB_TEXT3,
                                                IDC_PB_TEXT4};
// The string numbers for the heading and four paragraphs, in the same order as kFixedControls.
constexpr int kInstallTexts[PB::kTextCount] = {142, 143, 144, 145, 161};
// setTexts changes this and run never resets it, so a choice carries over to the next dialog.
const int* g_texts = kInstallTexts;

// Clearing the handles turns every later setter into a no-op through its null check.
void forget()
{
    g_dialog = nullptr;
    g_bar = nullptr;
    g_status = nullptr;
}

void initialise(HWND dialog)
{
    g_dialog = dialog;
    // Shows string 97 as the caption until setTitle replaces it.
    SetWindowTextA(dialog, getText(97));
    g_bar = GetDlgItem(dialog, IDC_PB_BAR);
    g_status = GetDlgItem(dialog, IDC_PB_STATUS);
    centerWindow(dialog);
    ShowWindow(dialog, SW_SHOWNORMAL);
    EnableWindow(dialog, FALSE); // takes neither mouse nor keyboard input
    UpdateWindow(dialog);        // no message loop runs while files are copied: paint now
}

} // namespace

namespace PB {

void run(HINSTANCE instance, HWND parent)
{
    // Ends any open dialog first, so only one window is ever recorded. The call returns as soon as
    // the modeless dialog exists.
    end();
    if (!CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), parent, dialogProc, 0))
        fatalError("(PB (1)) PB::run !create dialogbox");
}

void end()
{
    if (g_dialog)
        DestroyWindow(g_dialog);
    forget();
}

void setTitle(const char* text)
{
    if (g_dialog)
        SendMessageA(g_dialog, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void setStatus(const char* text)
{
    if (!g_dialog)
        return;
    SendMessageA(g_status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    // Every status rewrites all five fixed texts from the numbers current at that call.
    for (int index = 0; index < PB::kTextCount; ++index)
        SetDlgItemTextA(g_dialog, kFixedControls[index], getText(g_texts[index]));
    UpdateWindow(g_dialog);
}

void setTexts(const int* strings)
{
    // A null pointer restores the installer's numbers.
    g_texts = strings ? strings : kInstallTexts;
}

void setRange(int low, int high)
{
    if (g_dialog)
        SendMessageA(g_bar, PBM_SETRANGE, 0, MAKELPARAM(low & 0xFFFF, high & 0xFFFF));
}

void setPos(int position)
{
    if (g_dialog)
        SendMessageA(g_bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        initialise(dialog);
    else if (message == WM_DESTROY && dialog == g_dialog)
        forget(); // destroyed with its owner: later calls must not reach a dead window
    // Returns FALSE for every message, including WM_INITDIALOG, so the dialog manager sets no
    // default focus.
    return FALSE;
}

HWND window()
{
    return g_dialog;
}

} // namespace PB
