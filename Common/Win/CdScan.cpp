#include "CdScan.h"

#include "Handles.h"

namespace {

constexpr UINT kQuietErrors = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

CdScan::DriveTypeFunction g_driveType = GetDriveTypeA;

bool existsQuietly(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

namespace CdScan {

bool fileExists(const char* path)
{
    ErrorModeScope quiet(kQuietErrors);
    return existsQuietly(path);
}

char scanDrives(char* root, char* path)
{
    ErrorModeScope quiet(kQuietErrors);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        root[0] = letter;
        path[0] = letter;
        if (g_driveType(root) == DRIVE_CDROM && existsQuietly(path))
            return letter;
    }
    return 0;
}

void setDriveTypeFunction(DriveTypeFunction function)
{
    g_driveType = function ? function : GetDriveTypeA;
}

} // namespace CdScan
