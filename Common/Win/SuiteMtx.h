// The named mutexes of the game's suite and the single-instance guard over them.
#pragma once
#include <windows.h>

constexpr int kSuiteMutexCount = 6;
constexpr int kLauncherMutexIndex = 2;
constexpr int kDirectXInstallerMutexIndex = 0;

const char* suiteMutexName(int index);
HANDLE lockProgramMutex(int keepIndex, const int* excluded, int excludedCount, bool notify);
