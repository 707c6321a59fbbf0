/*
 * Identifies a file by volume serial number and file index, so names and handles are compared by
 * the file they reach rather than by their text. Paths are opened only to read that identity;
 * runsFile joins imagePath, which asks the system for a process's program file, with the identity
 * of a handle already open.
 */
#include "Win/ProcImage.h"

#include "Win/DllSearch.h"
#include "Win/Handles.h"

namespace {

using QueryImageNameFunction = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
using ModuleFileNameFunction = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);

struct FileId {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};

bool idOf(HANDLE file, FileId& id)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info))
        return false;
    id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

bool idOf(const char* path, FileId& id)
{
    // Asks for no data access and shares read, write and delete, since only the identity is read.
    KernelHandle file(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    return file.valid() && idOf(file.get(), id);
}

bool operator==(const FileId& a, const FileId& b)
{
    return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

} // namespace

namespace ProcImage {

bool imagePath(HANDLE process, char* path, DWORD capacity)
{
    // QueryFullProcessImageNameA is tried first; the module-name call is the fallback where
    // kernel32 lacks it.
    if (auto query = systemEntry<QueryImageNameFunction>("kernel32.dll", "QueryFullProcessImageNameA")) {
        DWORD size = capacity;
        // size comes back as the characters written, without the terminator, so it must stay below
        // capacity.
        return query(process, 0, path, &size) && size < capacity;
    }
    if (auto moduleName = systemEntry<ModuleFileNameFunction>("kernel32.dll", "K32GetModuleFileNameExA")) {
        // A null module names the process's main program file; a length reaching capacity counts
        // as not fitting.
        DWORD length = moduleName(process, nullptr, path, capacity);
        return length > 0 && length < capacity;
    }
    return false;
}

bool sameFile(const char* first, const char* second)
{
    FileId ids[2];
    // If either path cannot be opened, the result is false, even for identical names.
    return idOf(first, ids[0]) && idOf(second, ids[1]) && ids[0] == ids[1];
}

bool sameFile(HANDLE first, HANDLE second)
{
    FileId ids[2];
    return idOf(first, ids[0]) && idOf(second, ids[1]) && ids[0] == ids[1];
}

bool runsFile(HANDLE process, HANDLE file)
{
    char image[MAX_PATH];
    FileId running;
    FileId held;
    return imagePath(process, image, sizeof image) && idOf(image, running) && idOf(file, held) &&
           running == held;
}

} // namespace ProcImage
