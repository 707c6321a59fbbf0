// Message boxes owned by the top of the HwndStack, and window centring.
#pragma once
#include <windows.h>

constexpr int kMessageTextSize = 4096;

int messageBox(const char* text, const char* caption, UINT style);
int messageTextArgs(const char* caption, UINT style, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 3, 4)))
#endif
    ;
void centerWindow(HWND window);
