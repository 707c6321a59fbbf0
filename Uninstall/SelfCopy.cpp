#include "SelfCopy.h"

#include "AppInst.h"
#include "DllSearch.h"
#include "Handles.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFolderAttempts = 100;
constexpr const char* kFolderPrefix = "ashkeld-uninstall-";
constexpr const char* kCopyName = "uninstal.exe";

using GenRandomFunction = BOOLEAN(WINAPI*)(PVOID, ULONG);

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

uint64_t mixed(uint64_t value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// From the system's random source; where it is missing, the time and the process id mixed.
uint64_t randomNumber()
{
    uint64_t value = 0;
    auto generate = systemEntry<GenRandomFunction>("advapi32.dll", "SystemFunction036");
    if (generate && generate(&value, sizeof value))
        return value;
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    return mixed(static_cast<uint64_t>(counter.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 32) ^
                 GetTickCount());
}

// A folder made now under a name nobody could foresee, so nothing a normal user put into the
// temp folder beforehand lies beside the copy. Ends with a backslash.
bool makeCopyFolder(const char* temp, char* folder, size_t capacity)
{
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        uint64_t name = randomNumber();
        int length = snprintf(folder, capacity, "%s%s%08lx%08lx", temp, kFolderPrefix,
                              static_cast<unsigned long>(name >> 32), static_cast<unsigned long>(name));
        if (length < 0 || static_cast<size_t>(length) + 1 >= capacity)
            return false;
        if (CreateDirectoryA(folder, nullptr)) {
            strcat(folder, "\\");
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

// The folder part of path, without its last backslash, into folder.
void parentFolder(const char* path, char* folder)
{
    strcpy(folder, path);
    char* slash = strrchr(folder, '\\');
    if (slash)
        *slash = '\0';
}

// A folder of temp that the hand-over made for its copy.
bool isCopyFolder(const char* folder, const char* temp)
{
    const char* name = folder + strlen(temp);
    return liesIn(folder, temp) && _strnicmp(name, kFolderPrefix, strlen(kFolderPrefix)) == 0 &&
           !strchr(name, '\\');
}

bool startCopy(const char* copy, const char* folder, const char* option, const char* directory)
{
    // The folder without its trailing backslash, which would escape the closing quote.
    char commandLine[3 * MAX_PATH];
    int folderLength = static_cast<int>(strlen(folder)) - 1;
    int length = snprintf(commandLine, sizeof commandLine, "\"%s\" %s%s\"%.*s\"", copy, option,
                          *option ? " " : "", folderLength, folder);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (length < 0 || static_cast<size_t>(length) >= sizeof commandLine ||
        !CreateProcessA(copy, commandLine, nullptr, nullptr, FALSE, 0, nullptr, directory, &startup,
                        &process))
        return false;
    KernelHandle thread(process.hThread);
    KernelHandle started(process.hProcess);
    return true;
}

} // namespace

namespace SelfCopy {

bool runsFrom(const char* folder)
{
    char self[MAX_PATH];
    return ownPath(self, sizeof self) && liesIn(self, folder);
}

bool handOver(const char* folder, const char* option)
{
    char self[MAX_PATH];
    char temp[MAX_PATH];
    char copyFolder[MAX_PATH];
    char copy[MAX_PATH];
    if (!ownPath(self, sizeof self) || !tempFolder(temp, sizeof temp) ||
        !makeCopyFolder(temp, copyFolder, sizeof copyFolder))
        return false;
    int length = snprintf(copy, sizeof copy, "%s%s", copyFolder, kCopyName);
    bool copied = length > 0 && static_cast<size_t>(length) < sizeof copy && CopyFileA(self, copy, TRUE);
    if (copied && startCopy(copy, folder, option, temp))
        return true;
    if (copied)
        DeleteFileA(copy);
    RemoveDirectoryA(copyFolder);
    return false;
}

void deleteLaterWhenInTemp()
{
    char self[MAX_PATH];
    char temp[MAX_PATH];
    if (!ownPath(self, sizeof self) || !tempFolder(temp, sizeof temp) || !liesIn(self, temp))
        return;
    MoveFileExA(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    char folder[MAX_PATH];
    parentFolder(self, folder);
    if (isCopyFolder(folder, temp)) // after the copy, once it is empty
        MoveFileExA(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

} // namespace SelfCopy
