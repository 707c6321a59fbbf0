#include "Win/DllSearch.h"

namespace {

constexpr DWORD kSearchSystem32 = 0x00000800; // LOAD_LIBRARY_SEARCH_SYSTEM32

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryFunction = BOOL(WINAPI*)(LPCSTR);

} // namespace

bool restrictLibrarySearch()
{
    if (auto setDefault =
            systemEntry<SetDefaultDllDirectoriesFunction>("kernel32.dll", "SetDefaultDllDirectories"))
        if (setDefault(kSearchSystem32))
            return true;
    if (auto setDirectory = systemEntry<SetDllDirectoryFunction>("kernel32.dll", "SetDllDirectoryA"))
        setDirectory(""); // an empty text takes the current folder out of the search
    return false;
}
