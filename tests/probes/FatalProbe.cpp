// Ends in the fatal report the way the command line asks, so tests can watch it from outside.
#include "Core/FileIo.h"
#include "Core/MemTrack.h"
#include "Engine/AppStart.h"
#include "Win/HwndStck.h"

#include <windows.h>

#include <cstring>
#include <string>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    AppStart start(instance);
    if (strcmp(commandLine, "null") == 0)
        fatalError(nullptr);
    if (strcmp(commandLine, "long") == 0)
        fatalError("%s", std::string(600, 'x').c_str());
    if (strcmp(commandLine, "overrun") == 0) {
        auto* block = static_cast<char*>(MT_ALLOC(8));
        block[8] = 0;
        MT_FREE(block);
    }
    if (strcmp(commandLine, "overflow") == 0)
        for (int i = 0; i < 6; ++i)
            HwndStack::push(nullptr);
    fatalError("(FIO (4)) FileIo::open !open '%s'", commandLine);
}
