// The modeless progress dialog shown while files are copied. The copy may run on another thread
// than the dialog's: from there, the status, position and byte count are handed over and shown
// by the dialog's own thread a few times a second; on the dialog's thread they are shown at once.
#pragma once
#include <windows.h>

#include <cstdint>

namespace PB {

void run(HINSTANCE instance, HWND parent);
void end();
void setTitle(const char* text);
void setStatus(const char* text);
// The string numbers of the heading and the four paragraphs (kTextCount of them) shown with the
// first status; null restores the installer's.
constexpr int kTextCount = 5;
void setTexts(const int* strings);
void setRange(int low, int high); // 32-bit bounds
void setPos(int position);
// The bar counts bytes: a total of any size is scaled to fit the bar's 32-bit range.
void setByteRange(uint64_t total);
void addBytes(uint64_t bytes);
// Shows the Cancel button below the bar (string 163) and lets the dialog take input, so it can be
// moved. Cancel asks the player first (string 164, caption string 10); after Yes, cancelled() is
// true until the dialog opens again. Escape and the close request do nothing.
void offerCancel();
bool cancelled();
INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND window();

} // namespace PB
