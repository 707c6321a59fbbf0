/*
 * Compares paths as the file system names them, refusing any path the system would read
 * differently. normalise accepts a drive path only when GetFullPathNameA gives it back unchanged
 * apart from letter case and a trailing backslash; sameFolder normalises both paths and compares
 * the results in full, through sameText's case folding.
 */
#include "Win/PathName.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr size_t kLongestPath = 1024;

char folded(char c)
{
    // CharUpperA given a value with a zero high word upper-cases that one character and returns it
    // in the low byte.
    auto upper =
        reinterpret_cast<ULONG_PTR>(CharUpperA(reinterpret_cast<LPSTR>(static_cast<unsigned char>(c))));
    return static_cast<char>(upper & 0xFF);
}

// A drive path that Windows reads as written: no "/", no colon after the drive's, no component
// that ends in a dot or a blank (the system would drop them and name another item).
bool readsAsWritten(const char* path)
{
    // The colon search starts at index 2, so only the drive's own colon at index 1 is allowed.
    if (!path[0] || path[1] != ':' || path[2] != '\\' || strchr(path, '/') || strchr(path + 2, ':'))
        return false;
    // "C:\Games\." fails on the last dot; "C:\a.b" passes, its dot being followed by "b".
    for (const char* at = path + 3; *at; ++at)
        if ((*at == '.' || *at == ' ') && (at[1] == '\\' || at[1] == '\0'))
            return false;
    return true;
}

size_t withoutTrailingBackslash(const char* path)
{
    size_t length = strlen(path);
    // A root such as "C:\" keeps its backslash (length 3); "C:\Games\" gives 8.
    return length > 3 && path[length - 1] == '\\' ? length - 1 : length;
}

} // namespace

namespace PathName {

bool normalise(const char* path, char* full, size_t capacity)
{
    if (!readsAsWritten(path) || capacity == 0)
        return false;
    DWORD length = GetFullPathNameA(path, static_cast<DWORD>(capacity), full, nullptr);
    if (length == 0 || length >= capacity)
        return false;
    size_t kept = withoutTrailingBackslash(full);
    full[kept] = '\0';
    // "C:\a\..\b" becomes "C:\b", 4 characters against 9, and fails; "c:\games\" and its result
    // "C:\Games" both give 8 and match.
    return kept == withoutTrailingBackslash(path) && sameText(full, path, kept);
}

bool sameText(const char* a, const char* b, size_t length)
{
    for (size_t at = 0; at < length; ++at)
        if (a[at] != b[at] && folded(a[at]) != folded(b[at]))
            return false;
    return true;
}

bool sameFolder(const char* a, const char* b)
{
    char first[kLongestPath];
    char second[kLongestPath];
    // A path that fails normalise matches nothing, not even identical text.
    if (!normalise(a, first, sizeof first) || !normalise(b, second, sizeof second))
        return false;
    size_t length = strlen(first);
    return strlen(second) == length && sameText(first, second, length);
}

bool endsWithBackslash(const char* text)
{
    size_t length = strlen(text);
    return length > 0 && text[length - 1] == '\\';
}

bool isDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace PathName
