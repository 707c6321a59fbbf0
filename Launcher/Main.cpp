#include "Win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    return launcherMain(instance, commandLine);
}
