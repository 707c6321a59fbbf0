// Test helper: writes its command line and current directory next to itself, then exits with
// the number found as the last word of its command line (0 when there is none).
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
    if (FILE* log = fopen(self, "wb")) {
        fprintf(log, "%s\n%s\n", commandLine, directory);
        fclose(log);
    }
    const char* lastBlank = strrchr(commandLine, ' ');
    return lastBlank ? atoi(lastBlank + 1) : 0;
}
