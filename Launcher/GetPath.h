// The Change the Install Directory dialog: walk drives and folders or type a path.
#pragma once
#include <windows.h>

constexpr int kGetPathBufferSize = 1024;

// True when the user accepted a path, which is then in output (at least 1024 bytes);
// false after Cancel, with output untouched.
bool GetPath(HINSTANCE instance, HWND owner, const char* initialPath, char* output);

// The form of a directory path: drive letter, colon, backslash, then letters, digits and _ \ . ~
bool isValidPath(const char* path);
