// The program instance handle, stored once at start-up.
#pragma once
#include <windows.h>

void setAppInstance(HINSTANCE instance);
HINSTANCE appInstance();
