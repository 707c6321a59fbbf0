// The Windows and System directories, each ending in a backslash, in a tracked buffer that grows
// when the directory and extra more characters do not fit; and the Start menu's programs folder
// below the Windows directory.
#pragma once

bool getWindowsDir(char*& buffer, int& capacity, int extra);
bool getSystemDir(char*& buffer, int& capacity, int extra);
bool getWindowsSubDir(char*& buffer, int& capacity, int extra);
