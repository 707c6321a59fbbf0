// The few functions of shell32 and ole32 the programs call: the shell's folders, opening a
// document, starting a program with a verb, and the shell link object. Each library is loaded
// from the system folder when one of its functions is first called, not by the loader before
// the program starts: start-up does not wait for two large libraries it does not use. A library
// or function that cannot be had fails the call as the call itself fails.
#pragma once
#include <windows.h>

#include <shellapi.h>

namespace LateCalls {

HRESULT getFolderPath(int csidl, char* path); // SHGetFolderPathA, current folder, no token
HINSTANCE shellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                       const char* directory, int show);
BOOL WINAPI shellExecuteEx(SHELLEXECUTEINFOA* info);

HRESULT coInitialize();
void coUninitialize();
HRESULT coCreateInstance(REFCLSID type, DWORD context, REFIID interfaceId, void** object);

} // namespace LateCalls
