#include "SelfCopy.h"

#include "Handles.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kNameAttempts = 100;

bool ownPath(char* path, DWORD capacity)
{
    DWORD length = GetModuleFileNameA(nullptr, path, capacity);
    return length > 0 && length < capacity;
}

bool tempFolder(char* path, DWORD capacity)
{
    DWORD length = GetTempPathA(capacity, path);
    return length > 0 && length < capacity;
}

bool liesIn(const char* path, const char* folder)
{
    size_t length = strlen(folder);
    return length > 0 && _strnicmp(path, folder, length) == 0;
}

// A copy of this program under a name of its own in the temp folder.
bool copyIntoTemp(const char* temp, char* copy, size_t capacity)
{
    char self[MAX_PATH];
    if (!ownPath(self, sizeof self))
        return false;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        int length = snprintf(copy, capacity, "%suninstal-%lx-%d.exe", temp, GetCurrentProcessId(), attempt);
        if (length < 0 || static_cast<size_t>(length) >= capacity)
            return false;
        if (CopyFileA(self, copy, TRUE))
            return true;
    }
    return false;
}

} // namespace

namespace SelfCopy {

bool runsFrom(const char* folder)
{
    char self[MAX_PATH];
    return ownPath(self, sizeof self) && liesIn(self, folder);
}

bool handOver(const char* folder)
{
    char temp[MAX_PATH];
    char copy[MAX_PATH];
    if (!tempFolder(temp, sizeof temp) || !copyIntoTemp(temp, copy, sizeof copy))
        return false;
    // The folder without its trailing backslash, which would escape the closing quote.
    char commandLine[3 * MAX_PATH];
    int folderLength = static_cast<int>(strlen(folder)) - 1;
    int length = snprintf(commandLine, sizeof commandLine, "\"%s\" \"%.*s\"", copy, folderLength, folder);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (length < 0 || static_cast<size_t>(length) >= sizeof commandLine ||
        !CreateProcessA(copy, commandLine, nullptr, nullptr, FALSE, 0, nullptr, temp, &startup, &process)) {
        DeleteFileA(copy);
        return false;
    }
    KernelHandle thread(process.hThread);
    KernelHandle started(process.hProcess);
    return true;
}

void deleteLaterWhenInTemp()
{
    char self[MAX_PATH];
    char temp[MAX_PATH];
    if (ownPath(self, sizeof self) && tempFolder(temp, sizeof temp) && liesIn(self, temp))
        MoveFileExA(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

} // namespace SelfCopy
