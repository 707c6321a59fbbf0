// Leaves blocks allocated the way the command line asks and ends with the leak report, so tests
// can read the report from outside.
#include "Core/MemTrack.h"

#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    MemTrack::enable();
    MemTrack::release(MemTrack::allocate(16, "Released.cpp", 1));
    if (strcmp(commandLine, "two") == 0) {
        MemTrack::allocate(24, "First.cpp", 12);
        MemTrack::release(MemTrack::allocate(8, "Between.cpp", 2));
        MemTrack::allocateFor(0, "gl_probe.cpp", 99); // charged to the library that asked
    }
    MemTrack::report();
    return 0;
}
