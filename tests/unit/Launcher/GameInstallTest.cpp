#include "Game.h"

#include "Core/MemTrack.h"
#include "Engine/RegGame.h"
#include "Engine/Removal.h"
#include "Engine/Translate.h"
#include "InstOpts.h"
#include "InstallRig.h"
#include "LangTable.h"
#include "Program.h"
#include "Sandbox.h"
#include "UiDriver.h"
#include "Win/AdminAcl.h"
#include "Win/FreeSpace.h"
#include "Win/Handles.h"
#include "Win/HwndStck.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using sandbox::kGameKey;
using sandbox::kUninstallKey;

// Drives report what the test sets for them: root text, in either letter case -> free bytes
// (4096-byte clusters).
std::string g_tightRoot;
DWORD g_tightClusters = 0;

BOOL WINAPI tightFreeSpace(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                           LPDWORD freeClusters, LPDWORD totalClusters)
{
    *sectorsPerCluster = 8;
    *bytesPerSector = 512;
    *freeClusters = _stricmp(g_tightRoot.c_str(), root) == 0 ? g_tightClusters : 100000;
    *totalClusters = 200000;
    return TRUE;
}

std::string readString(const char* key, const char* name)
{
    char value[1024] = "";
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key, name, RRF_RT_ANY, nullptr, value, &size) != ERROR_SUCCESS)
        return "<missing>";
    return value;
}

// A REG_MULTI_SZ value, text by text.
std::vector<std::string> readList(const char* key, const char* name)
{
    char value[4096] = "";
    DWORD size = sizeof value - 2;
    std::vector<std::string> texts;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_MULTI_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {"<missing>"};
    for (const char* text = value; *text; text += strlen(text) + 1)
        texts.push_back(text);
    return texts;
}

DWORD readNumber(const char* key, const char* name)
{
    DWORD value = 0xdeadbeef;
    DWORD size = sizeof value;
    RegGetValueA(HKEY_LOCAL_MACHINE, key, name, RRF_RT_ANY, nullptr, &value, &size);
    return value;
}

struct Shortcut {
    std::string target, description, workingDirectory;
};

Shortcut readShortcut(const std::string& path)
{
    Shortcut shortcut;
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        wchar_t wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        if (file && SUCCEEDED(file->Load(wide, STGM_READ))) {
            char text[MAX_PATH];
            link->GetPath(text, MAX_PATH, nullptr, 0);
            shortcut.target = text;
            link->GetDescription(text, MAX_PATH);
            shortcut.description = text;
            link->GetWorkingDirectory(text, MAX_PATH);
            shortcut.workingDirectory = text;
        }
        if (file)
            file->Release();
        link->Release();
    }
    CoUninitialize();
    return shortcut;
}

class GameInstallTest : public InstallRigTest {
  protected:
    void SetUp() override
    {
        InstallRigTest::SetUp();
        writeGameDisc();
        installDirectory = dir.file("Game\\");
    }
    void TearDown() override
    {
        setDiskFreeSpaceFunction(nullptr);
        InstallRigTest::TearDown();
    }

    static void writeGameDisc()
    {
        sandbox::writeFile(disc("install\\minimum.cfg"), "// the smallest game\r\ndata\\a.dat data\r\n");
        sandbox::writeFile(disc("install\\medium.cfg"), "data\\a.dat data\ndata\\b.dat data\n");
        sandbox::writeFile(disc("install\\maximum.cfg"),
                           "data\\a.dat data\ndata\\b.dat data\ndata\\c.dat data\n"
                           "Ashkeld.exe \"\"\nLauncher.exe \"\"\n");
        sandbox::writeFile(disc("install\\programs.cfg"), "install\\readme.txt \"\"\n");
        sandbox::writeFile(disc("data\\a.dat"), std::string(1000, 'a'));
        sandbox::writeFile(disc("data\\b.dat"), std::string(2000, 'b'));
        sandbox::writeFile(disc("data\\c.dat"), std::string(3000, 'c'));
        sandbox::writeFile(disc("Ashkeld.exe"), std::string(10, 'x'));
        sandbox::writeFile(disc("Launcher.exe"), std::string(20, 'l'));
        sandbox::writeFile(disc("install\\readme.txt"), "hello");
    }

    // The options dialog: install into the test's directory, answering Yes to create it.
    void expectOptionsAndInstall(std::function<void(HWND)> check = nullptr)
    {
        std::string target = installDirectory;
        driver.expect(getText(Str::optionsCaption), [target, check](HWND d) {
            if (check)
                check(d);
            strcpy(installChoiceOf(d).chosenDirectory, target.c_str());
            ui::press(d, IDC_OPT_INSTALL);
        });
        driver.expectBox(getText(Str::createDirectoryCaption), installDirectory, IDYES);
    }

    std::string installDirectory;
};

