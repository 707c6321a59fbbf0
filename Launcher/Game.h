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

// Handed to the install options dialog while an install runs.
using State = InstallChoice;

State& state();

// The install sequence; the renderer libraries it copies are noted in renderers when it is
// given (the elevated copy's action).
bool install(DiscGl::Notes* renderers = nullptr);
void play();
void findDefaultInstallDirectory(char* buffer, size_t capacity);

// The shell's special folders for the install and the removal (Places.h).
using ShellFolderFunction = bool (*)(int csidl, char* path, size_t capacity);
void setShellFolderFunction(ShellFolderFunction function);

} // namespace Game
