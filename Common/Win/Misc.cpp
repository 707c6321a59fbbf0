#include "Misc.h"

#include "MemTrack.h"
#include "MsgBox.h"
#include "StrTable.h"

#include <cstring>

namespace {

DiskFreeSpaceFunction g_diskFreeSpace = GetDiskFreeSpaceA;

using DirectoryQuery = UINT(WINAPI*)(LPSTR, UINT);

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
    bool wasVisible = hideWindow && IsWindowVisible(hideWindow);
    if (hideWindow)
        ShowWindow(hideWindow, SW_HIDE);
    int result = wait ? waitForExit(started.info.hProcess, exitCode) : 1;
    if (wasVisible)
        showAgain(hideWindow);
    return result;
}

bool directoryWithBackslash(DirectoryQuery query, char*& buffer, int& capacity, int extra)
{
    if (!buffer || capacity < 0)
        capacity = 0; // nothing usable to write into
    UINT length = query(buffer, static_cast<UINT>(capacity));
    if (length == 0)
        return false;
    if (length >= static_cast<UINT>(capacity) || static_cast<UINT>(capacity) < length + extra + 2) {
        capacity = static_cast<int>(length) + 1;
        MT_FREE(buffer);
        buffer = static_cast<char*>(MT_ALLOC(capacity + extra + 1));
        length = query(buffer, static_cast<UINT>(capacity));
        if (length == 0 || length >= static_cast<UINT>(capacity))
            return false;
    }
    if (buffer[length - 1] != '\\')
        strcat(buffer, "\\");
    return true;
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
    char* workingDirectory = copyPrefix(path, lastBackslash - path + 1);
    char* commandLine = commandLineFor(path, argumentText);
    int result = startProgram(path, commandLine, workingDirectory, hideWindow, wait, exitCode);
    MT_FREE(commandLine);
    MT_FREE(workingDirectory);
    return result;
}

bool getWindowsDir(char*& buffer, int& capacity, int extra)
{
    return directoryWithBackslash(GetWindowsDirectoryA, buffer, capacity, extra);
}

bool getSystemDir(char*& buffer, int& capacity, int extra)
{
    return directoryWithBackslash(GetSystemDirectoryA, buffer, capacity, extra);
}

// Room is kept for the backslash after the sub-directory as well, so the caller's `extra`
// characters still fit.
bool getWindowsSubDir(char*& buffer, int& capacity, int extra)
{
    if (buffer)
        buffer[0] = '\0';
    const char* subDirectory = getText(Str::startMenuProgramsFolder);
    if (!getWindowsDir(buffer, capacity, extra + static_cast<int>(strlen(subDirectory)) + 1))
        return false;
    strcat(buffer, subDirectory);
    if (buffer[strlen(buffer) - 1] != '\\')
        strcat(buffer, "\\");
    return true;
}

bool getFreeSpace(const char* path, uint64_t& freeBytes)
{
    if (!path || !path[0])
        return false;
    const char root[] = {path[0], ':', '\\', '\0'};
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    if (!g_diskFreeSpace(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return false;
    freeBytes = static_cast<uint64_t>(freeClusters) * bytesPerSector * sectorsPerCluster;
    return true;
}

bool fitsIn(uint64_t need, uint64_t freeBytes)
{
    return need < freeBytes;
}

void setDiskFreeSpaceFunction(DiskFreeSpaceFunction function)
{
    g_diskFreeSpace = function ? function : GetDiskFreeSpaceA;
}
