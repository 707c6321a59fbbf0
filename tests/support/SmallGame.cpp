/*
 * Installs a small game into a test folder through the same engine calls the install uses, and
 * redirects the shell's common folders into that folder. SandboxShellFolders sets one global root
 * and a shell-folder function for the whole process, so only one should live at a time.
 * installSmallGame writes source files, copies them with FileTransfer between InstallLog::begin
 * and end, and saves the game record and uninstall entry.
 */
#include "SmallGame.h"

#include "Core/MemTrack.h"
#include "Engine/FileXFer.h"
#include "Engine/InstLog.h"
#include "Engine/RegGame.h"
#include "Sandbox.h"
#include "Ui/XferMsg.h"
#include "Win/Places.h"

#include <gtest/gtest.h>

#include <shlobj.h>

namespace sandbox {

namespace {

// Read by sandboxShellFolder whenever the engine asks; it keeps its last value after the object
// that set it ends.
std::string g_shellRoot;

bool sandboxShellFolder(int csidl, char* path, size_t capacity)
{
    const char* name = csidl == CSIDL_COMMON_PROGRAMS           ? "Programs\\"
                       : csidl == CSIDL_COMMON_DESKTOPDIRECTORY ? "Desktop\\"
                                                                : nullptr;
    return name && snprintf(path, capacity, "%s%s", g_shellRoot.c_str(), name) < static_cast<int>(capacity);
}

} // namespace

SandboxShellFolders::SandboxShellFolders(const std::string& root)
{
    g_shellRoot = root;
    Places::setShellFolderFunction(sandboxShellFolder);
}

SandboxShellFolders::~SandboxShellFolders()
{
    Places::setShellFolderFunction(nullptr);
}

SmallGame installSmallGame(const std::string& root, const std::vector<std::string>& extras,
                           bool desktopShortcut)
{
    // Without a desktop shortcut the shortcut path is empty, and nothing below records or makes
    // one.
    SmallGame game{root + "Game\\", desktopShortcut ? root + "Desktop\\Ashkeld.lnk" : "", {}};
    writeFile(root + "disc\\Ashkeld.exe", "game");
    writeFile(root + "disc\\a.dat", std::string(100, 'a'));
    CreateDirectoryA((root + "Desktop").c_str(), nullptr);
    std::vector<std::pair<std::string, std::string>> copies = {
        {root + "disc\\Ashkeld.exe", game.folder + "Ashkeld.exe"},
        {root + "disc\\a.dat", game.folder + "data\\a.dat"},
    };
    for (const std::string& extra : extras)
        copies.push_back({extra, game.folder + extra.substr(extra.rfind('\\') + 1)});

    // The log is begun before the game folder is created, so the folders made are recorded and
    // later passed to the uninstall entry.
    InstallLog::begin(game.folder.c_str());
    EXPECT_TRUE(FileTransfer::createDirectories(game.folder.c_str()));
    uint64_t copiedBytes = 0;
    for (const auto& copy : copies) {
        EXPECT_TRUE(FileTransfer::copyFile(copy.first.c_str(), copy.second.c_str(), true)) << copy.first;
        game.files.push_back(copy.second);
        // The size counts what arrived in the copy; without extras it is 4 + 100 = 104 bytes.
        copiedBytes += readFile(copy.second).size();
    }
    if (desktopShortcut) {
        // The log entry is written before the shortcut is created, and files[0] is always the
        // copied program.
        InstallLog::record(InstallLog::Item::shortcut, game.shortcut.c_str());
        FileTransfer::createShortcut(game.files[0].c_str(), game.shortcut.c_str(), "Talvorn: Ashkeld");
    }
    RegGame::setInstallDirectory(game.folder.c_str());
    RegGame::setInstalled(1);
    // The record's and the entry's keys are logged before each is written.
    InstallLog::recordKey(InstallLog::Item::gameRecord);
    RegGame::save();
    InstallLog::recordKey(InstallLog::Item::uninstallEntry);
    TrackedText foldersMade(InstallLog::foldersMade());
    RegGame::createUninstallEntry(copiedBytes, foldersMade.get());
    InstallLog::end();
    return game;
}

} // namespace sandbox
