// Starting other programs: the one way the launcher starts a program and may wait for it.
#pragma once
#include <windows.h>

int execute(const char* path, const char* argumentText, HWND hideWindow, bool wait, int* exitCode);