TEST_F(GameInstallTest, FullInstallCopiesRecordsAndMakesShortcuts)
{
    std::string unit = getText(Str::bytesUnit);
    expectOptionsAndInstall([&](HWND d) {
        EXPECT_EQ(ui::itemText(d, IDC_OPT_MINIMUM_BYTES), "1,000" + unit); // the measured lists
        EXPECT_EQ(ui::itemText(d, IDC_OPT_MEDIUM_BYTES), "3,000" + unit);
        EXPECT_EQ(ui::itemText(d, IDC_OPT_FULL_BYTES), "6,030" + unit);
    });
    EXPECT_TRUE(Game::install());
    EXPECT_TRUE(IsWindowVisible(main)); // shown again after copying
    EXPECT_EQ(sandbox::readFile(installDirectory + "data\\c.dat"), std::string(3000, 'c'));
    EXPECT_TRUE(sandbox::fileExists(installDirectory + "Ashkeld.exe"));
    EXPECT_EQ(sandbox::readFile(programGroup() + "readme.txt"), "hello");
    // the record, with the disc's drive found during the size pass
    EXPECT_EQ(readString(kGameKey, "Installed To:"), installDirectory);
    EXPECT_EQ(readString(kGameKey, "Installed From:"), "m:\\");
    EXPECT_EQ(readNumber(kGameKey, "Ashkeld Installed") & 0xFF, 1u);
    EXPECT_EQ(readNumber(kGameKey, "Install Size:"), 2u);
    EXPECT_EQ(readString(kGameKey, "Video Card Description:"), "Software");
    EXPECT_EQ(readNumber(kGameKey, "Video Card Number"), 6u);
    EXPECT_EQ(readNumber(kGameKey, "Video Card Major Version:"), 1u);
    EXPECT_EQ(readNumber(kGameKey, "Video Card Minor Version:"), 0u);
    EXPECT_EQ(readNumber(kGameKey, "Language"), 0x0409u); // the language of the build's first table
    // the entry in the system's list of installed programs
    EXPECT_EQ(readString(kUninstallKey, "UninstallString"), "\"" + installDirectory + "uninstal.exe\"");
    EXPECT_EQ(readString(kUninstallKey, "QuietUninstallString"),
              "\"" + installDirectory + "uninstal.exe\" /quiet");
    EXPECT_EQ(readString(kUninstallKey, "DisplayName"), "Talvorn Ashkeld OEM");
    EXPECT_EQ(readString(kUninstallKey, "DisplayIcon"), installDirectory + "Launcher.exe,0");
    EXPECT_EQ(readString(kUninstallKey, "DisplayVersion"), "1.0");
    EXPECT_EQ(readString(kUninstallKey, "Publisher"), "Brightmoor");
    EXPECT_EQ(readString(kUninstallKey, "InstallLocation"),
              installDirectory.substr(0, installDirectory.size() - 1));
    EXPECT_EQ(readNumber(kUninstallKey, "EstimatedSize"), 6u); // 6,030 + 5 bytes of both lists in KiB
    EXPECT_EQ(readNumber(kUninstallKey, "NoModify"), 1u);
    EXPECT_EQ(readNumber(kUninstallKey, "NoRepair"), 1u);
    // for the removal: the folders outside the game folder that this install made
    std::vector<std::string> made = {dir.file("Programs"), dir.file("Programs\\Brightmoor"),
                                     dir.file("Programs\\Brightmoor\\KT Ashkeld OEM")};
    EXPECT_EQ(readList(kUninstallKey, "FoldersMade"), made);
    // Start menu: the launcher; desktop: the game
    Shortcut menu = readShortcut(programGroup() + "Talvorn Ashkeld.lnk");
    EXPECT_EQ(menu.target, installDirectory + "Launcher.exe");
    EXPECT_EQ(menu.description, getText(Str::launcherShortcutDescription));
    EXPECT_EQ(menu.workingDirectory, installDirectory.substr(0, installDirectory.size() - 1));
    Shortcut desktop = readShortcut(dir.file("Desktop\\Ashkeld.lnk"));
    EXPECT_EQ(desktop.target, installDirectory + "Ashkeld.exe");
    EXPECT_EQ(desktop.description, getText(Str::gameName));
}

// The language of the texts the install speaks is recorded for the launcher and the uninstaller.
TEST_F(GameInstallTest, InstallRecordsTheLanguageOfItsTexts)
{
    sandbox::writeLanguageTable(dir.file("languages.iff"), {{0x0409, 1252, {}}, {0x0407, 1252, {}}});
    sandbox::FakeUiLanguage german(0x0407, 1252);
    readStringsFile(dir.file("languages.iff").c_str(), languageWish());
    ASSERT_EQ(loadedLanguage(), 0x0407);
    expectOptionsAndInstall();
    EXPECT_TRUE(Game::install());
    EXPECT_EQ(readNumber(kGameKey, "Language"), 0x0407u);
    EXPECT_EQ(readNumber(kGameKey, "Ashkeld Installed") & 0xFF, 1u);
}

