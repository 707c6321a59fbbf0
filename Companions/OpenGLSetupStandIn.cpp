// Stand-in for the OpenGL setup program "OGLsetup.exe" on the disc.
#include "StandIn.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    standin::logStart("OGLsetup.exe");
    int chosen = standin::chosenExitCode();
    if (chosen >= 0)
        return chosen;
    MessageBoxA(nullptr, "The OpenGL driver setup would run here.", "OpenGL Setup",
                MB_OK | MB_ICONINFORMATION);
    return 0;
}
