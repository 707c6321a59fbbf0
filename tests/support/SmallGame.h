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

// Installs below root (a test's temp folder): root\Game\ and, unless desktopShortcut is false,
// root\Desktop\Ashkeld.lnk (shortcut then stays empty). extras are full paths of files copied
// into the game folder under their own names.
SmallGame installSmallGame(const std::string& root, const std::vector<std::string>& extras = {},
                           bool desktopShortcut = true);

// For as long as it lives, the shell's common desktop and programs folders of this process are
// root\Desktop\ and root\Programs\, where the small game's shortcut lies.
class SandboxShellFolders {
  public:
    explicit SandboxShellFolders(const std::string& root);
    ~SandboxShellFolders();
    SandboxShellFolders(const SandboxShellFolders&) = delete;
    SandboxShellFolders& operator=(const SandboxShellFolders&) = delete;
};

} // namespace sandbox