// The lists in the folder of the texts' language add that language's files to the common lists of
// the same name: sizes, copy and removal count them; another language's lists are left alone.
TEST_F(GameInstallTest, ListsOfTheTextsLanguageAddTheirFiles)
{
    sandbox::writeLanguageTable(dir.file("languages.iff"), {{0x0409, 1252, {}}, {0x0407, 1252, {}}});
    sandbox::FakeUiLanguage german(0x0407, 1252);
    readStringsFile(dir.file("languages.iff").c_str(), languageWish());
    sandbox::writeFile(disc("install\\0407\\maximum.cfg"), "data\\de.dat data\n");
    sandbox::writeFile(disc("install\\0407\\programs.cfg"), "install\\0407\\Liesmich.txt \"\"\n");
    sandbox::writeFile(disc("install\\040C\\maximum.cfg"), "data\\fr.dat data\n");
    sandbox::writeFile(disc("data\\de.dat"), std::string(500, 'd'));
    sandbox::writeFile(disc("data\\fr.dat"), std::string(700, 'f'));
    sandbox::writeFile(disc("install\\0407\\Liesmich.txt"), "hallo");
    std::string unit = getText(Str::bytesUnit);
    expectOptionsAndInstall([&](HWND d) {
        EXPECT_EQ(ui::itemText(d, IDC_OPT_MINIMUM_BYTES), "1,000" + unit); // no German list of this size
        EXPECT_EQ(ui::itemText(d, IDC_OPT_FULL_BYTES), "6,530" + unit);    // 6,030 and the German file
    });
    ASSERT_TRUE(Game::install());
    EXPECT_EQ(sandbox::readFile(installDirectory + "data\\de.dat"), std::string(500, 'd'));
    EXPECT_FALSE(sandbox::fileExists(installDirectory + "data\\fr.dat"));
    EXPECT_EQ(sandbox::readFile(programGroup() + "Liesmich.txt"), "hallo");
    EXPECT_EQ(sandbox::readFile(programGroup() + "readme.txt"), "hello"); // the common list's too

    EXPECT_TRUE(removeInstalledItems(installDirectory.c_str()));
    EXPECT_FALSE(sandbox::fileExists(installDirectory));
    EXPECT_FALSE(sandbox::fileExists(programGroup()));
}

// The player picks German in the options dialog of an English run: the dialog speaks German
// and counts the German list; the install copies that list's files and records the language;
// the texts stay German. Cancel instead gives the texts back in the language they had.
TEST_F(GameInstallTest, ThePlayersLanguageInTheOptionsIsInstalled)
{
    sandbox::writeLanguageTable(
        dir.file("languages.iff"),
        {{0x0409, 1252, {}},
         {0x0407, 1252, {{Str::optionsCaption, "Installieren"}, {Str::bytesUnit, " Byte"}}}});
    sandbox::FakeUiLanguage englishPlayer(0x0409, 1252);
    readStringsFile(dir.file("languages.iff").c_str(), languageWish());
    sandbox::writeFile(disc("install\\0407\\maximum.cfg"), "data\\de.dat data\n");
    sandbox::writeFile(disc("data\\de.dat"), std::string(500, 'd'));
    auto pickGerman = [](HWND d) {
        HWND list = GetDlgItem(d, IDC_OPT_LANGUAGE);
        ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 2);
        SendMessageA(list, CB_SETCURSEL, 1, 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_OPT_LANGUAGE, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        EXPECT_EQ(ui::windowText(d), "Installieren");
        EXPECT_EQ(ui::itemText(d, IDC_OPT_FULL_BYTES), "6,530 Byte"); // measured again with de.dat
    };

    std::string english = getText(Str::optionsCaption);
    driver.expect(english, [&](HWND d) {
        EXPECT_EQ(ui::itemText(d, IDC_OPT_FULL_BYTES), "6,030" + std::string(getText(Str::bytesUnit)));
        pickGerman(d);
        ui::press(d, IDCANCEL);
    });
    driver.expectBox(getText(Str::installCancelledCaption), getText(Str::installCancelledText), IDOK);
    EXPECT_FALSE(Game::install());
    EXPECT_EQ(loadedLanguage(), 0x0409); // Cancel: the texts as they were
    EXPECT_EQ(getText(Str::optionsCaption), english);

    std::string target = installDirectory;
    driver.expect(english, [&](HWND d) {
        pickGerman(d);
        strcpy(installChoiceOf(d).chosenDirectory, target.c_str());
        ui::press(d, IDC_OPT_INSTALL);
    });
    driver.expectBox(getText(Str::createDirectoryCaption), installDirectory, IDYES);
    ASSERT_TRUE(Game::install());
    EXPECT_EQ(sandbox::readFile(installDirectory + "data\\de.dat"), std::string(500, 'd'));
    EXPECT_EQ(readNumber(kGameKey, "Language"), 0x0407u);
    EXPECT_EQ(loadedLanguage(), 0x0407);
}

