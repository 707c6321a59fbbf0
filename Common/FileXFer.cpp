#include "FileXFer.h"

#include "InstLog.h"
#include "MemTrack.h"
#include "MsgBox.h"
#include "Translate.h"

#include <windows.h>

#include <io.h>
#include <objidl.h>
#include <shlobj.h>
#include <sys/stat.h>

#include <cstring>

namespace {

// The component library for this thread, for as long as one operation needs it.
class ComLibrary {
  public:
    ComLibrary() : result_(CoInitialize(nullptr)) {}
    ~ComLibrary()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    ComLibrary(const ComLibrary&) = delete;
    ComLibrary& operator=(const ComLibrary&) = delete;

  private:
    HRESULT result_;
};

// One interface pointer, released at the end of its scope.
template <class T> class ComRef {
  public:
    ComRef() = default;
    ~ComRef()
    {
        if (pointer_)
            pointer_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    void** out() { return reinterpret_cast<void**>(&pointer_); }
    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }

  private:
    T* pointer_ = nullptr;
};

bool isFolder(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A folder made now or already there; a file of that name does not count. A folder about to be
// made is named in the install log first.
bool makeFolder(const char* path)
{
    if (isFolder(path))
        return true;
    InstallLog::record(InstallLog::Item::folder, path);
    if (CreateDirectoryA(path, nullptr))
        return true;
    return GetLastError() == ERROR_ALREADY_EXISTS && isFolder(path);
}

// Failures met before the destination was opened for writing: whatever is there now was there
// before and is not this copy's.
bool failedBeforeWriting(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_INVALID_NAME:
        return true;
    default:
        return false;
    }
}

// The moment a copy starts, less the coarsest file time step (2 s on FAT), so the file a copy
// writes is never older than it.
FILETIME copyStartTime()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value{{now.dwLowDateTime, now.dwHighDateTime}};
    value.QuadPart -= 2 * 10000000ull;
    return FILETIME{value.LowPart, value.HighPart};
}

// A copy that failed part-way (a full drive, an unreadable disc) leaves no partial file behind:
// Windows removes it, Wine does not. A file that was in the way and is older than the copy stays.
void removePartialCopy(const char* destination, DWORD error, const FILETIME& started)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (failedBeforeWriting(error) || !GetFileAttributesExA(destination, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        CompareFileTime(&data.ftLastWriteTime, &started) < 0)
        return;
    SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(destination);
}

void createFoldersFor(const char* destination)
{
    TrackedText folder(MT_STRDUP(destination));
    char* slash = strrchr(folder.get(), '\\');
    if (!slash)
        return;
    slash[1] = '\0';
    FileTransfer::createDirectories(folder.get());
}

// The target's folder without its trailing backslash becomes the working directory.
void setWorkingFolder(IShellLinkA* link, const char* target)
{
    TrackedText folder(MT_STRDUP(target));
    char* slash = strrchr(folder.get(), '\\');
    if (!slash)
        return;
    *slash = '\0';
    link->SetWorkingDirectory(folder.get());
}

} // namespace

namespace FileTransfer {

bool copyFile(const char* source, const char* destination, bool createFolders)
{
    if (createFolders)
        createFoldersFor(destination);
    FILETIME started = copyStartTime();
    // A new file is named in the install log before it is made; a file in the way only once the
    // copy has replaced it, so one the copy could not replace is never taken for the game's.
    bool replacing = GetFileAttributesA(destination) != INVALID_FILE_ATTRIBUTES;
    if (!replacing)
        InstallLog::record(InstallLog::Item::file, destination);
    if (!CopyFileA(source, destination, FALSE)) {
        removePartialCopy(destination, GetLastError(), started);
        messageTextArgs(getText(140), MB_ICONEXCLAMATION, "%s\r\n\r\n(%s)", getText(141), source);
        return false;
    }
    if (replacing)
        InstallLog::record(InstallLog::Item::file, destination);
    if (_chmod(destination, _S_IWRITE) != 0) {
        messageBox(destination, "(FXF (2)) File not found to _chmod", MB_OK);
        return false;
    }
    return true;
}

bool createDirectories(const char* path)
{
    TrackedText copy(MT_STRDUP(path));
    char* first = strchr(copy.get(), '\\');
    char* last = strrchr(copy.get(), '\\');
    if (first == last)
        return true;
    *last = '\0';
    bool present = isFolder(copy.get()); // the common case: nothing to make
    *last = '\\';
    if (present)
        return true;
    for (char* cut = strchr(first + 1, '\\'); cut; cut = strchr(cut + 1, '\\')) {
        *cut = '\0';
        bool made = makeFolder(copy.get());
        *cut = '\\';
        if (!made)
            return false;
    }
    return true;
}

bool createShortcut(const char* target, const char* linkPath, const char* description)
{
    ComLibrary library;
    ComRef<IPersistFile> file;
    {
        ComRef<IShellLinkA> link;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    link.out())))
            return false;
        link->SetPath(target);
        link->SetDescription(description);
        setWorkingFolder(link.get(), target);
        if (FAILED(link->QueryInterface(IID_IPersistFile, file.out())))
            return false;
    }
    WCHAR widePath[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, linkPath, -1, widePath, MAX_PATH))
        return false; // longer than MAX_PATH: no shortcut under a cut name
    return SUCCEEDED(file->Save(widePath, TRUE));
}

} // namespace FileTransfer
