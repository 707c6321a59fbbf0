// The launcher's main dialog: the picture, Install/Play and the other buttons.
#pragma once
#include <windows.h>

namespace DiscGl {
class Notes;
}

namespace Launcher {

// Runs the main dialog; true when the user asked to uninstall.
bool run();
INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Install or Play, Uninstall and Select Video Card as the record says, in the dialog.
void updateInstallState(HWND dialog);

// Button actions of the dialog.
void installGame(HWND dialog);
// Install, renderer choice and the DirectX setup offer: what Install does with administrator
// rights, in this process (owner: the main dialog, which a started setup hides; no notes) or in
// an elevated copy (no owner; the install notes in renderers the renderer libraries it copies, and
// the renderer choice probes their disc files).
void installRoad(HWND owner, DiscGl::Notes* renderers);
void playGame(HWND dialog);
void viewReadme(HWND dialog);
void calibrateJoystick(HWND dialog);
void openGLSetup(HWND dialog);
void offerDirectXSetup(HWND owner);

// Enables the shutdown privilege of this process, which a restart request needs on Windows NT.
bool enableShutdownPrivilege();
// Asks Windows to restart (shutdown privilege, then ExitWindowsEx); false when it refused.
bool restartWindows();

// What the buttons hand their work to. Tests put their own functions in and call
// resetServices afterwards.
struct Services {
    bool (*install)(DiscGl::Notes* renderers);
    void (*play)();
    bool (*autoSelectRenderer)(const DiscGl::Notes* fromDisc);
    void (*selectVideoCard)();
    int (*execute)(const char* path, const char* argumentText, HWND hideWindow, bool wait, int* exitCode);
    INT_PTR (*shellOpen)(HWND owner, const char* file); // ShellExecute "open"; > 32 is success
    bool (*restart)();
};
Services& services();
void resetServices();

} // namespace Launcher
