/*
 * Runs the launcher's main dialog and carries out its buttons. run hands a MainDialog on its stack
 * to DialogBoxParam. WM_INITDIALOG stores its address with the window, pushes the window on
 * HwndStack, attaches the background picture, sets the translated labels and the install state,
 * and every later message reaches that state through mainDialogOf. Buttons pass their work to
 * g_services, a table of function pointers that tests can replace and resetServices restores.
 * Install goes through installRoad in this process with administrator rights or through an
 * elevated copy otherwise, then restores the launcher's language and refreshes the buttons;
 * Uninstall sets a flag that run returns once the dialog has closed.
 */
#include "Launcher.h"

#include "Action.h"
#include "Core/FileIo.h"
#include "Core/MemTrack.h"
#include "Core/StrTable.h"
#include "Elevate.h"
#include "Engine/RegGame.h"
#include "Game.h"
#include "Ui/DlgTexts.h"
#include "Ui/Picture.h"
#include "Video.h"
#include "Win/AppInst.h"
#include "Win/Handles.h"
#include "Win/HwndStck.h"
#include "Win/LateCalls.h"
#include "Win/Misc.h"
#include "Win/MsgBox.h"
#include "Win/SysDirs.h"
#include "resource.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>

namespace {

constexpr const char* kReadmeName = "readme.txt";
constexpr const char* kDirectXSetupName = "Setup.exe";
constexpr const char* kDirectXSetupArguments = "DirectX v5.0 Setup";
constexpr const char* kOpenGLSetupName = "OGLsetup.exe";
constexpr const char* kControlPanelName = "Control.exe";
constexpr const char* kJoystickAppletName = "joy.cpl";
constexpr int kDirectoryBufferSize = 260;
// 12 bytes fit Control.exe, 11 characters plus its terminator, after the directory; joy.cpl needs
// fewer.
constexpr int kDirectoryRoom = 12; // room for the file name appended to the directory
constexpr int kDirectXPathSize = 1024;
// A waited DirectX setup that exits with this code makes offerDirectXSetup ask Windows to restart.
constexpr int kDirectXRestartExitCode = 1;
// Control 1009's rectangle in the dialog template, in dialog units. A bitmap static sizes itself
// to its bitmap's pixels when it is created; the launcher puts it back so the picture fills its
// place in every font and resolution.
constexpr RECT kPictureFrame = {6, 7, 6 + 144, 7 + 158};

// Control ids paired with string ids for showDialogTexts; the Install/Play text set here is
// replaced by updateInstallState during the same WM_INITDIALOG.
const ControlText kLabels[] = {
    {IDC_INSTALL_PLAY, Str::mainInitialInstallLabel},
    {IDC_UNINSTALL, Str::mainUninstallLabel},
    {IDC_VIEW_README, Str::mainReadmeLabel},
    {IDC_CALIBRATE_JOYSTICK, Str::mainJoystickLabel},
    {IDC_OPENGL_SETUP, Str::mainOpenGLLabel},
    {IDC_SELECT_VIDEO_CARD, Str::mainVideoCardLabel},
    {IDCANCEL, Str::mainQuitLabel},
};

// The main dialog's state for as long as it runs, handed to it through DialogBoxParam and kept
// with its window.
struct MainDialog {
    HWND window = nullptr;
    bool uninstallRequested = false;
    Picture::Control background; // the picture on the left, painted from the cover artwork
};

// The state kept with the window; null before WM_INITDIALOG has handed it over.
MainDialog* mainDialogOf(HWND dialog)
{
    return reinterpret_cast<MainDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

INT_PTR shellOpen(HWND owner, const char* file)
{
    return reinterpret_cast<INT_PTR>(
        LateCalls::shellExecute(owner, "open", file, nullptr, nullptr, SW_SHOWNORMAL));
}

// Initialiser order must match the field order of Launcher::Services: install, play,
// autoSelectRenderer, selectVideoCard, execute, shellOpen, restart.
const Launcher::Services kDefaultServices = {
    Game::install, Game::play, autoSelectRenderer,       selectVideoCard,
    execute,       shellOpen,  Launcher::restartWindows,
};
Launcher::Services g_services = kDefaultServices;

void activate(HWND dialog, WPARAM wParam)
{
    // Only WA_ACTIVE forces an immediate full repaint; click activation and deactivation pass
    // through untouched.
    if (LOWORD(wParam) != WA_ACTIVE)
        return;
    InvalidateRect(dialog, nullptr, FALSE);
    UpdateWindow(dialog);
}

void quit(HWND dialog)
{
    // Pops the window that onInitDialog pushed, so HwndStack::top no longer names a dialog about
    // to end.
    HwndStack::pop();
    EndDialog(dialog, 0);
}

void installOrPlay(HWND dialog)
{
    if (RegGame::record().installed)
        Launcher::playGame(dialog);
    else
        Launcher::installGame(dialog);
}

void requestUninstall(MainDialog& main)
{
    main.uninstallRequested = true;
    // The flag is set before the dialog closes through the usual IDCANCEL path, and run returns it
    // after DialogBoxParam ends.
    SendMessageA(main.window, WM_COMMAND, IDCANCEL, 0);
}

void onCommand(MainDialog& main, int id)
{
    HWND dialog = main.window;
    switch (id) {
    case IDCANCEL:
        quit(dialog);
        break;
    case IDC_INSTALL_PLAY:
        installOrPlay(dialog);
        break;
    case IDC_UNINSTALL:
        requestUninstall(main);
        break;
    case IDC_SELECT_VIDEO_CARD:
        g_services.selectVideoCard();
        break;
    case IDC_CALIBRATE_JOYSTICK:
        Launcher::calibrateJoystick(dialog);
        break;
    case IDC_VIEW_README:
        Launcher::viewReadme(dialog);
        break;
    case IDC_OPENGL_SETUP:
        Launcher::openGLSetup(dialog);
        break;
    default:
        break;
    }
}

void setLabels(HWND dialog)
{
    showDialogTexts(dialog, Str::mainCaption, kLabels);
}

void loadBackground(MainDialog& main)
{
    if (!Picture::attach(main.background, GetDlgItem(main.window, IDC_BACKGROUND), appInstance(),
                         IDB_BACKGROUND))
        fatalError("(LAUN (2)) Launcher::loadBackground !load bitmap %d", IDB_BACKGROUND);
    // The bitmap has already resized the static to its pixels, so the control is put back into its
    // template rectangle.
    Picture::placeInFrame(main.window, IDC_BACKGROUND, kPictureFrame);
}

void onInitDialog(HWND dialog, MainDialog& main)
{
    // Stored first: until this point mainDialogOf returns null and dialogProc ignores every
    // message.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&main));
    main.window = dialog;
    HwndStack::push(dialog);
    loadBackground(main);
    setLabels(dialog);
    // This can delete a stale record and show a message box before the dialog is centred and
    // shown.
    Launcher::updateInstallState(dialog);
    centerWindow(dialog);
    ShowWindow(dialog, SW_SHOWNORMAL);
}

// The game counts as installed when the record says so and its program is there; a record
// whose program has gone is forgotten, with a notice.
bool checkInstallation()
{
    if (!RegGame::record().installed)
        return false;
    if (RegGame::gameExecutablePresent())
        return true;
    // Deleting the record makes the next check report "not installed" without looking for the
    // program again.
    RegGame::deleteRecord();
    messageBox(getText(Str::gameMissingText), getText(Str::gameMissingCaption), MB_OK);
    return false;
}

void askForRestart()
{
    // The restart goes through g_services, so tests can replace it; a refused restart is reported
    // with the Windows error code.
    if (g_services.restart())
        return;
    messageTextArgs("(LAUN (3)) Restart Error:", MB_OK | MB_ICONEXCLAMATION,
                    "Launcher::offerDirectXSetup !ExitWindowsEx (%lu)", GetLastError());
}

// After an install the launcher speaks the language the game was installed in, which the player
// may have chosen among the disc's in the install options; after an install that did not end
// with the game installed, the language it spoke before.
void speakAfterInstall(HWND dialog, uint16_t before)
{
    const GameRecord& record = RegGame::record();
    // For example, if the player switched from language A to B in the install options and the
    // install recorded B, the launcher stays in B and relabels. If the install failed or recorded
    // no language, it switches back to A. Labels are rewritten only when the loaded language
    // differs from the one held before.
    uint16_t language = record.installed && record.language ? record.language : before;
    if (language && language != loadedLanguage())
        switchLanguage(language);
    if (loadedLanguage() != before)
        setLabels(dialog);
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
    // Registers the common control classes before the dialog template's controls are created.
    InitCommonControls();
    MainDialog main;
    INT_PTR result = DialogBoxParamA(appInstance(), MAKEINTRESOURCEA(IDD_LAUNCHER), nullptr, dialogProc,
                                     reinterpret_cast<LPARAM>(&main));
    // -1 means the dialog could not be created at all.
    if (result == -1)
        fatalError("(LAUN (1)) %s!create DialogBox (%d)", "Launcher Error: ", -1);
    return main.uninstallRequested;
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        onInitDialog(dialog, *reinterpret_cast<MainDialog*>(lParam));
        // FALSE tells the dialog manager not to give focus to the first tab stop itself.
        return FALSE;
    }
    MainDialog* main = mainDialogOf(dialog);
    // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no state and get default
    // handling.
    if (!main)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        onCommand(*main, LOWORD(wParam));
        return FALSE;
    case WM_PAINT:
        Picture::paintDialog(dialog);
        // TRUE stops default dialog painting after the picture has painted.
        return TRUE;
    case WM_ACTIVATE:
        activate(dialog, wParam);
        return TRUE;
    case WM_QUERYNEWPALETTE:
        // The 1 is the number of picture controls in the array passed.
        Picture::onQueryNewPalette(dialog, &main->background, 1);
        return FALSE;
    case WM_PALETTECHANGED:
        Picture::onPaletteChanged(dialog, reinterpret_cast<HWND>(wParam), &main->background, 1);
        return TRUE;
    case WM_DESTROY:
        // Detached while the control still exists, before run's MainDialog leaves scope.
        Picture::detach(main->background);
        return FALSE;
    default:
        return FALSE;
    }
}

