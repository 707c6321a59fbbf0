#include "DllSearch.h"
#include "Win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    restrictLibrarySearch();
    return launcherMain(instance, commandLine);
}
