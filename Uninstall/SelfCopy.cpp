#include "SelfCopy.h"

#include "Core/GameFiles.h"
#include "Core/MemTrack.h"
#include "Outcome.h"
#include "Win/AdminAcl.h"
#include "Win/AppInst.h"
#include "Win/DllSearch.h"
#include "Win/Handles.h"
#include "Win/ProcImage.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFolderAttempts = 100;
constexpr const char* kFolderPrefix = "ashkeld-uninstall-";
constexpr DWORD kChunkSize = 64 * 1024;
constexpr DWORD kEndWaitMs = 5000; // for a refused copy to end before its file is deleted

using GenRandomFunction = BOOLEAN(WINAPI*)(PVOID, ULONG);

SelfCopy::CreateProcessFunction g_createProcess = CreateProcessA;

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
// temp folder beforehand lies beside the copy, and that only administrators may change, though the
// temp folder is the user's own. Ends with a backslash.
bool makeCopyFolder(const char* temp, char* folder, size_t capacity)
{
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        uint64_t name = randomNumber();
        int length = snprintf(folder, capacity, "%s%s%08lx%08lx", temp, kFolderPrefix,
                              static_cast<unsigned long>(name >> 32), static_cast<unsigned long>(name));
        if (length < 0 || static_cast<size_t>(length) + 1 >= capacity)
            return false;
        if (AdminAcl::createFolder(folder)) {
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

bool copyContents(HANDLE from, HANDLE to)
{
    TrackedText chunk(MT_TEXT(kChunkSize));
    for (;;) {
        DWORD got = 0;
        DWORD written = 0;
        if (!ReadFile(from, chunk.get(), kChunkSize, &got, nullptr))
            return false;
        if (got == 0)
            return true;
        if (!WriteFile(to, chunk.get(), got, &written, nullptr) || written != got)
            return false;
    }
}

// The same file as held, opened again by path for reading, sharing with others what share says.
HANDLE reopen(const char* path, DWORD share, HANDLE held)
{
    KernelHandle file(CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid() || !ProcImage::sameFile(file.get(), held))
        return INVALID_HANDLE_VALUE;
    return file.detach();
}

// Writes this program into copy, a new file, and hands back a handle that reads it and lets
// nobody else write or delete it. The system starts no program from a file open for writing, so
// the writing handle cannot be the one held: a second handle, which lets the writer go on,
// denies deleting the file until a third one, opened once the writer has gone, denies writing
// too; that last open fails while anybody else has the file open for writing.
HANDLE writeHeldCopy(const char* self, const char* copy)
{
    KernelHandle source(CreateFileA(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    KernelHandle writer(CreateFileA(copy, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!source.valid() || !writer.valid() || !copyContents(source.get(), writer.get()))
        return INVALID_HANDLE_VALUE;
    KernelHandle bridge(reopen(copy, FILE_SHARE_READ | FILE_SHARE_WRITE, writer.get()));
    if (!bridge.valid())
        return INVALID_HANDLE_VALUE;
    writer.reset();
    return reopen(copy, FILE_SHARE_READ, bridge.get());
}

// Started suspended, and let run only once it is known to run the held file itself: a file
// swapped in under the copy's name meanwhile is never run.
bool startCopy(const char* copy, const char* folder, const char* option, const char* directory, HANDLE held)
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
        !g_createProcess(copy, commandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, directory,
                         &startup, &process))
        return false;
    KernelHandle thread(process.hThread);
    KernelHandle started(process.hProcess);
    if (ProcImage::runsFile(started.get(), held) && ResumeThread(thread.get()) != static_cast<DWORD>(-1))
        return true;
    TerminateProcess(started.get(), Uninstall::kFailed);
    WaitForSingleObject(started.get(), kEndWaitMs);
    return false;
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
    int length = snprintf(copy, sizeof copy, "%s%s", copyFolder, GameFiles::kUninstaller);
    if (length > 0 && static_cast<size_t>(length) < sizeof copy) {
        KernelHandle held(writeHeldCopy(self, copy));
        if (held.valid() && startCopy(copy, folder, option, temp, held.get()))
            return true;
        held.reset();
        DeleteFileA(copy);
    }
    RemoveDirectoryA(copyFolder);
    return false;
}

void setCreateProcessFunction(CreateProcessFunction function)
{
    g_createProcess = function ? function : CreateProcessA;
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
