// A small installation made the way the install sequence makes one, through the install log:
// the game folder, three files (one in a folder of its own), a shortcut, the game record and the
// uninstall entry. Extra files (the uninstaller, install.iff) can be copied in under the log.
#pragma once
#include <string>
#include <vector>

namespace sandbox {

struct SmallGame {
    std::string folder;   // ends with a backslash
    std::string shortcut; // the desktop shortcut it made
    std::vector<std::string> files;
};

// Installs below root (a test's temp folder): root\Game\ and root\Desktop\Ashkeld.lnk. extras
// are full paths of files copied into the game folder under their own names.
SmallGame installSmallGame(const std::string& root, const std::vector<std::string>& extras = {});

} // namespace sandbox
