// Keeps the prefix's desktop open for a test run. Wine closes the desktop (explorer.exe
// /desktop) about a second after its last program ends and starts it again, in about 1.5 s,
// for the next program that shows a window: with one short test program after another, that
// start was most of the run. This holder stays on the desktop until it is released.
//   desktophold.exe           hold the desktop (returns at once when another holder has it)
//   desktophold.exe release   end the holder
#include "Win/Handles.h"

#include <windows.h>

#include <cstring>

namespace {

const char kReleaseEvent[] = "Ashkeld test desktop hold";
const DWORD kLongestHoldMs = 3 * 60 * 60 * 1000; // a run left behind ends by itself

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    if (strcmp(commandLine, "release") == 0) {
        KernelHandle release(OpenEventA(EVENT_MODIFY_STATE, FALSE, kReleaseEvent));
        if (release.valid()) // no holder: nothing to do
            SetEvent(release.get());
        return 0;
    }
    KernelHandle release(CreateEventA(nullptr, TRUE, FALSE, kReleaseEvent));
    if (!release.valid() || GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;
    GetDesktopWindow(); // starts the desktop when it is not there yet
    WaitForSingleObject(release.get(), kLongestHoldMs);
    return 0;
}
