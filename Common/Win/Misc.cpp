/*
 * Starts another program from its full path, with its own folder as the working directory,
 * optionally hiding a window while it runs and waiting for its exit code. execute builds the
 * working directory and command line, startProgram runs CreateProcessA and reports a failure in a
 * message box, and StartedProcess closes the process and thread handles however the start ends.
 * Returns 0 for a path without a backslash, -1 when the program cannot start or its exit code is
 * unknown, and 1 otherwise.
 */
#include "Win/Misc.h"

#include "Core/MemTrack.h"
#include "Win/MsgBox.h"

#include <cstring>

namespace {

// Process and thread handles of a started program, closed when the start leaves its scope.
struct StartedProcess {
    StartedProcess() = default;
    ~StartedProcess()
    {
        if (info.hThread)
            CloseHandle(info.hThread);
        if (info.hProcess)
            CloseHandle(info.hProcess);
    }
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    PROCESS_INFORMATION info = {};
};

char* copyPrefix(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(MT_ALLOC(length + 1));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* commandLineFor(const char* path, const char* argumentText)
{
    if (!argumentText)
        return nullptr;
    // Path, one space, arguments and the terminator: C:\Game\run.exe with -x gives C:\Game\run.exe
    // -x.
    auto* line = static_cast<char*>(MT_ALLOC(strlen(path) + 1 + strlen(argumentText) + 1));
    strcpy(line, path);
    strcat(line, " ");
    strcat(line, argumentText);
    return line;
}

// Waits for the program and reads its exit code: 1 when the code is known, -1 otherwise.
int waitForExit(HANDLE process, int* exitCode)
{
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    // A program that exits with the value STILL_ACTIVE cannot be told from one still running, so
    // its code counts as unknown.
    if (!GetExitCodeProcess(process, &code) || code == STILL_ACTIVE)
        return -1;
    if (exitCode)
        *exitCode = static_cast<int>(code);
    return 1;
}

void showAgain(HWND window)
{
    ShowWindow(window, SW_SHOW);
    InvalidateRect(window, nullptr, TRUE);
    SetFocus(window);
}

int startProgram(const char* path, char* commandLine, const char* workingDirectory, HWND hideWindow,
                 bool wait, int* exitCode)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    StartedProcess started;
    if (!CreateProcessA(path, commandLine, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        workingDirectory, &startup, &started.info)) {
        DWORD error = GetLastError();
        messageTextArgs("(MISC (2)) Cannot execute file:", MB_OK, "%s, %d", path, static_cast<int>(error));
        return -1;
    }
    // Visibility is read before hiding, so a window hidden already stays hidden afterwards.
    bool wasVisible = hideWindow && IsWindowVisible(hideWindow);
    if (hideWindow)
        ShowWindow(hideWindow, SW_HIDE);
    int result = wait ? waitForExit(started.info.hProcess, exitCode) : 1;
    if (wasVisible)
        showAgain(hideWindow);
    return result;
}

} // namespace

int execute(const char* path, const char* argumentText, HWND hideWindow, bool wait, int* exitCode)
{
    if (exitCode)
        *exitCode = 0;
    const char* lastBackslash = strrchr(path, '\\');
    if (!lastBackslash) {
        messageTextArgs("(MISC (1)) Execution Error:", MB_OK, "execute: !valid path in .exe: '%s'", path);
        return 0;
    }
    // The prefix keeps the last backslash: C:\Game\run.exe gives C:\Game\.
    char* workingDirectory = copyPrefix(path, lastBackslash - path + 1);
    char* commandLine = commandLineFor(path, argumentText);
    int result = startProgram(path, commandLine, workingDirectory, hideWindow, wait, exitCode);
    MT_FREE(commandLine);
    MT_FREE(workingDirectory);
    return result;
}
