/*
 * Holds the start-up instance handle and reads this program's path.
 */
#include "Win/AppInst.h"

namespace {
HINSTANCE g_instance = nullptr;
}

void setAppInstance(HINSTANCE instance)
{
    g_instance = instance;
}

HINSTANCE appInstance()
{
    return g_instance;
}

bool ownPath(char* path, DWORD capacity)
{
    DWORD length = GetModuleFileNameA(nullptr, path, capacity);
    // A path cut short returns a length equal to capacity.
    return length > 0 && length < capacity;
}
