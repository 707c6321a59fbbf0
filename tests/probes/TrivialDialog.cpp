// The smallest program the launcher's start-up is measured against: one modal dialog with a
// caption and a button, from a template of its own, ending when the dialog is closed. It links
// nothing of the launcher's library.
#include <windows.h>

namespace {

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, 0);
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return DialogBoxParamA(instance, "TRIVIAL", nullptr, dialogProc, 0) == -1 ? 1 : 0;
}
