#include "Uninst.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    return Uninstall::programMain(instance, commandLine);
}
