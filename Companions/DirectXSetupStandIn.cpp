// Stand-in for the DirectX setup program "Setup.exe" on the disc. The real setup ends with exit
// code 1 when Windows must restart; here the user (or a test, through ASHKELD_STANDIN_EXIT)
// chooses the outcome.
#include "StandIn.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    standin::logStart("Setup.exe");
    int chosen = standin::chosenExitCode();
    if (chosen >= 0)
        return chosen;
    int answer = MessageBoxA(nullptr,
                             "The DirectX setup would install DirectX here.\r\n\r\n"
                             "Finish as a setup that needs Windows to restart?",
                             "DirectX Setup", MB_YESNO | MB_ICONQUESTION);
    return answer == IDYES ? 1 : 0;
}
