#include "Launcher.h"

#include "Action.h"
#include "AppInst.h"
#include "Elevate.h"
#include "FileIo.h"
#include "Game.h"
#include "Handles.h"
#include "HwndStck.h"
#include "MemTrack.h"
#include "Misc.h"
#include "MsgBox.h"
#include "Picture.h"
#include "RegGame.h"
#include "StrTable.h"
#include "Video.h"
#include "resource.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>

namespace {

// Strings of the main dialog.
enum : int {
    kInstallLabel = 51,
    kPlayLabel = 52,
    kDirectXCaption = 54,
    kInsertDiscText = 55,
    kGameMissingText = 56,
    kGameMissingCaption = 57,
    kNoRendererCaption = 58,
    kNoRendererFirstLine = 59,
    kNoRendererSecondLine = 60,
    kDirectXMissingText = 61,
    kDialogCaption = 70,
    kInitialInstallLabel = 71,
    kUninstallLabel = 72,
    kReadmeLabel = 73,
    kJoystickLabel = 74,
    kOpenGLLabel = 75,
    kVideoCardLabel = 77,
    kQuitLabel = 78,
    kOpenGLFailedText = 129,
    kOpenGLFailedCaption = 130,
    kReadmeCaption = 136,
};

constexpr const char* kReadmeName = "readme.txt";
constexpr const char* kDirectXSetupName = "Setup.exe";
constexpr const char* kDirectXSetupArguments = "DirectX v5.0 Setup";
constexpr const char* kOpenGLSetupName = "OGLsetup.exe";
constexpr const char* kControlPanelName = "Control.exe";
constexpr const char* kJoystickAppletName = "joy.cpl";
constexpr int kDirectoryBufferSize = 260;
constexpr int kDirectoryRoom = 12; // room for the file name appended to the directory
constexpr int kDirectXPathSize = 1024;
constexpr int kDirectXRestartExitCode = 1;
// Control 1009's rectangle in the dialog template, in dialog units. A bitmap static sizes itself
// to its bitmap's pixels when it is created; the launcher puts it back so the picture fills its
// place in every font and resolution.
constexpr RECT kPictureFrame = {6, 7, 6 + 144, 7 + 158};

struct Label {
    int control;
    int string;
};
const Label kLabels[] = {
    {IDC_INSTALL_PLAY, kInitialInstallLabel},
    {IDC_UNINSTALL, kUninstallLabel},
    {IDC_VIEW_README, kReadmeLabel},
    {IDC_CALIBRATE_JOYSTICK, kJoystickLabel},
    {IDC_OPENGL_SETUP, kOpenGLLabel},
    {IDC_SELECT_VIDEO_CARD, kVideoCardLabel},
    {IDCANCEL, kQuitLabel},
};

HWND g_dialog = nullptr;
bool g_uninstallRequested = false;
// The picture on the left: control 1009 painted from bitmap 104.
Picture::Control g_background;

INT_PTR shellOpen(HWND owner, const char* file)
{
    return reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "open", file, nullptr, nullptr, SW_SHOWNORMAL));
}

const Launcher::Services kDefaultServices = {
    Game::install, Game::play, autoSelectRenderer,       selectVideoCard,
    execute,       shellOpen,  Launcher::restartWindows,
};
Launcher::Services g_services = kDefaultServices;

void activate(HWND dialog, WPARAM wParam)
{
    if (LOWORD(wParam) != WA_ACTIVE)
        return;
    InvalidateRect(dialog, nullptr, FALSE);
    UpdateWindow(dialog);
}

void quit()
{
    HwndStack::pop();
    EndDialog(g_dialog, 0);
}

void installOrPlay()
{
    if (RegGame::record().installed)
        Launcher::playGame();
    else
        Launcher::installGame();
}

void command(int id)
{
    switch (id) {
    case IDCANCEL:
        quit();
        break;
    case IDC_INSTALL_PLAY:
        installOrPlay();
        break;
    case IDC_UNINSTALL:
        Launcher::requestUninstall();
        break;
    case IDC_SELECT_VIDEO_CARD:
        g_services.selectVideoCard();
        break;
    case IDC_CALIBRATE_JOYSTICK:
        Launcher::calibrateJoystick();
        break;
    case IDC_VIEW_README:
        Launcher::viewReadme();
        break;
    case IDC_OPENGL_SETUP:
        Launcher::openGLSetup();
        break;
    default:
        break;
    }
}

void setLabels()
{
    SetWindowTextA(g_dialog, getText(kDialogCaption));
    for (const Label& label : kLabels)
        SetDlgItemTextA(g_dialog, label.control, getText(label.string));
}

// The game counts as installed when the record says so and its program is there; a record
// whose program has gone is forgotten, with a notice.
bool checkInstallation()
{
    if (!RegGame::record().installed)
        return false;
    if (RegGame::gameExecutablePresent())
        return true;
    RegGame::deleteRecord();
    messageBox(getText(kGameMissingText), getText(kGameMissingCaption), MB_OK);
    return false;
}

void askForRestart()
{
    if (g_services.restart())
        return;
    messageTextArgs("(LAUN (3)) Restart Error:", MB_OK | MB_ICONEXCLAMATION,
                    "Launcher::offerDirectXSetup !ExitWindowsEx (%lu)", GetLastError());
}

} // namespace

