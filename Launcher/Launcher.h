// The launcher's main dialog: the picture, Install/Play and the other buttons.
#pragma once
#include <windows.h>

namespace Launcher {

// Runs the main dialog; true when the user asked to uninstall.
bool run();
INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void init();
void loadBackground();
void updateInstallState();

// Button actions.
void installGame();
// Install, renderer choice and the DirectX setup offer: what Install does with administrator
// rights, in this process or in an elevated copy.
void installRoad();
void playGame();
void requestUninstall();
void viewReadme();
void calibrateJoystick();
void openGLSetup();
void offerDirectXSetup();

// Enables the shutdown privilege of this process, which a restart request needs on Windows NT.
bool enableShutdownPrivilege();
// Asks Windows to restart (shutdown privilege, then ExitWindowsEx); false when it refused.
bool restartWindows();

// What the buttons hand their work to. Tests put their own functions in and call
// resetServices afterwards.
struct Services {
    bool (*install)();
    void (*play)();
    bool (*autoSelectRenderer)();
    void (*selectVideoCard)();
    int (*execute)(const char* path, const char* argumentText, HWND hideWindow, bool wait, int* exitCode);
    INT_PTR (*shellOpen)(HWND owner, const char* file); // ShellExecute "open"; > 32 is success
    bool (*restart)();
};
Services& services();
void resetServices();

} // namespace Launcher
