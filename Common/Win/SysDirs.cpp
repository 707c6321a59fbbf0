/*
 * Fetches the Windows or System directory into a caller-owned tracked buffer and ends it with a
 * backslash. The buffer grows when the directory, its backslash, extra characters and the
 * terminator would not fit. getWindowsSubDir asks for room for the Start menu programs folder and
 * its backslash on top of the caller's extra, then appends them.
 */
#include "Win/SysDirs.h"

#include "Core/MemTrack.h"
#include "Core/StrTable.h"

#include <windows.h>

#include <cstring>

namespace {

using DirectoryQuery = UINT(WINAPI*)(LPSTR, UINT);

bool directoryWithBackslash(DirectoryQuery query, char*& buffer, int& capacity, int extra)
{
    // A capacity of zero makes the first query only measure: it returns the size needed,
    // terminator included.
    if (!buffer || capacity < 0)
        capacity = 0; // nothing usable to write into
    UINT length = query(buffer, static_cast<UINT>(capacity));
    if (length == 0)
        return false;
    // The second test grows a buffer that holds the directory but lacks room for the backslash,
    // extra and terminator (length + extra + 2).
    if (length >= static_cast<UINT>(capacity) || static_cast<UINT>(capacity) < length + extra + 2) {
        // For "C:\WINDOWS" (10 characters), measuring returns 11, so capacity becomes 12 and, with
        // extra 5, 18 bytes are allocated; capacity does not count the extra.
        capacity = static_cast<int>(length) + 1;
        MT_FREE(buffer);
        buffer = static_cast<char*>(MT_ALLOC(capacity + extra + 1));
        length = query(buffer, static_cast<UINT>(capacity));
        if (length == 0 || length >= static_cast<UINT>(capacity))
            return false;
    }
    // A root directory such as "C:\" already ends in a backslash.
    if (buffer[length - 1] != '\\')
        strcat(buffer, "\\");
    return true;
}

} // namespace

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
    // The + 1 is the backslash that may follow the sub-directory.
    if (!getWindowsDir(buffer, capacity, extra + static_cast<int>(strlen(subDirectory)) + 1))
        return false;
    strcat(buffer, subDirectory);
    if (buffer[strlen(buffer) - 1] != '\\')
        strcat(buffer, "\\");
    return true;
}
