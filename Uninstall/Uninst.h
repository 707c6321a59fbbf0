// The uninstaller: removes the game that an install put into a folder, through its install log,
// after asking once, with the progress dialog and one report at the end; or, started with
// /quiet, unattended: no window at all, the outcome in the exit code and the debugger output.
#pragma once
#include "Outcome.h"

#include <windows.h>

#include <cstddef>

namespace Uninstall {

enum class Mode { asking, quiet };

constexpr char kQuietSwitch[] = "/quiet";

// The whole program: the command line is empty (the program lies in the game folder) or names
// the game folder, with or without quotes and a trailing backslash; /quiet may come first.
int programMain(HINSTANCE instance, const char* commandLine);

// Whether the command line starts with /quiet (any letter case) as a word of its own; rest
// then points past it, else at the whole command line.
bool takeQuietSwitch(const char* commandLine, const char** rest);

// The game folder named by the command line, or the program's own folder when it names none,
// with a trailing backslash; false when it does not fit the buffer.
bool folderFromCommandLine(const char* commandLine, char* folder, size_t capacity);

// Removes the game from folder: guard, log, confirmation, progress, report; unattended, the
// same removal as after Yes, without a window. The strings must be loaded and the game record
// reset.
int removeGame(const char* folder, Mode mode = Mode::asking);

} // namespace Uninstall
