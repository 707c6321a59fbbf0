// The player's part in the tests that read our output with other programs
// (tests/clients/test_real_clients.py): installs the game through Launcher.exe from the disc, and
// removes it again, answering each window as a player would. Every step that does not go as
// expected is printed; the exit code is then 1.
//   client_player install DISC_ROOT GAME_FOLDER   the full installation into GAME_FOLDER
//   client_player uninstall GAME_FOLDER           Uninstall in the installed launcher
//   client_player remove GAME_FOLDER              Wine's list of installed programs removes it
// Folders end with a backslash. Run it from the build folder, whose install.iff has the captions.
#include "Core/MemTrack.h"
#include "Engine/Translate.h"
#include "UiDriver.h"
#include "resource.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr const char* kGameKey = "Software\\Brightmoor\\Talvorn Ashkeld OEM";
constexpr const char* kInstalledTo = "Installed To:";
constexpr const char* kEntryName = "Talvorn Ashkeld OEM";
constexpr DWORD kStepTimeoutMs = 30000;
constexpr int kMessageTextId = 0xFFFF; // the text of a message box

int g_failures = 0;

void fail(const std::string& what)
{
    printf("client_player: %s\n", what.c_str());
    ++g_failures;
}

bool waitUntil(const std::function<bool()>& done, DWORD timeoutMs = kStepTimeoutMs)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20))
        if (done())
            return true;
    return done();
}

// A visible, enabled dialog of any process with this caption (a message box when asked, which the
// progress dialog under the same caption is not); null after the time is up.
HWND waitForWindow(const std::string& caption, bool messageBox = false)
{
    HWND found = nullptr;
    waitUntil([&] {
        for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", caption.c_str()); window;
             window = FindWindowExA(nullptr, window, "#32770", caption.c_str()))
            if (IsWindowVisible(window) && IsWindowEnabled(window) &&
                (!messageBox || GetDlgItem(window, kMessageTextId)))
                return (found = window) != nullptr;
        return false;
    });
    if (!found)
        fail("no window \"" + caption + "\"");
    return found;
}

// Presses a button of the message box with this caption when it shows this text; closes it
// otherwise.
bool answerBox(const std::string& caption, const std::string& text, int button)
{
    HWND box = waitForWindow(caption, true);
    if (!box)
        return false;
    std::string shown = ui::boxText(box);
    if (shown == text) {
        ui::press(box, button);
        return waitUntil([box] { return !IsWindowVisible(box); }); // gone before the next one
    }
    fail("\"" + caption + "\" says \"" + shown + "\", expected \"" + text + "\"");
    ui::closeWindow(box);
    return false;
}

// The record of an earlier visit: the options dialog proposes its folder.
bool proposeFolder(const std::string& folder)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG written = RegSetValueExA(key, kInstalledTo, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                  static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

bool start(std::string commandLine, const std::string& directory, PROCESS_INFORMATION& process)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                       &startup, &process))
        return true;
    fail("cannot start " + commandLine + " (error " + std::to_string(GetLastError()) + ")");
    return false;
}

// Waits for a started program and checks its exit code.
void finish(PROCESS_INFORMATION& process, const char* name, DWORD expectedExitCode)
{
    DWORD exitCode = STILL_ACTIVE;
    if (WaitForSingleObject(process.hProcess, kStepTimeoutMs) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (exitCode != expectedExitCode)
        fail(std::string(name) + " ended with exit code " + std::to_string(exitCode));
}

// Install in the main dialog, Install in the options dialog with the proposed folder (and the
// desktop icon it offers), Yes to creating the folder; Quit once the main dialog offers Play.
void installFromDisc(const std::string& discRoot, const std::string& folder)
{
    if (!proposeFolder(folder))
        return fail("cannot write the game record");
    PROCESS_INFORMATION launcher = {};
    if (!start("\"" + discRoot + "Launcher.exe\"", discRoot, launcher))
        return;
    if (HWND main = waitForWindow(getText(Str::mainCaption)))
        ui::press(main, IDC_INSTALL_PLAY);
    if (HWND options = waitForWindow(getText(Str::optionsCaption))) {
        if (ui::itemText(options, IDC_OPT_DIRECTORY) != folder)
            fail("the options dialog proposes " + ui::itemText(options, IDC_OPT_DIRECTORY));
        ui::press(options, IDC_OPT_INSTALL);
    }
    answerBox(getText(Str::createDirectoryCaption), folder, IDYES);
    HWND main = nullptr;
    bool installed = waitUntil([&] {
        main = FindWindowA("#32770", getText(Str::mainCaption));
        return main && IsWindowVisible(main) && IsWindowEnabled(main) &&
               ui::itemText(main, IDC_INSTALL_PLAY) == getText(Str::mainPlayLabel);
    });
    if (!installed)
        fail("the main dialog never offered Play");
    else
        ui::press(main, IDCANCEL);
    finish(launcher, "Launcher.exe", 0);
}

// The uninstaller asks, removes and reports, and the game folder goes.
void answerUninstaller(const std::string& folder)
{
    std::string question = std::string(getText(Str::uninstallConfirmFirstLine)) + "\r\n\r\n" + folder +
                           "\r\n\r\n" + getText(Str::uninstallConfirmLastLine);
    if (!answerBox(getText(Str::uninstallCaption), question, IDYES) ||
        !answerBox(getText(Str::uninstallCaption), getText(Str::uninstallDoneText), IDOK))
        return;
    std::string withoutSlash = folder.substr(0, folder.size() - 1);
    if (!waitUntil([&] { return GetFileAttributesA(withoutSlash.c_str()) == INVALID_FILE_ATTRIBUTES; }))
        fail("the game folder is still there");
}

// The launcher that the Start-menu shortcut starts hands over to the uninstaller (exit code 1).
void uninstallThroughTheLauncher(const std::string& folder)
{
    PROCESS_INFORMATION launcher = {};
    if (!start("\"" + folder + "Launcher.exe\"", folder, launcher))
        return;
    if (HWND main = waitForWindow(getText(Str::mainCaption)))
        ui::press(main, IDC_UNINSTALL);
    finish(launcher, "Launcher.exe", 1);
    answerUninstaller(folder);
}

// Wine's list of installed programs starts the entry's command from the caller's folder.
void removeThroughTheList(const std::string& folder)
{
    PROCESS_INFORMATION list = {};
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof windows);
    if (!start(std::string("uninstaller.exe --remove \"") + kEntryName + "\"", windows, list))
        return;
    answerUninstaller(folder);
    finish(list, "uninstaller.exe", 0);
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    bool installing = argc == 4 && mode == "install";
    if (!installing && !(argc == 3 && (mode == "uninstall" || mode == "remove"))) {
        printf("usage: client_player install DISC_ROOT GAME_FOLDER | uninstall GAME_FOLDER | remove "
               "GAME_FOLDER\n");
        return 2;
    }
    MemTrack::enable();
    if (!loadStrings()) {
        printf("client_player: install.iff not found\n");
        return 2;
    }
    if (installing)
        installFromDisc(argv[2], argv[3]);
    else if (mode == "uninstall")
        uninstallThroughTheLauncher(argv[2]);
    else
        removeThroughTheList(argv[2]);
    freeStrings();
    printf("client_player: %s %s\n", mode.c_str(), g_failures ? "FAILED" : "done");
    return g_failures ? 1 : 0;
}
