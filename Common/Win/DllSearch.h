// Where the program's libraries come from: only the system folder, never the current folder or
// the program's own folder, which a normal user may be able to write.
#pragma once

// Restricts the library search of this process to the system folder. Called first thing in
// WinMain; false where the system cannot restrict it (Windows XP without the update that brought
// SetDefaultDllDirectories), where at least the current folder is taken out of the search.
bool restrictLibrarySearch();
