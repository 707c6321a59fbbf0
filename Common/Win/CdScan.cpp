/*
 * Looks for disc files on CD-ROM drives under an error mode that turns an empty drive into a
 * failed query, and judges which drive roots may be read from. Every drive type query goes through
 * g_driveType, so tests can replace it.
 */
#include "Win/CdScan.h"

#include "Win/Handles.h"
#include "Win/PathName.h"

#include <cstring>

namespace {

constexpr UINT kQuietErrors = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

CdScan::DriveTypeFunction g_driveType = GetDriveTypeA;

bool existsQuietly(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Exactly a letter, a colon, a backslash and the end, such as D:\; D: or D:\Games is refused.
bool isDriveRoot(const char* root)
{
    return PathName::isDriveLetter(root[0]) && root[1] == ':' && root[2] == '\\' && root[3] == '\0';
}

// The program file lies directly in the root: "X:\name", with no folder between.
bool programInRoot(const char* root, const char* programPath)
{
    return upper(programPath[0]) == upper(root[0]) && programPath[1] == ':' && programPath[2] == '\\' &&
           programPath[3] != '\0' && !strchr(programPath + 3, '\\');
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
    // Lower-case letters are written into both strings, so a search that finds nothing leaves them
    // on z.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        root[0] = letter;
        path[0] = letter;
        if (g_driveType(root) == DRIVE_CDROM && existsQuietly(path))
            return letter;
    }
    return 0;
}

bool trustedRoot(const char* root, const char* programPath)
{
    if (!isDriveRoot(root))
        return false;
    ErrorModeScope quiet(kQuietErrors);
    return g_driveType(root) == DRIVE_CDROM || programInRoot(root, programPath);
}

void setDriveTypeFunction(DriveTypeFunction function)
{
    g_driveType = function ? function : GetDriveTypeA;
}

} // namespace CdScan
