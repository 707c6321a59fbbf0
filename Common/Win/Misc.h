// Starting other programs, the Windows and System directories, free disk space and the room rule.
#pragma once
#include <windows.h>

#include <cstdint>

int execute(const char* path, const char* argumentText, HWND hideWindow, bool wait, int* exitCode);
bool getWindowsDir(char*& buffer, int& capacity, int extra);
bool getSystemDir(char*& buffer, int& capacity, int extra);
bool getWindowsSubDir(char*& buffer, int& capacity, int extra);
bool getFreeSpace(const char* path, uint64_t& freeBytes);
// The rule of every room check: need bytes fit only where more than need bytes are free, so a
// drive with exactly need bytes free is too small.
bool fitsIn(uint64_t need, uint64_t freeBytes);

// Test seam over the platform's free-space query; null restores GetDiskFreeSpaceA.
using DiskFreeSpaceFunction = BOOL(WINAPI*)(LPCSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD);
void setDiskFreeSpaceFunction(DiskFreeSpaceFunction function);
