#include "DllSearch.h"

#include <windows.h>

namespace {

constexpr DWORD kSearchSystem32 = 0x00000800; // LOAD_LIBRARY_SEARCH_SYSTEM32

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryFunction = BOOL(WINAPI*)(LPCSTR);

template <class Function> Function kernelEntry(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

} // namespace

bool restrictLibrarySearch()
{
    if (auto setDefault = kernelEntry<SetDefaultDllDirectoriesFunction>("SetDefaultDllDirectories"))
        if (setDefault(kSearchSystem32))
            return true;
    if (auto setDirectory = kernelEntry<SetDllDirectoryFunction>("SetDllDirectoryA"))
        setDirectory(""); // an empty text takes the current folder out of the search
    return false;
}
