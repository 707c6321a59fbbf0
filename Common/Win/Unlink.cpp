#include "Win/Unlink.h"

#include "Win/DllSearch.h"
#include "Win/Handles.h"

#include <cstring>
#include <cwchar>

namespace {

// FILE_INFO_BY_HANDLE_CLASS values and their NT counterparts (the headers of this build's
// Windows version do not declare them).
constexpr int kBasicInfo = 0;
constexpr int kDispositionInfo = 4;
constexpr int kNtBasicInformation = 4;
constexpr int kNtDispositionInformation = 13;
constexpr DWORD kLongestPath = 32768;  // characters of the longest path the system names
constexpr size_t kComparedPath = 2048; // bytes of the longest path compared with a final path

struct BasicInfo {
    LARGE_INTEGER creationTime; // zero: unchanged
    LARGE_INTEGER lastAccessTime;
    LARGE_INTEGER lastWriteTime;
    LARGE_INTEGER changeTime;
    DWORD attributes;
};

static_assert(sizeof(BasicInfo) == 40, "the layout of FILE_BASIC_INFO");

struct DispositionInfo {
    BOOLEAN deleteFile;
};

struct IoStatus {
    LONG status;
    ULONG_PTR information;
};

using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
using SetInformationFunction = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
using NtSetInformationFunction = LONG(WINAPI*)(HANDLE, IoStatus*, PVOID, ULONG, int);
using NtStatusToErrorFunction = ULONG(WINAPI*)(LONG);

// The same change through ntdll, for systems older than SetFileInformationByHandle.
bool setInformationNt(HANDLE handle, int ntClass, void* data, DWORD size)
{
    static const auto set = systemEntry<NtSetInformationFunction>("ntdll.dll", "NtSetInformationFile");
    static const auto toError = systemEntry<NtStatusToErrorFunction>("ntdll.dll", "RtlNtStatusToDosError");
    if (!set || !toError) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    IoStatus io = {};
    LONG status = set(handle, &io, data, size, ntClass);
    if (status >= 0)
        return true;
    SetLastError(toError(status));
    return false;
}

bool setInformation(HANDLE handle, int infoClass, int ntClass, void* data, DWORD size)
{
    static const auto set = systemEntry<SetInformationFunction>("kernel32.dll", "SetFileInformationByHandle");
    return set ? set(handle, infoClass, data, size) != 0 : setInformationNt(handle, ntClass, data, size);
}

// Most items are not read-only: the deletion is tried first, and the attribute looked at only
// when the system refuses it.
bool markForDeletion(HANDLE handle)
{
    DispositionInfo disposition = {TRUE};
    return setInformation(handle, kDispositionInfo, kNtDispositionInformation, &disposition,
                          sizeof disposition);
}

FinalPathFunction finalPathFunction()
{
    static const auto function = systemEntry<FinalPathFunction>("kernel32.dll", "GetFinalPathNameByHandleW");
    return function;
}

// The text in upper case, as the file system compares names; false when it does not fit.
bool folded(const char* text, char* upper, size_t capacity)
{
    size_t length = strlen(text);
    if (length >= capacity)
        return false;
    memcpy(upper, text, length + 1);
    CharUpperBuffA(upper, static_cast<DWORD>(length));
    return true;
}

bool isLinkHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    return !GetFileInformationByHandle(handle, &info) ||
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The full path as written, without a trailing backslash unless a drive root.
bool fullPath(const char* path, char* full, size_t capacity)
{
    DWORD length = GetFullPathNameA(path, static_cast<DWORD>(capacity), full, nullptr);
    if (length == 0 || length >= capacity)
        return false;
    if (length > 3 && full[length - 1] == '\\')
        full[length - 1] = '\0';
    return true;
}

} // namespace

namespace Unlink {

bool isLink(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

HANDLE open(const char* path, bool folder)
{
    return CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | (folder ? FILE_FLAG_BACKUP_SEMANTICS : 0), nullptr);
}

bool isFolder(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool finalPathKnown()
{
    return finalPathFunction() != nullptr;
}

// The wide call with a buffer of the longest path: the narrow one asks the system twice, once
// for the length and once for the path, and each asking costs a round trip to the file system.
bool finalPath(HANDLE handle, char* path, size_t capacity)
{
    FinalPathFunction function = finalPathFunction();
    if (!function || capacity == 0)
        return false;
    WCHAR wide[kLongestPath];
    DWORD length = function(handle, wide, kLongestPath, 0); // normalised, drive letter
    if (length == 0 || length >= kLongestPath)
        return false;
    constexpr WCHAR kPrefix[] = L"\\\\?\\";
    constexpr DWORD kPrefixLength = sizeof kPrefix / sizeof kPrefix[0] - 1;
    const WCHAR* start = wcsncmp(wide, kPrefix, kPrefixLength) == 0 ? wide + kPrefixLength : wide;
    // No letter is replaced by a look-alike: a name the code page cannot write matches none.
    int written = WideCharToMultiByte(AreFileApisANSI() ? CP_ACP : CP_OEMCP, WC_NO_BEST_FIT_CHARS, start, -1,
                                      path, static_cast<int>(capacity), nullptr, nullptr);
    return written > 0;
}

bool isAt(HANDLE handle, const char* expected)
{
    if (!finalPathKnown())
        return true;
    char final[kComparedPath];
    char upperFinal[kComparedPath];
    char upperExpected[kComparedPath];
    return finalPath(handle, final, sizeof final) && folded(final, upperFinal, sizeof upperFinal) &&
           folded(expected, upperExpected, sizeof upperExpected) && strcmp(upperFinal, upperExpected) == 0;
}

bool folderFinalPath(const char* folder, char* path, size_t capacity)
{
    // Without its trailing backslash: through "link\" the system names what the link leads to.
    char named[kComparedPath];
    size_t length = strlen(folder);
    if (length >= sizeof named)
        return false;
    memcpy(named, folder, length + 1);
    if (length > 3 && named[length - 1] == '\\')
        named[length - 1] = '\0';
    if (isLink(named))
        return false;
    KernelHandle opened(CreateFileA(
        named, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!opened.valid() || isLinkHandle(opened.get()))
        return false;
    return finalPathKnown() ? finalPath(opened.get(), path, capacity) : fullPath(named, path, capacity);
}

bool leadsElsewhere(const char* path, const char* expected)
{
    KernelHandle opened(CreateFileA(
        path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!opened.valid())
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(opened.get(), &info))
        return true;
    bool secondName = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks > 1;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || secondName ||
           !isAt(opened.get(), expected);
}

bool setAttributes(HANDLE handle, DWORD attributes)
{
    BasicInfo basic = {};
    basic.attributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return setInformation(handle, kBasicInfo, kNtBasicInformation, &basic, sizeof basic);
}

bool remove(HANDLE handle)
{
    if (markForDeletion(handle))
        return true;
    DWORD error = GetLastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (error != ERROR_ACCESS_DENIED || !GetFileInformationByHandle(handle, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(error);
        return false;
    }
    return setAttributes(handle, info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY) && markForDeletion(handle);
}

} // namespace Unlink
