// The program instance handle, stored once at start-up.
#pragma once
#include <windows.h>

void setAppInstance(HINSTANCE instance);
HINSTANCE appInstance();
// The full path of this process's program file; false when it does not fit in capacity bytes.
bool ownPath(char* path, DWORD capacity);
