/*
 * Decides whether this process has administrator rights and, for an action that needs them, starts
 * a copy of the launcher through the shell's runas verb and waits for it with the owner window
 * disabled. The answer comes from the process token unless g_forcedAnswer, set by the test setter
 * or the test variable, is 0 or above. Every shell start goes through g_shellExecute, which tests
 * may replace. runsThisProgram tells whether a process id names a live process running this same
 * program file.
 */
#include "Elevate.h"

#include "Core/StrTable.h"
#include "Win/AppInst.h"
#include "Win/Handles.h"
#include "Win/LateCalls.h"
#include "Win/MsgBox.h"
#include "Win/ProcImage.h"
#include "Win/UiThread.h"

namespace {

constexpr const char* kTestVariable = "ASHKELD_TEST_NOT_ELEVATED";
constexpr DWORD kQueryLimitedInformation = 0x1000; // PROCESS_QUERY_LIMITED_INFORMATION, Vista on

// Negative asks the token on each call; 0 means not elevated, any other value elevated.
int g_forcedAnswer = -1;
Elevation::ShellExecuteFunction g_shellExecute = LateCalls::shellExecuteEx;

// Windows XP knows no elevation class and fails the query: there every process of an
// administrator has the rights it needs.
bool tokenSaysElevated()
{
    TokenHandle token(TOKEN_QUERY);
    if (!token.get())
        return true;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size))
        return true;
    return elevation.TokenIsElevated != 0;
}

void waitWithOwnerDisabled(HWND owner, HANDLE process)
{
    // Only a window that was enabled is disabled and re-enabled, so one already disabled stays so;
    // a null process skips the wait.
    bool wasEnabled = owner && IsWindowEnabled(owner);
    if (wasEnabled)
        EnableWindow(owner, FALSE);
    if (process)
        UiThread::waitFor(process);
    if (wasEnabled) {
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
    }
}

HANDLE openForQuery(DWORD processId)
{
    // The limited query right is tried first; where it is refused, the query and memory-read
    // rights are asked instead.
    HANDLE process = OpenProcess(kQueryLimitedInformation | SYNCHRONIZE, FALSE, processId);
    return process ? process
                   : OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, processId);
}

} // namespace

namespace Elevation {

bool tokenElevated()
{
    return g_forcedAnswer >= 0 ? g_forcedAnswer != 0 : tokenSaysElevated();
}

void forceTokenElevated(int answer)
{
    g_forcedAnswer = answer;
}

void applyTestVariable()
{
    char value[8];
    DWORD length = GetEnvironmentVariableA(kTestVariable, value, sizeof value);
    // Any non-empty value forces the answer, even one too long for the buffer, since the length
    // returned is then the size needed.
    if (length > 0)
        g_forcedAnswer = 0;
}

void sayDeclined()
{
    messageBox(getText(Str::rightsDeclinedText), getText(Str::rightsDeclinedCaption),
               MB_OK | MB_ICONEXCLAMATION);
}

Outcome runElevatedCopy(HWND owner, const char* arguments)
{
    char self[MAX_PATH];
    if (!ownPath(self, sizeof self)) {
        messageTextArgs("(LAUN (4)) Elevation Error:", MB_OK | MB_ICONEXCLAMATION, "%s", "GetModuleFileName");
        return Outcome::failed;
    }
    // The copy starts in the system folder, not in whatever folder this launcher was started from.
    char directory[MAX_PATH];
    UINT directoryLength = GetSystemDirectoryA(directory, sizeof directory);
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS hands back the process handle to wait on; NOASYNC lets the start finish
    // before the call returns.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = owner;
    info.lpVerb = "runas";
    info.lpFile = self;
    info.lpParameters = arguments;
    info.lpDirectory = directoryLength > 0 && directoryLength < sizeof directory ? directory : nullptr;
    info.nShow = SW_SHOWNORMAL;
    if (!g_shellExecute(&info)) {
        DWORD error = GetLastError();
        // Only a refused rights prompt becomes declined, and it shows no message here.
        if (error == ERROR_CANCELLED)
            return Outcome::declined;
        messageTextArgs("(LAUN (4)) Elevation Error:", MB_OK | MB_ICONEXCLAMATION, "%s, %lu", self, error);
        return Outcome::failed;
    }
    KernelHandle process(info.hProcess);
    waitWithOwnerDisabled(owner, process.get());
    return Outcome::ended;
}

bool startThroughShell(const char* path, const char* directory)
{
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = path;
    info.lpDirectory = directory;
    info.nShow = SW_SHOWNORMAL;
    return g_shellExecute(&info) != FALSE;
}

bool runsThisProgram(DWORD processId)
{
    KernelHandle process(openForQuery(processId));
    // A process that cannot be opened or has already ended does not count.
    if (!process.valid() || WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT)
        return false;
    char self[MAX_PATH];
    char image[MAX_PATH];
    return ownPath(self, sizeof self) && ProcImage::imagePath(process.get(), image, sizeof image) &&
           ProcImage::sameFile(self, image);
}

void setShellExecuteFunction(ShellExecuteFunction function)
{
    g_shellExecute = function ? function : LateCalls::shellExecuteEx;
}

} // namespace Elevation
