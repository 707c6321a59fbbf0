/*
 * Keeps the suite's programs from running together through six named mutexes. lockProgramMutex
 * creates each mutex that is not excluded, in table order, and stops at the first name that
 * already exists; only the mutex at keepIndex is kept and returned, and it is given up whenever
 * such a name was met. suiteProgramRuns only opens the names and never creates one.
 */
#include "Win/SuiteMtx.h"

#include "Win/Handles.h"
#include "Win/MsgBox.h"

namespace {

const char* const kSuiteMutexNames[kSuiteMutexCount] = {
    "KT: Ashkeld DirectX Installer Mutex",  "KT: Ashkeld Relauncher Mutex",
    "KT: Ashkeld Launcher/Installer Mutex", "KT: Ashkeld Desktop Launcher Mutex",
    "KT: Ashkeld UnInstall Mutex",          "KT: Ashkeld OEM Mutex",
};

bool isExcluded(int index, const int* excluded, int excludedCount)
{
    // A null list excludes nothing, whatever excludedCount says.
    for (int i = 0; excluded && i < excludedCount; ++i)
        if (excluded[i] == index)
            return true;
    return false;
}

} // namespace

const char* suiteMutexName(int index)
{
    // An index outside 0 to 5 gives null.
    return index >= 0 && index < kSuiteMutexCount ? kSuiteMutexNames[index] : nullptr;
}

HANDLE lockProgramMutex(int keepIndex, const int* excluded, int excludedCount, bool notify)
{
    HeldMutex held;
    bool found = false;
    for (int index = 0; index < kSuiteMutexCount && !found; ++index) {
        if (isExcluded(index, excluded, excludedCount))
            continue;
        HeldMutex mutex(CreateMutexA(nullptr, TRUE, kSuiteMutexNames[index]));
        if (!mutex.get())
            return nullptr; // the one kept so far goes with held
        // With keepIndex 2 and index 4 already existing, mutexes 0 to 4 are created or opened,
        // then the result is null and mutex 2 is let go along with held.
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            found = true;
            if (notify)
                messageTextArgs("Notice", MB_OK | MB_ICONEXCLAMATION, "%s is already running",
                                kSuiteMutexNames[index]);
        }
        // Any other index's mutex goes when mutex leaves scope, so only keepIndex's outlives the
        // loop.
        if (index == keepIndex)
            held.reset(mutex.detach());
    }
    return found ? nullptr : held.detach();
}

bool suiteProgramRuns(const int* excluded, int excludedCount)
{
    for (int index = 0; index < kSuiteMutexCount; ++index) {
        if (isExcluded(index, excluded, excludedCount))
            continue;
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kSuiteMutexNames[index]);
        if (mutex || GetLastError() != ERROR_FILE_NOT_FOUND) {
            if (mutex)
                CloseHandle(mutex);
            return true;
        }
    }
    return false;
}