void updateInstallState(HWND dialog)
{
    bool installed = checkInstallation();
    SetDlgItemTextA(dialog, IDC_INSTALL_PLAY,
                    getText(installed ? Str::mainPlayLabel : Str::mainInstallLabel));
    HWND uninstall = GetDlgItem(dialog, IDC_UNINSTALL);
    // Focus is moved off Uninstall before it is disabled; otherwise the keyboard would be left on
    // a control that takes no input.
    if (!installed && GetFocus() == uninstall)
        SetFocus(GetDlgItem(dialog, IDC_INSTALL_PLAY));
    EnableWindow(uninstall, installed);
    EnableWindow(GetDlgItem(dialog, IDC_SELECT_VIDEO_CARD), installed);
}

void installGame(HWND dialog)
{
    // Kept so speakAfterInstall can tell whether the install changed the language.
    uint16_t before = loadedLanguage();
    if (Elevation::tokenElevated())
        installRoad(dialog, nullptr);
    else
        Action::askElevatedCopy(Action::Request(), dialog);
    // Both paths end here, reading whatever record the install left.
    speakAfterInstall(dialog, before);
    updateInstallState(dialog);
}

void installRoad(HWND owner, DiscGl::Notes* renderers)
{
    // The no-renderer warning and the DirectX offer follow only a successful install; a failed
    // install shows nothing here.
    if (g_services.install(renderers) && !g_services.autoSelectRenderer(renderers)) {
        messageTextArgs(getText(Str::noRendererCaption), MB_OK | MB_ICONEXCLAMATION, "%s\r\n%s",
                        getText(Str::noRendererFirstLine), getText(Str::noRendererSecondLine));
        offerDirectXSetup(owner);
    }
}

