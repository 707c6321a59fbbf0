// The uninstaller: removes the game that an install put into a folder, through its install log,
// after asking once, with the progress dialog and one report at the end.
#pragma once
#include <windows.h>

#include <cstddef>

namespace Uninstall {

enum ExitCode { kRemoved = 0, kCancelled = 1, kItemsLeft = 2, kFailed = 3 };

// The whole program: the command line is empty (the program lies in the game folder) or names
// the game folder, with or without quotes and a trailing backslash.
int programMain(HINSTANCE instance, const char* commandLine);

// The game folder named by the command line, or the program's own folder when it names none,
// with a trailing backslash; false when it does not fit the buffer.
bool folderFromCommandLine(const char* commandLine, char* folder, size_t capacity);

// Removes the game from folder: guard, log, confirmation, progress, report. The strings must be
// loaded and the game record reset.
int removeGame(const char* folder);

} // namespace Uninstall
