// Starting other programs, the Windows and System directories, free disk space.
#pragma once
#include <windows.h>

#include <cstdint>

int execute(const char* path, const char* argumentText, HWND hideWindow, bool wait, int* exitCode);
bool getWindowsDir(char*& buffer, int& capacity, int extra);
bool getSystemDir(char*& buffer, int& capacity, int extra);
bool getWindowsSubDir(char*& buffer, int& capacity, int extra);
bool getFreeSpace(const char* path, uint64_t& freeBytes);

// Test seam over the platform's free-space query; null restores GetDiskFreeSpaceA.
using DiskFreeSpaceFunction = BOOL(WINAPI*)(LPCSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD);
void setDiskFreeSpaceFunction(DiskFreeSpaceFunction function);
