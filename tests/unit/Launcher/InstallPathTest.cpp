// Unusual but legal install folders: blanks, characters of the Windows-1252 code page, and depth
// up to what the path buffers and the platform allow. The game installs there, plays from there
// and its record reads back the same.
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Game.h"
#include "GetPath.h"
#include "InstallRig.h"
#include "Program.h"
#include "resource.h"

#include <string>

namespace {

constexpr size_t kPlatformPathLimit = MAX_PATH - 1; // the longest file path the ANSI calls take
constexpr size_t kLongestInstalledName = sizeof "exitprobe.log" - 1; // the probe's log, next to the game

// Folders named "deep" below base, then one of padding, so that the whole is exactly length long.
std::string deepFolder(const std::string& base, size_t length)
{
    std::string path = base;
    while (path.size() + 5 + 2 <= length)
        path += "deep\\";
    path += std::string(length - path.size() - 1, 'x') + "\\";
    return path;
}

class InstallPathTest : public InstallRigTest {};

TEST_F(InstallPathTest, InstallsPlaysAndReadsBackTheSameFolder)
{
    writeDisc(1000, 2000, 3000);
    const std::string folders[] = {
        dir.file("My Games\\Talvorn  Ashkeld OEM\\"),                       // blanks, two in a row
        dir.file("Spiele\\\xC4sche \xDF\xE9\xF1\xF8\\"),                    // Äsche ßéñø in Windows-1252
        deepFolder(dir.path(), kPlatformPathLimit - kLongestInstalledName), // every file just fits
    };
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        sandbox::CleanRegistry::wipe();
        RegGame::resetToDefaults();
        expectInstallInto(folder);
        ASSERT_TRUE(Game::install());
        EXPECT_EQ(sandbox::readFile(folder + "data\\c.dat"), std::string(3000, 'c'));
        EXPECT_EQ(sandbox::recordText("Installed To:"), folder);
        // The next start of the launcher reads the same folder back and plays from there.
        RegGame::resetToDefaults();
        ASSERT_TRUE(RegGame::load());
        EXPECT_EQ(std::string(RegGame::installDirectory()), folder);
        Game::play();
        std::string log = sandbox::readFile(folder + "exitprobe.log");
        EXPECT_NE(log.find("\n" + folder.substr(0, folder.size() - 1) + "\n"), std::string::npos) << log;
        EXPECT_TRUE(driver.allMet());
    }
}

TEST_F(InstallPathTest, ChooserWalksIntoAFolderWithWindows1252Letters)
{
    std::string folder = dir.file("Spiele\\\xC4sche\\");
    ASSERT_TRUE(CreateDirectoryA(dir.file("Spiele").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(folder.substr(0, folder.size() - 1).c_str(), nullptr));
    driver.expect(getText(Str::chooserCaption), [](HWND chooser) {
        HWND list = GetDlgItem(chooser, IDC_PATH_LIST);
        LRESULT item = SendMessageA(list, LB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>("[\xC4sche]"));
        SendMessageA(list, LB_SETCURSEL, item, 0);
        SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDC_PATH_LIST, LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(list));
        ui::press(chooser, IDOK);
    });
    driver.expectBox(getText(Str::confirmDirectoryCaption), folder, IDYES);
    char chosen[kGetPathBufferSize] = "";
    EXPECT_TRUE(GetPath(GetModuleHandleA(nullptr), nullptr, dir.file("Spiele\\").c_str(), chosen));
    EXPECT_EQ(std::string(chosen), folder);
}

TEST_F(InstallPathTest, DeepestTypedPathIsTakenOneMoreIsRefused)
{
    // 1,023 bytes with the final backslash fill the chooser's buffer; one more does not fit.
    std::string deepest = deepFolder("C:\\", kGetPathBufferSize - 1);
    std::string tooLong = deepest.substr(0, deepest.size() - 1) + "x\\";
    driver.expect(getText(Str::chooserCaption), [tooLong](HWND chooser) {
        SetDlgItemTextA(chooser, IDC_PATH_EDIT, tooLong.substr(0, tooLong.size() - 1).c_str());
        ui::press(chooser, IDOK);
    });
    driver.expectBox(getText(Str::invalidDirectoryCaption),
                     std::string(getText(Str::invalidDirectoryFirstLine)) + "\r\n" + tooLong + "\r\n" +
                         getText(Str::invalidDirectoryDriveRule) + "\r\n" +
                         getText(Str::invalidDirectoryNameRule),
                     IDOK);
    driver.expect(getText(Str::chooserCaption), [deepest](HWND chooser) {
        SetDlgItemTextA(chooser, IDC_PATH_EDIT, deepest.substr(0, deepest.size() - 1).c_str());
        ui::press(chooser, IDOK);
    });
    driver.expectBox(getText(Str::confirmDirectoryCaption), deepest, IDYES);
    char chosen[kGetPathBufferSize] = "";
    EXPECT_TRUE(GetPath(GetModuleHandleA(nullptr), nullptr, "C:\\", chosen));
    EXPECT_EQ(std::string(chosen), deepest);
}

TEST_F(InstallPathTest, FolderBeyondThePlatformLimitIsAClearFailure)
{
    // The chooser takes 1,023 bytes, the platform's file calls far fewer: the folder cannot be made.
    writeDisc(1000, 1000, 1000);
    std::string folder = deepFolder(dir.path(), kGetPathBufferSize - 1);
    expectInstallInto(folder);
    driver.expectBox(getText(Str::directoryNotCreatedCaption),
                     std::string(getText(Str::directoryNotCreatedText)) + "\r\n\r\n" + folder + "\r\n\r\n" +
                         getText(Str::directoryNotCreatedAdvice),
                     IDOK);
    EXPECT_FALSE(Game::install());
    EXPECT_FALSE(recordedAsInstalled());
    EXPECT_FALSE(uninstallEntryExists());
    EXPECT_TRUE(driver.allMet());
}

} // namespace
