// The modeless progress dialog shown while files are copied.
#pragma once
#include <windows.h>

namespace PB {

void run(HINSTANCE instance, HWND parent);
void end();
void setTitle(const char* text);
void setStatus(const char* text);
// The string numbers of the heading and the four paragraphs (kTextCount of them) that every
// status refreshes; null restores the installer's.
constexpr int kTextCount = 5;
void setTexts(const int* strings);
void setRange(int low, int high);
void setPos(int position);
INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND window();

} // namespace PB