TEST_F(GameInstallTest, MinimumInstallWithoutDesktopIcon)
{
    sandbox::writeFile(disc("data\\a.dat"),
                       std::string(1020, 'a')); // with the program list's 5 bytes, past 1 KiB
    std::string target = installDirectory;
    CreateDirectoryA(target.c_str(), nullptr); // an existing directory needs no question
    driver.expect(getText(Str::optionsCaption), [target](HWND d) {
        strcpy(installChoiceOf(d).chosenDirectory, target.c_str());
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_OPT_MINIMUM, BN_CLICKED), 0);
        CheckDlgButton(d, IDC_OPT_DESKTOP_ICON, BST_UNCHECKED);
        ui::press(d, IDC_OPT_INSTALL);
    });
    EXPECT_TRUE(Game::install());
    EXPECT_TRUE(sandbox::fileExists(installDirectory + "data\\a.dat"));
    EXPECT_FALSE(sandbox::fileExists(installDirectory + "data\\b.dat")); // only the minimum list
    EXPECT_EQ(readNumber(kGameKey, "Install Size:"), 0u);
    EXPECT_EQ(readNumber(kUninstallKey, "EstimatedSize"), 2u); // 1,025 bytes of both lists, rounded up
    EXPECT_FALSE(sandbox::fileExists(dir.file("Desktop\\Ashkeld.lnk")));
}

TEST_F(GameInstallTest, CancelledDiscPromptBeforeTheDialog)
{
    sandbox::clearCdDrives();
    driver.expectBox(getText(Str::gameName),
                     std::string(getText(Str::discPromptStart)) + " " + getText(Str::installDiscPrompt),
                     IDCANCEL);
    driver.expectBox(getText(Str::installCancelledCaption), getText(Str::installCancelledText), IDOK);
    EXPECT_FALSE(Game::install());
    EXPECT_EQ(readString(kGameKey, "Ashkeld Installed"), "<missing>");
}

TEST_F(GameInstallTest, CancelInTheOptionsDialog)
{
    driver.expect(getText(Str::optionsCaption), [](HWND d) { ui::press(d, IDCANCEL); });
    driver.expectBox(getText(Str::installCancelledCaption), getText(Str::installCancelledText), IDOK);
    EXPECT_FALSE(Game::install());
    EXPECT_FALSE(sandbox::fileExists(installDirectory));
}

TEST_F(GameInstallTest, CancelledDiscPromptAfterTheDialog)
{
    std::string target = installDirectory;
    driver.expect(getText(Str::optionsCaption), [target](HWND d) {
        strcpy(installChoiceOf(d).chosenDirectory, target.c_str());
        DeleteFileA(disc("install\\maximum.cfg").c_str()); // the chosen list is gone from the disc
        ui::press(d, IDC_OPT_INSTALL);
    });
    driver.expectBox(getText(Str::createDirectoryCaption), installDirectory, IDYES);
    driver.expectBox(getText(Str::gameName),
                     std::string(getText(Str::discPromptStart)) + " " + getText(Str::installDiscPrompt),
                     IDCANCEL);
    driver.expectBox(getText(Str::gameName), getText(Str::installListMissingText), IDOK);
    EXPECT_FALSE(Game::install());
    EXPECT_TRUE(sandbox::fileExists(installDirectory));                    // the directory made stays
    EXPECT_EQ(std::string(RegGame::installDirectory()), installDirectory); // in memory only
}

TEST_F(GameInstallTest, TooLittleSpaceOnOneDrive)
{
    std::string root = installDirectory.substr(0, 3);
    g_tightRoot = root;
    g_tightClusters = 1; // 4,096 bytes free, 6,035 needed with the program group
    setDiskFreeSpaceFunction(tightFreeSpace);
    expectOptionsAndInstall();
    std::string text = std::string(getText(Str::diskSpaceText)) + " " + root + "\r\n" +
                       getText(Str::diskSpaceAvailableLabel) + " 4,096\r\n" +
                       getText(Str::diskSpaceRequiredLabel) + " 6,035\r\n" + getText(Str::diskSpaceAdvice);
    driver.expectBox(getText(Str::diskSpaceCaption), text, IDOK);
    EXPECT_FALSE(Game::install());
    EXPECT_FALSE(sandbox::fileExists(installDirectory + "data\\a.dat")); // nothing copied
}

TEST_F(GameInstallTest, ExactFitIsNotEnough)
{
    std::string root = installDirectory.substr(0, 3);
    g_tightRoot = root;
    setDiskFreeSpaceFunction(tightFreeSpace);
    // 6,030 + 5 bytes needed: make the free bytes exactly that by shrinking the disc's files
    sandbox::writeFile(disc("data\\c.dat"), std::string(4096 - 1000 - 2000 - 10 - 20 - 5, 'c'));
    g_tightClusters = 1;
    expectOptionsAndInstall();
    std::string text = std::string(getText(Str::diskSpaceText)) + " " + root + "\r\n" +
                       getText(Str::diskSpaceAvailableLabel) + " 4,096\r\n" +
                       getText(Str::diskSpaceRequiredLabel) + " 4,096\r\n" + getText(Str::diskSpaceAdvice);
    driver.expectBox(getText(Str::diskSpaceCaption), text, IDOK);
    EXPECT_FALSE(Game::install());
}

