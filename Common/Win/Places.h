// Where an install puts the game's things outside its own folder: the Start menu's program group
// and the desktop shortcut. The install takes the first answer of each; the removal accepts every
// answer the shell gives, so it finds them whichever the install took.
#pragma once
#include <windows.h>

#include <cstddef>

namespace Places {

constexpr char kProgramGroup[] = "Brightmoor\\KT Ashkeld OEM\\";
constexpr char kDesktopLink[] = "Ashkeld.lnk";
constexpr int kMaxChoices = 2;

// Folders with a trailing backslash, the one an install uses first.
struct Choices {
    int count = 0;
    char paths[kMaxChoices][MAX_PATH];
};

// The program group below the shell's common and then the user's programs folder, or below the
// Windows directory plus Str::startMenuProgramsFolder when the shell knows neither.
void programGroups(Choices& choices);
// The shell's common and then the user's desktop folder, or the Windows directory plus
// Str::desktopFolder when the shell knows neither.
void desktops(Choices& choices);

// The first choice copied into path; false when there is none or it does not fit.
bool firstChoice(const Choices& choices, char* path, size_t capacity);

// The shell's special folders (CSIDL_*), with a trailing backslash; a seam for tests, which
// must not write into the prefix's real Start menu or desktop. Null restores the shell's answer.
using ShellFolderFunction = bool (*)(int csidl, char* path, size_t capacity);
void setShellFolderFunction(ShellFolderFunction function);

} // namespace Places
