// A private sandbox for a test: a temporary folder and a registry free of the game's keys,
// both cleaned up by the fixture that owns them.
#pragma once
#include <windows.h>

#include <string>

namespace sandbox {

// A fresh folder below the temp directory, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; } // ends with a backslash
    std::string file(const std::string& relative) const { return path_ + relative; }

  private:
    std::string path_;
};

// Removes the game's record, its publisher key and its uninstall entry on entry and on exit.
class CleanRegistry {
  public:
    CleanRegistry();
    ~CleanRegistry();
    CleanRegistry(const CleanRegistry&) = delete;
    CleanRegistry& operator=(const CleanRegistry&) = delete;
    static void wipe();
};

void writeFile(const std::string& path, const std::string& content); // creates folders
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void removeTree(
    const std::string& path); // empties a drive root but never removes it; links go, not their targets
// The shell's folders of a test's install and removal, below shellRoot(): the common program
// group in Programs\\, the common desktop in Desktop\\ (for Game::setShellFolderFunction).
std::string& shellRoot();
bool shellFolderBelowRoot(int csidl, char* path, size_t capacity);
// The names below a folder, one per line with its path from the folder, for failure messages.
std::string treeListing(const std::string& path);
// A Unix symbolic link at link (a full Windows path) to unixTarget (relative to the link's
// folder, with "/"), what Wine shows as a junction (a link to a file shows only as that file), for as
// long as it lives: removed while its target is still there (a dangling link is not seen).
class UnixLink {
  public:
    UnixLink(const std::string& link, const std::string& unixTarget);
    ~UnixLink();
    UnixLink(const UnixLink&) = delete;
    UnixLink& operator=(const UnixLink&) = delete;
    bool made() const { return made_; }

  private:
    std::string link_;
    bool made_ = false;
};
// The game record's key and the uninstall entry's, below HKEY_LOCAL_MACHINE.
constexpr char kGameKey[] = "Software\\Brightmoor\\Talvorn Ashkeld OEM";
constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvorn Ashkeld OEM";
bool keyExists(const char* path); // below HKEY_LOCAL_MACHINE
// A value of the game record as the registry holds it: "<missing>" and 0xdeadbeef when it is not
// there or of another type.
std::string recordText(const char* name);
DWORD recordNumber(const char* name);
// The access list of a descriptor in the system's text form, "<none>" for none.
std::string accessListText(PSECURITY_DESCRIPTOR descriptor);

// The simulated CD-ROM drives of the test prefix ("m:\\" and "n:\\"), emptied by clearCdDrives.
std::string cdRoot(int index);
void clearCdDrives();

} // namespace sandbox
