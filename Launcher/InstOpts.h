// The install options dialog: size, directory, desktop icon; and byte counts for people.
#pragma once
#include <windows.h>

#include <cstdint>

constexpr int kFormatBytesBufferSize = 128;

// Writes value in decimal with "," between groups of three digits ("1,234,567").
void formatBytes(uint64_t value, char* buffer);

// Dialog procedure of the install options dialog; it ends with 1 for Install, 0 for Cancel.
INT_PTR CALLBACK installOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
