// The install sequence and starting the installed game.
#pragma once
#include "InstOpts.h"

#include <windows.h>

#include <cstdint>

namespace DiscGl {
class Notes;
}

namespace Game {

constexpr int kDirectoryBufferSize = kChosenDirectorySize;
constexpr int kSizeCount = kInstallSizeCount;

// What one install's options dialog shows and the player chooses, kept by the install for its
// own time (installChoiceOf reaches it from the open dialog).
using State = InstallChoice;

// The install sequence; the renderer libraries it copies are noted in renderers when it is
// given (the elevated copy's action).
bool install(DiscGl::Notes* renderers = nullptr);
void play();
void findDefaultInstallDirectory(char* buffer, size_t capacity);

// The shell's special folders for the install and the removal (Places.h).
using ShellFolderFunction = bool (*)(int csidl, char* path, size_t capacity);
void setShellFolderFunction(ShellFolderFunction function);

} // namespace Game
