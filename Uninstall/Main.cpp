/*
 * Windows entry point: restrictLibrarySearch runs first, then programMain's result becomes the
 * exit code.
 */
#include "DllSearch.h"
#include "Uninst.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    restrictLibrarySearch();
    return Uninstall::programMain(instance, commandLine);
}
