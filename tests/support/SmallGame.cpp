#include "SmallGame.h"

#include "FileXFer.h"
#include "InstLog.h"
#include "RegGame.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

namespace sandbox {

SmallGame installSmallGame(const std::string& root, const std::vector<std::string>& extras)
{
    SmallGame game{root + "Game\\", root + "Desktop\\Ashkeld.lnk", {}};
    writeFile(root + "disc\\Ashkeld.exe", "game");
    writeFile(root + "disc\\a.dat", std::string(100, 'a'));
    CreateDirectoryA((root + "Desktop").c_str(), nullptr);
    std::vector<std::pair<std::string, std::string>> copies = {
        {root + "disc\\Ashkeld.exe", game.folder + "Ashkeld.exe"},
        {root + "disc\\a.dat", game.folder + "data\\a.dat"},
    };
    for (const std::string& extra : extras)
        copies.push_back({extra, game.folder + extra.substr(extra.rfind('\\') + 1)});

    InstallLog::begin(game.folder.c_str());
    EXPECT_TRUE(FileTransfer::createDirectories(game.folder.c_str()));
    for (const auto& copy : copies) {
        EXPECT_TRUE(FileTransfer::copyFile(copy.first.c_str(), copy.second.c_str(), true)) << copy.first;
        game.files.push_back(copy.second);
    }
    InstallLog::record(InstallLog::Item::shortcut, game.shortcut.c_str());
    FileTransfer::createShortcut(game.files[0].c_str(), game.shortcut.c_str(), "Talvorn: Ashkeld");
    RegGame::setInstallDirectory(game.folder.c_str());
    RegGame::setInstalled(1);
    InstallLog::recordKey(InstallLog::Item::gameRecord);
    RegGame::save();
    InstallLog::recordKey(InstallLog::Item::uninstallEntry);
    RegGame::createUninstallEntry();
    InstallLog::end();
    return game;
}

} // namespace sandbox
