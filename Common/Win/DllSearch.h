// Where the program's libraries come from: only the system folder, never the current folder or
// the program's own folder, which a normal user may be able to write; and the entry points of the
// system's own libraries that older systems lack, looked up at run time.
#pragma once
#include <windows.h>

// Restricts the library search of this process to the system folder. Called first thing in
// WinMain; false where the system cannot restrict it (Windows XP without the update that brought
// SetDefaultDllDirectories), where at least the current folder is taken out of the search.
bool restrictLibrarySearch();

// An entry point of a system library the process has loaded already (kernel32, ntdll, advapi32),
// looked up at run time for what older systems lack; null where it is missing.
template <class Function> Function systemEntry(const char* module, const char* name)
{
    HMODULE loaded = GetModuleHandleA(module);
    return loaded ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)))
                  : nullptr;
}
