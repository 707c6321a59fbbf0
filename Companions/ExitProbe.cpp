// Test helper: writes its command line, its current directory and whether the window titled
// "exitprobe host" is visible ("visible", "hidden" or "none") next to itself, then exits with the
// number found as the last word of its command line (0 when there is none).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    char* slash = strrchr(self, '\\');
    strcpy(slash ? slash + 1 : self, "exitprobe.log");
    char directory[MAX_PATH];
    GetCurrentDirectoryA(sizeof directory, directory);
    const char* commandLine = GetCommandLineA();
    HWND host = FindWindowA(nullptr, "exitprobe host");
    const char* hostState = !host ? "none" : IsWindowVisible(host) ? "visible" : "hidden";
    if (FILE* log = fopen(self, "wb")) {
        fprintf(log, "%s\n%s\n%s\n", commandLine, directory, hostState);
        fclose(log);
    }
    const char* lastBlank = strrchr(commandLine, ' ');
    return lastBlank ? atoi(lastBlank + 1) : 0;
}
