// Shared by the stand-ins for the programs the launcher starts (the game, the DirectX and OpenGL
// setups, the uninstaller). Each shows a message box saying what the real program would do.
//
// Two environment variables make them usable from tests, which the started programs inherit:
//   ASHKELD_STANDIN_LOG   a file to which the stand-in appends what it was started with:
//                         "program=", "commandLine=", "directory=" and "launcherMutex=" (1 when
//                         the launcher's suite mutex existed at start) lines, then "end".
//   ASHKELD_STANDIN_EXIT  show no window and end at once with this exit code.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace standin {

constexpr const char* kLauncherMutexName = "KT: Ashkeld Launcher/Installer Mutex";

inline std::string environment(const char* name)
{
    char value[1024];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

inline bool launcherMutexExists()
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kLauncherMutexName);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

inline std::string currentDirectory()
{
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof directory, directory);
    return directory;
}

inline void logStart(const char* program)
{
    std::string logPath = environment("ASHKELD_STANDIN_LOG");
    if (logPath.empty())
        return;
    FILE* log = fopen(logPath.c_str(), "ab");
    if (!log)
        return;
    fprintf(log, "program=%s\ncommandLine=%s\ndirectory=%s\nlauncherMutex=%d\nend\n", program,
            GetCommandLineA(), currentDirectory().c_str(), launcherMutexExists() ? 1 : 0);
    fclose(log);
}

// The exit code chosen by a test, or -1 when the stand-in is to show its window.
inline int chosenExitCode()
{
    std::string code = environment("ASHKELD_STANDIN_EXIT");
    return code.empty() ? -1 : atoi(code.c_str());
}

} // namespace standin