namespace Launcher {

Services& services()
{
    return g_services;
}

void resetServices()
{
    g_services = kDefaultServices;
}

bool run()
{
    InitCommonControls();
    g_uninstallRequested = false;
    INT_PTR result = DialogBoxParamA(appInstance(), MAKEINTRESOURCEA(IDD_LAUNCHER), nullptr, dialogProc, 0);
    if (result == -1)
        fatalError("(LAUN (1)) %s!create DialogBox (%d)", "Launcher Error: ", -1);
    return g_uninstallRequested;
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_dialog = dialog;
        init();
        return FALSE;
    case WM_COMMAND:
        command(LOWORD(wParam));
        return FALSE;
    case WM_PAINT:
        Picture::paintDialog(dialog);
        return TRUE;
    case WM_ACTIVATE:
        activate(dialog, wParam);
        return TRUE;
    case WM_QUERYNEWPALETTE:
        Picture::onQueryNewPalette(dialog, &g_background, 1);
        return FALSE;
    case WM_PALETTECHANGED:
        Picture::onPaletteChanged(dialog, reinterpret_cast<HWND>(wParam), &g_background, 1);
        return TRUE;
    case WM_DESTROY:
        Picture::detach(g_background);
        return FALSE;
    default:
        return FALSE;
    }
}

void init()
{
    HwndStack::push(g_dialog);
    Picture::detach(g_background);
    loadBackground();
    setLabels();
    updateInstallState();
    centerWindow(g_dialog);
    ShowWindow(g_dialog, SW_SHOWNORMAL);
}

void loadBackground()
{
    if (!Picture::attach(g_background, GetDlgItem(g_dialog, IDC_BACKGROUND), appInstance(), IDB_BACKGROUND))
        fatalError("(LAUN (2)) Launcher::loadBackground !load bitmap %d", IDB_BACKGROUND);
    Picture::placeInFrame(g_dialog, IDC_BACKGROUND, kPictureFrame);
}

void updateInstallState()
{
    bool installed = checkInstallation();
    SetDlgItemTextA(g_dialog, IDC_INSTALL_PLAY, getText(installed ? kPlayLabel : kInstallLabel));
    HWND uninstall = GetDlgItem(g_dialog, IDC_UNINSTALL);
    if (!installed && GetFocus() == uninstall)
        SetFocus(GetDlgItem(g_dialog, IDC_INSTALL_PLAY));
    EnableWindow(uninstall, installed);
    EnableWindow(GetDlgItem(g_dialog, IDC_SELECT_VIDEO_CARD), installed);
}

void installGame()
{
    if (Elevation::tokenElevated())
        installRoad();
    else
        Action::askElevatedCopy(Action::Request(), g_dialog);
    updateInstallState();
}

void installRoad()
{
    if (g_services.install() && !g_services.autoSelectRenderer()) {
        messageTextArgs(getText(kNoRendererCaption), MB_OK | MB_ICONEXCLAMATION, "%s\r\n%s",
                        getText(kNoRendererFirstLine), getText(kNoRendererSecondLine));
        offerDirectXSetup();
    }
}

void playGame()
{
    g_services.play();
    updateInstallState();
}

void requestUninstall()
{
    g_uninstallRequested = true;
    SendMessageA(g_dialog, WM_COMMAND, IDCANCEL, 0);
}

void viewReadme()
{
    TrackedText path(MT_TEXT(RegGame::kSourcePathSize));
    if (RegGame::findSourceFile(kReadmeName, getText(kReadmeCaption), getText(kInsertDiscText), path.get()))
        g_services.shellOpen(g_dialog, path.get());
}

void calibrateJoystick()
{
    int windowsCapacity = kDirectoryBufferSize;
    TrackedText controlPanel(MT_TEXT(windowsCapacity));
    if (!getWindowsDir(controlPanel.ref(), windowsCapacity, kDirectoryRoom))
        return;
    strcat(controlPanel.get(), kControlPanelName);
    int systemCapacity = kDirectoryBufferSize;
    TrackedText applet(MT_TEXT(systemCapacity));
    if (!getSystemDir(applet.ref(), systemCapacity, kDirectoryRoom))
        return;
    strcat(applet.get(), kJoystickAppletName);
    g_services.execute(controlPanel.get(), applet.get(), g_dialog, false, nullptr);
}

void openGLSetup()
{
    if (g_services.shellOpen(g_dialog, kOpenGLSetupName) <= 32)
        messageBox(getText(kOpenGLFailedText), getText(kOpenGLFailedCaption), MB_OK | MB_ICONEXCLAMATION);
}

void offerDirectXSetup()
{
    int exitCode = 0;
    TrackedText path(MT_TEXT(kDirectXPathSize));
    if (RegGame::findSourceFile(kDirectXSetupName, getText(kDirectXCaption), getText(kInsertDiscText),
                                path.get()))
        g_services.execute(path.get(), kDirectXSetupArguments, g_dialog, true, &exitCode);
    else
        messageTextArgs(getText(kDirectXCaption), MB_OK, "%s", getText(kDirectXMissingText));
    if (exitCode == kDirectXRestartExitCode)
        askForRestart();
}

bool enableShutdownPrivilege()
{
    TokenHandle token(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY);
    TOKEN_PRIVILEGES privileges = {};
    if (!token.get() || !LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
        return false;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr))
        return false;
    return GetLastError() == ERROR_SUCCESS; // ERROR_NOT_ALL_ASSIGNED: the token lacks the privilege
}

bool restartWindows()
{
    return enableShutdownPrivilege() &&
           ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                         SHTDN_REASON_FLAG_PLANNED);
}

} // namespace Launcher