TEST_F(GameInstallTest, DriveLettersComparedWithoutCase)
{
    // The program group on "C:\", the install directory on "c:\": one drive, whose 4,096 free
    // bytes hold either list alone (4,095 and 5 bytes) but not both.
    sandbox::writeFile(disc("data\\c.dat"), std::string(4095 - 1000 - 2000 - 10 - 20, 'c'));
    std::string lower = installDirectory;
    lower[0] = 'c';
    installDirectory = lower;
    shellRoot()[0] = 'C';
    g_tightRoot = "C:\\";
    g_tightClusters = 1;
    setDiskFreeSpaceFunction(tightFreeSpace);
    expectOptionsAndInstall();
    std::string text = std::string(getText(Str::diskSpaceText)) + " c:\\\r\n" +
                       getText(Str::diskSpaceAvailableLabel) + " 4,096\r\n" +
                       getText(Str::diskSpaceRequiredLabel) + " 4,100\r\n" +
                       getText(Str::diskSpaceAdvice); // the drive as the install directory names it
    driver.expectBox(getText(Str::diskSpaceCaption), text, IDOK);
    EXPECT_FALSE(Game::install());
}

// The same on the 1 MiB drive t:, whose free space is exact: the game's files on "t:\" and the
// program group on "T:\" need every free byte together, which is not enough.
TEST_F(GameInstallTest, OneDriveInTwoLetterCasesNeedsRoomForBothLists)
{
    if (GetDriveTypeA("t:\\") != DRIVE_FIXED)
        GTEST_SKIP() << "no small drive t: (mounting a tmpfs needs root)";
    installDirectory = "t:\\Ashkeld Test\\";
    sandbox::removeTree(installDirectory);
    CreateDirectoryA(installDirectory.c_str(), nullptr); // there already: nothing is written before the check
    shellRoot() = "T:\\Shell\\";
    uint64_t freeBytes = 0;
    ASSERT_TRUE(getFreeSpace("t:\\", freeBytes));
    sandbox::writeFile(disc("data\\c.dat"), std::string(freeBytes - 1000 - 2000 - 10 - 20 - 5, 'c'));
    expectInstallInto(installDirectory);
    char freeText[kFormatBytesBufferSize];
    formatBytes(freeBytes, freeText);
    std::string text = std::string(getText(Str::diskSpaceText)) + " t:\\\r\n" +
                       getText(Str::diskSpaceAvailableLabel) + " " + freeText + "\r\n" +
                       getText(Str::diskSpaceRequiredLabel) + " " + freeText + "\r\n" +
                       getText(Str::diskSpaceAdvice);
    driver.expectBox(getText(Str::diskSpaceCaption), text, IDOK);
    EXPECT_FALSE(Game::install());
    EXPECT_FALSE(sandbox::fileExists(installDirectory + "data")); // nothing copied
    sandbox::removeTree(installDirectory);
}

TEST_F(GameInstallTest, FailedCopyLeavesTheGameNotInstalled)
{
    std::string target = installDirectory;
    driver.expect(getText(Str::optionsCaption), [target](HWND d) {
        strcpy(installChoiceOf(d).chosenDirectory, target.c_str());
        CreateDirectoryA(target.c_str(), nullptr);
        CreateDirectoryA((target + "data").c_str(), nullptr);
        CreateDirectoryA((target + "data\\b.dat").c_str(), nullptr); // a folder in the file's way
        ui::press(d, IDC_OPT_INSTALL);
    });
    std::string failed = std::string(getText(Str::copyFailedText)) + "\r\n\r\n(" + disc("data\\b.dat") + ")";
    HWND owner = main;
    driver.expect(getText(Str::copyFailedCaption), [failed, owner](HWND box) {
        EXPECT_EQ(ui::boxText(box), failed);
        EXPECT_EQ(GetWindow(box, GW_OWNER), owner); // shown by this thread, owned by the main dialog
        HWND bar = GetDlgItem(FindWindowA("#32770", getText(Str::installProgressTitle)), IDC_PB_BAR);
        EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 6035); // the bytes of both lists
        ui::press(box, IDOK);
    });
    driver.expectBox(getText(Str::gameName), getText(Str::installIncompleteText), IDOK);
    EXPECT_FALSE(Game::install());
    // what the install copied or made went again; what was there before stays
    EXPECT_FALSE(sandbox::fileExists(installDirectory + "data\\a.dat"));
    EXPECT_FALSE(sandbox::fileExists(installDirectory + "data\\c.dat"));
    EXPECT_FALSE(sandbox::fileExists(dir.file("Programs\\Brightmoor"))); // the second list's folders too
    EXPECT_FALSE(sandbox::fileExists(installDirectory + "install.log"));
    EXPECT_TRUE(sandbox::fileExists(installDirectory + "data\\b.dat"));
    EXPECT_EQ(readNumber(kGameKey, "Ashkeld Installed") & 0xFF, 0u); // saved by the disc search only
    EXPECT_EQ(readString(kUninstallKey, "UninstallString"), "<missing>");
    EXPECT_EQ(RegGame::record().installed, 0);
    EXPECT_TRUE(IsWindowVisible(main));
}

