// Stand-in for the uninstaller "uninstal.exe", for the tests of the launcher's hand-off: logs how
// it was started, says what it would remove and removes nothing. The real program is Uninstall/.
#include "StandIn.h"

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    standin::logStart("uninstal.exe");
    int chosen = standin::chosenExitCode();
    if (chosen >= 0)
        return chosen;
    std::string text = "Talvorn: Ashkeld would be removed from " + standin::currentDirectory() + " here.";
    MessageBoxA(nullptr, text.c_str(), "Uninstall Talvorn: Ashkeld", MB_OK | MB_ICONINFORMATION);
    return 0;
}
