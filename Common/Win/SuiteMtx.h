// The named mutexes of the game's suite and the single-instance guard over them.
#pragma once
#include <windows.h>

constexpr int kSuiteMutexCount = 6;
constexpr int kLauncherMutexIndex = 2;
constexpr int kDirectXInstallerMutexIndex = 0;

const char* suiteMutexName(int index);
HANDLE lockProgramMutex(int keepIndex, const int* excluded, int excludedCount, bool notify);
// True when a program of the suite runs under a name that is not excluded; takes no mutex. A name
// that exists but cannot be looked at counts as running.
bool suiteProgramRuns(const int* excluded, int excludedCount);
