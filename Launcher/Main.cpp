/*
 * Narrows where the process loads libraries from before any other code runs, then returns
 * launcherMain's result as the exit code.
 */
#include "Win.h"
#include "Win/DllSearch.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    restrictLibrarySearch();
    return launcherMain(instance, commandLine);
}