void playGame(HWND dialog)
{
    g_services.play();
    // Play can end with the game's program gone, which checkInstallation catches when the buttons
    // are refreshed.
    updateInstallState(dialog);
}

void viewReadme(HWND dialog)
{
    TrackedText path(MT_TEXT(RegGame::kSourcePathSize));
    // The readme is opened only if findSourceFile located it, possibly after asking for the disc.
    if (RegGame::findSourceFile(kReadmeName, getText(Str::readmeCaption), getText(Str::mainDiscPrompt),
                                path.get()))
        g_services.shellOpen(dialog, path.get());
}

void calibrateJoystick(HWND dialog)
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
    // Control Panel is started with joy.cpl as its argument and not waited for.
    g_services.execute(controlPanel.get(), applet.get(), dialog, false, nullptr);
}

void openGLSetup(HWND dialog)
{
    // ShellExecute results up to 32 are error codes. The setup is named without a directory, so
    // the shell resolves it.
    if (g_services.shellOpen(dialog, kOpenGLSetupName) <= 32)
        messageBox(getText(Str::openGLSetupFailedText), getText(Str::openGLSetupFailedCaption),
                   MB_OK | MB_ICONEXCLAMATION);
}

void offerDirectXSetup(HWND owner)
{
    // Starts at 0 so that a setup that was not found, or exited otherwise, never leads to a
    // restart.
    int exitCode = 0;
    TrackedText path(MT_TEXT(kDirectXPathSize));
    if (RegGame::findSourceFile(kDirectXSetupName, getText(Str::directXCaption), getText(Str::mainDiscPrompt),
                                path.get()))
        g_services.execute(path.get(), kDirectXSetupArguments, owner, true, &exitCode);
    else
        messageTextArgs(getText(Str::directXCaption), MB_OK, "%s", getText(Str::directXMissingText));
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
    // AdjustTokenPrivileges succeeds even when it assigned nothing, so only the last error tells
    // whether the privilege was enabled.
    return GetLastError() == ERROR_SUCCESS; // ERROR_NOT_ALL_ASSIGNED: the token lacks the privilege
}

bool restartWindows()
{
    // ExitWindowsEx is attempted only after the privilege was enabled; the reason flags mark a
    // planned restart for an application install.
    return enableShutdownPrivilege() &&
           ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                         SHTDN_REASON_FLAG_PLANNED);
}

} // namespace Launcher
