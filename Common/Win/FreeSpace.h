// The free space of a drive and the room rule every room check follows.
#pragma once
#include <windows.h>

#include <cstdint>

bool getFreeSpace(const char* path, uint64_t& freeBytes);
// The rule of every room check: need bytes fit only where more than need bytes are free, so a
// drive with exactly need bytes free is too small.
bool fitsIn(uint64_t need, uint64_t freeBytes);

// Test seam over the platform's free-space query; null restores GetDiskFreeSpaceA.
using DiskFreeSpaceFunction = BOOL(WINAPI*)(LPCSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD);
void setDiskFreeSpaceFunction(DiskFreeSpaceFunction function);
