// The names of the game's own programs in the game folder, which the install copies there, the
// launcher starts and the uninstall entry names.
#pragma once

namespace GameFiles {

constexpr char kGameProgram[] = "Ashkeld.exe";
constexpr char kUninstaller[] = "uninstal.exe";

} // namespace GameFiles
