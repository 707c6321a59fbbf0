// Keeps the prefix's desktop open for a test run. Wine closes the desktop (explorer.exe
// /desktop) about a second after its last program ends and starts it again, in about 1.5 s,
// for the next program that shows a window: with one short test program after another, that
// start was most of the run. This holder stays on the desktop until it is released.
//   desktophold.exe           hold the desktop (returns at once when another holder has it)
//   desktophold.exe ready     wait until a holder has the desktop (exit code 1: none within 60 s)
//   desktophold.exe release   end the holder
// A test program that shows a window before the holder has the desktop would start the desktop
// itself, and the desktop would keep that program's output open after it ended.
#include "Win/Handles.h"

#include <windows.h>

#include <cstring>

namespace {

const char kReleaseEvent[] = "Ashkeld test desktop hold";
const char kHeldEvent[] = "Ashkeld test desktop held";
const DWORD kLongestReadyWaitMs = 60 * 1000;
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
    // Made by whichever of the holder and the waiter comes first; set once the desktop is there.
    KernelHandle held(CreateEventA(nullptr, TRUE, FALSE, kHeldEvent));
    if (strcmp(commandLine, "ready") == 0)
        return held.valid() && WaitForSingleObject(held.get(), kLongestReadyWaitMs) == WAIT_OBJECT_0 ? 0 : 1;
    KernelHandle release(CreateEventA(nullptr, TRUE, FALSE, kReleaseEvent));
    if (!release.valid() || GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;
    GetDesktopWindow(); // starts the desktop when it is not there yet
    SetEvent(held.get());
    WaitForSingleObject(release.get(), kLongestHoldMs);
    return 0;
}