// Lists that share files, nest folders and spell names in other letter cases: each size shown
// is the sum of its files, learnt from folder listings while every file is locked against opening.
TEST_F(GameInstallTest, SizesOfSharedAndNestedListsComeFromListings)
{
    sandbox::writeFile(disc("install\\minimum.cfg"), "data\\a.dat data\nmaps\\deep\\m.dat maps\n");
    sandbox::writeFile(disc("install\\medium.cfg"),
                       "DATA\\A.DAT data\nmaps\\deep\\M.DAT maps\ndata\\b.dat data\n");
    sandbox::writeFile(disc("install\\maximum.cfg"), "data\\a.dat data\ndata\\b.dat data\ndata\\c.dat data\n"
                                                     "maps\\deep\\m.dat maps\nAshkeld.exe \"\"\n");
    sandbox::writeFile(disc("maps\\deep\\m.dat"), std::string(123, 'm'));
    const char* const kLocked[] = {"data\\a.dat", "data\\b.dat", "data\\c.dat", "maps\\deep\\m.dat",
                                   "Ashkeld.exe"};
    KernelHandle locks[std::size(kLocked)];
    for (size_t i = 0; i < std::size(kLocked); ++i)
        locks[i].reset(
            CreateFileA(disc(kLocked[i]).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string unit = getText(Str::bytesUnit);
    expectOptionsAndInstall([&](HWND d) {
        EXPECT_EQ(ui::itemText(d, IDC_OPT_MINIMUM_BYTES), "1,123" + unit);
        EXPECT_EQ(ui::itemText(d, IDC_OPT_MEDIUM_BYTES), "3,123" + unit);
        EXPECT_EQ(ui::itemText(d, IDC_OPT_FULL_BYTES), "6,133" + unit);
        EXPECT_EQ(ui::itemText(d, IDC_OPT_REQUIRED), "6,133");
        for (KernelHandle& lock : locks)
            lock.reset(); // the copy reads them
    });
    EXPECT_TRUE(Game::install());
    EXPECT_EQ(sandbox::readFile(installDirectory + "maps\\m.dat"), std::string(123, 'm'));
}

// The progress dialog answers at once while a large file is copied: a message sent to it from
// another thread never waits 100 ms.
TEST_F(GameInstallTest, ProgressDialogAnswersDuringTheCopy)
{
    sandbox::writeFile(disc("install\\maximum.cfg"), "data\\big.dat data\nAshkeld.exe \"\"\n");
    sandbox::writeFile(disc("data\\big.dat"), std::string(64 << 20, 'b'));
    std::atomic<bool> done{false};
    int answered = 0, unanswered = 0;
    std::string title = getText(Str::installProgressTitle);
    std::thread prober([&] {
        while (!done) {
            HWND dialog = FindWindowA("#32770", title.c_str());
            DWORD_PTR result;
            if (dialog && SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &result))
                ++answered;
            else if (dialog && IsWindow(dialog))
                ++unanswered;
            Sleep(2);
        }
    });
    expectOptionsAndInstall();
    EXPECT_TRUE(Game::install());
    done = true;
    prober.join();
    EXPECT_GT(answered, 0);
    EXPECT_EQ(unanswered, 0);
    EXPECT_EQ(sandbox::readFile(installDirectory + "data\\big.dat").size(), 64u << 20);
}

TEST_F(GameInstallTest, FailedInstallOnAFullDriveLeavesNothingBehind)
{
    if (GetDriveTypeA("t:\\") != DRIVE_FIXED)
        GTEST_SKIP() << "no small drive t: (mounting a tmpfs needs root)";
    installDirectory = "t:\\Ashkeld Test\\";
    sandbox::removeTree(installDirectory);
    sandbox::writeFile(disc("data\\c.dat"), std::string(1536 * 1024, 'c')); // more than the 1 MiB drive
    g_tightRoot = "";
    setDiskFreeSpaceFunction(tightFreeSpace); // the room check is passed: the drive fills while copying
    expectOptionsAndInstall();
    driver.expectBox(getText(Str::copyFailedCaption),
                     std::string(getText(Str::copyFailedText)) + "\r\n\r\n(" + disc("data\\c.dat") + ")",
                     IDOK);
    driver.expectBox(getText(Str::gameName), getText(Str::installIncompleteText), IDOK);
    EXPECT_FALSE(Game::install());
    EXPECT_FALSE(sandbox::fileExists("t:\\Ashkeld Test")); // not a file, not the folder, not the log
    EXPECT_FALSE(sandbox::fileExists(dir.file("Programs")));
}

TEST_F(GameInstallTest, InstallOverAnEarlierInstallKeepsOneLogThatRemovesEverything)
{
    expectOptionsAndInstall();
    ASSERT_TRUE(Game::install());
    std::string first = sandbox::readFile(installDirectory + "install.log");
    std::string target = installDirectory;
    driver.expect(getText(Str::optionsCaption), [target](HWND d) { // the same folder again, which now exists
        strcpy(installChoiceOf(d).chosenDirectory, target.c_str());
        ui::press(d, IDC_OPT_INSTALL);
    });
    ASSERT_TRUE(Game::install());
    std::string log = sandbox::readFile(installDirectory + "install.log");
    EXPECT_EQ(log.compare(0, first.size(), first), 0) << log; // continued, not started again
    EXPECT_NE(log.find("file " + installDirectory + "data\\c.dat", first.size()), std::string::npos);
    EXPECT_EQ(log.find("folder " + installDirectory, first.size()), std::string::npos) << log; // made once

    EXPECT_TRUE(removeInstalledItems(installDirectory.c_str()));
    EXPECT_FALSE(sandbox::fileExists(dir.file("Game")));
    EXPECT_FALSE(sandbox::fileExists(dir.file("Programs")));
    EXPECT_FALSE(sandbox::fileExists(dir.file("Desktop\\Ashkeld.lnk")));
    EXPECT_TRUE(sandbox::fileExists(dir.file("Desktop"))); // there before the install
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
    EXPECT_FALSE(sandbox::keyExists(kUninstallKey));
}

// Cancel while a large file is copied: No goes on to a complete install; Yes stops the copy,
// removes everything the install made and says that the game was not installed.
TEST_F(GameInstallTest, CancelAsksAndYesLeavesNothingOfTheGame)
{
    sandbox::writeFile(disc("install\\maximum.cfg"),
                       "data\\a.dat data\ndata\\big.dat data\nAshkeld.exe \"\"\n");
    sandbox::writeFile(disc("data\\big.dat"), std::string(128 << 20, 'b'));
    const int kAnswers[] = {IDNO, IDYES};
    for (int answer : kAnswers) {
        SCOPED_TRACE(answer);
        sandbox::CleanRegistry::wipe();
        installDirectory = dir.file(answer == IDNO ? "Game No\\" : "Game Yes\\"); // a fresh folder each
        expectOptionsAndInstall();
        driver.expect(getText(Str::installProgressTitle),
                      [](HWND progress) { ui::press(progress, IDC_PB_CANCEL); });
        driver.expectBox(getText(Str::gameName), getText(Str::cancelQuestion), answer);
        if (answer == IDYES)
            driver.expectBox(getText(Str::gameName), getText(Str::copyCancelledText), IDOK);
        bool installed = Game::install();
        EXPECT_TRUE(driver.allMet());
        EXPECT_EQ(installed, answer == IDNO);
        EXPECT_EQ(sandbox::fileExists(installDirectory + "data\\big.dat"), answer == IDNO);
        EXPECT_EQ(sandbox::fileExists(installDirectory), answer == IDNO) // the folder, the log, all of it
            << sandbox::treeListing(installDirectory) << sandbox::readFile(installDirectory + "install.log");
        EXPECT_EQ(sandbox::fileExists(programGroup()), answer == IDNO);
        EXPECT_EQ(sandbox::fileExists(dir.file("Desktop\\Ashkeld.lnk")), answer == IDNO);
        EXPECT_EQ(sandbox::keyExists(kUninstallKey), answer == IDNO);
        EXPECT_EQ(RegGame::record().installed, answer == IDNO ? 1 : 0);
        EXPECT_TRUE(IsWindowVisible(main));
        if (answer == IDNO) { // uninstalled again by hand for the next round
            sandbox::removeTree(installDirectory);
            sandbox::removeTree(dir.file("Programs\\"));
            DeleteFileA(dir.file("Desktop\\Ashkeld.lnk").c_str());
            RegGame::setInstalled(0);
        }
    }
}

// A folder the player chose that is there already, with a link a normal user put where the install
// would write: the install stops before it writes anything, names the link, and leaves the place it
// leads to alone; the game is not recorded, and no shortcut is made.
struct LinkCase {
    const char* name;
    const char* chosen;     // below the test folder
    const char* link;       // the link, below the test folder: also the path the message names
    const char* unixTarget; // null: a second name of the victim file (a hard link)
};

class GameInstallLinkTest : public GameInstallTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(GameInstallLinkTest, LinkInTheChosenFolderStopsTheInstall)
{
    const LinkCase& c = GetParam();
    sandbox::writeFile(dir.file("victim.txt"), "victim");
    sandbox::writeFile(dir.file("elsewhere\\keep.txt"), "keep");
    CreateDirectoryA(dir.file("Game").c_str(), nullptr);
    std::unique_ptr<sandbox::UnixLink> link;
    if (c.unixTarget) {
        link.reset(new sandbox::UnixLink(dir.file(c.link), c.unixTarget));
        ASSERT_TRUE(link->made());
    } else {
        ASSERT_TRUE(CreateHardLinkA(dir.file(c.link).c_str(), dir.file("victim.txt").c_str(), nullptr));
    }
    expectInstallInto(dir.file(c.chosen));
    driver.expectBox(getText(Str::gameName),
                     std::string(getText(Str::linkInTheWayText)) + "\r\n\r\n" + dir.file(c.link) +
                         "\r\n\r\n" + getText(Str::installCancelledText),
                     IDOK);
    EXPECT_FALSE(Game::install());
    EXPECT_TRUE(driver.allMet());
    EXPECT_EQ(sandbox::readFile(dir.file("victim.txt")), "victim");
    for (const char* written : {"install.log", "data", "a.dat", "Ashkeld.exe", "Game"})
        EXPECT_FALSE(sandbox::fileExists(dir.file("elsewhere\\") + written)) << written;
    EXPECT_FALSE(recordedAsInstalled()); // the record holds only what the disc search saved
    EXPECT_FALSE(uninstallEntryExists());
    EXPECT_FALSE(sandbox::fileExists(dir.file("Desktop\\Ashkeld.lnk")));
    EXPECT_FALSE(sandbox::fileExists(dir.file("Programs")));
    EXPECT_TRUE(IsWindowVisible(main));
}

const LinkCase kLinkCases[] = {
    {"LogFile", "Game\\", "Game\\install.log", "../victim.txt"},
    {"ListedFolder", "Game\\", "Game\\data", "../elsewhere"},
    {"ListedFile", "Game\\", "Game\\Ashkeld.exe", "../victim.txt"},
    {"SecondNameOfAFile", "Game\\", "Game\\Ashkeld.exe", nullptr},
    {"ChosenFolder", "Linked\\", "Linked", "elsewhere"},
    {"FolderOnTheWay", "Way\\Game\\", "Way", "elsewhere"},
};

INSTANTIATE_TEST_SUITE_P(Links, GameInstallLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// The folders the install makes, passed through the folder seam: the path and the descriptor in
// the system's text form.
std::vector<std::pair<std::string, std::string>> g_madeFolders;

BOOL WINAPI recordMadeFolder(LPCSTR path, LPSECURITY_ATTRIBUTES attributes)
{
    g_madeFolders.push_back(
        {path, sandbox::accessListText(attributes ? attributes->lpSecurityDescriptor : nullptr)});
    return CreateDirectoryA(path, nullptr);
}

// Every folder the install makes on the way to the game folder and below it gets the descriptor
// of folders only administrators change; a game folder that was there keeps its own, and the
// Start menu's program group is made as before.
TEST_F(GameInstallTest, FoldersTheInstallMakesAreForAdministratorsOnly)
{
    struct SeamReset {
        ~SeamReset() { AdminAcl::setCreateFolderFunction(nullptr); }
    } reset;
    AdminAcl::setCreateFolderFunction(recordMadeFolder);
    AdminAcl::Descriptor descriptor;
    ASSERT_NE(descriptor.attributes(), nullptr);
    std::string adminOnly = sandbox::accessListText(descriptor.attributes()->lpSecurityDescriptor);
    CreateDirectoryA(dir.file("Existing").c_str(), nullptr);
    const struct {
        std::string chosen;
        std::vector<std::string> made;
    } cases[] = {
        {dir.file("New\\Game\\"), {dir.file("New"), dir.file("New\\Game"), dir.file("New\\Game\\data")}},
        {dir.file("Existing\\"), {dir.file("Existing\\data")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        sandbox::CleanRegistry::wipe();
        g_madeFolders.clear();
        expectInstallInto(c.chosen);
        ASSERT_TRUE(Game::install());
        std::vector<std::string> made;
        for (const auto& folder : g_madeFolders) {
            made.push_back(folder.first);
            EXPECT_EQ(folder.second, adminOnly) << folder.first;
        }
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(sandbox::readFile(c.chosen + "data\\c.dat"), std::string(3000, 'c'));
        EXPECT_TRUE(sandbox::fileExists(programGroup() + "readme.txt"));
    }
}

class GamePlayTest : public GameInstallTest {};

TEST_F(GamePlayTest, PlayWaitsForTheGameWithTheOwnerHidden)
{
    RegGame::setInstallDirectory(installDirectory.c_str());
    CreateDirectoryA(installDirectory.c_str(), nullptr);
    CopyFileA(ui::buildPath("Companions\\exitprobe.exe").c_str(), (installDirectory + "Ashkeld.exe").c_str(),
              FALSE);
    Game::play();
    std::string log = sandbox::readFile(installDirectory + "exitprobe.log");
    EXPECT_NE(log.find(installDirectory.substr(0, installDirectory.size() - 1)), std::string::npos) << log;
    EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(GamePlayTest, MissingGameForgetsTheInstallation)
{
    RegGame::setInstallDirectory(installDirectory.c_str());
    RegGame::setInstalled(1);
    RegGame::save();
    std::string path = installDirectory + "Ashkeld.exe";
    driver.expect("(MISC (2)) Cannot execute file:", [](HWND box) { ui::press(box, IDOK); });
    driver.expectBox(getText(Str::gameName), std::string(getText(Str::gameNotStartedText)) + " " + path,
                     IDOK);
    driver.expectBox(getText(Str::removedInstallCaption),
                     std::string(getText(Str::removedInstallText)) + "\r\n" +
                         getText(Str::removedInstallText) + " '" + getText(Str::gameName) + "'",
                     IDOK);
    Game::play();
    EXPECT_EQ(RegGame::record().installed, 0);
    EXPECT_EQ(readString(kGameKey, "Installed To:"), "<missing>"); // the record is deleted
}

} // namespace
