// The install sequence and starting the installed game.
#pragma once
#include <windows.h>

#include <cstdint>

namespace Game {

constexpr int kDirectoryBufferSize = 51200;
constexpr int kSizeCount = 3;

// Shared with the install options dialog while an install runs.
struct State {
    char* chosenDirectory = nullptr;
    uint64_t installSizes[kSizeCount] = {};
    int sizeIndex = 0;
    bool desktopIcon = false;
    HWND optionsWindow = nullptr;
};

State& state();

bool install();
void play();
void findDefaultInstallDirectory(char* buffer, size_t capacity);

// The shell's special folders for the install and the removal (Places.h).
using ShellFolderFunction = bool (*)(int csidl, char* path, size_t capacity);
void setShellFolderFunction(ShellFolderFunction function);

} // namespace Game
