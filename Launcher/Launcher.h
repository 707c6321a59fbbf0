// The launcher's main dialog.
#pragma once
#include <windows.h>

namespace Launcher {

bool run();
INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK bitmapProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Launcher
