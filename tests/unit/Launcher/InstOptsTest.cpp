/*
 * These tests cover the install options dialog and its helpers. They check formatBytes' digit
 * grouping, the dialog opened with a Game::State as its parameter, the default folder search, and
 * a language row that appears only when the table offers more than one language the system can
 * show. The fixture replaces the disk free space query with a fake, so Available is always 12,288.
 * It gives the dialog a chosen directory buffer from MT_ALLOC and removes C:\GaMeS around each
 * test, so the folder search starts from a known drive. Each test queues the windows it expects
 * before calling run(), whose result is the dialog's end code: 0 after Cancel and 1 after Install.
 */
#include "InstOpts.h"

#include "Core/MemTrack.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Game.h"
#include "LangTable.h"
#include "LayoutCheck.h"
#include "Program.h"
#include "Sandbox.h"
#include "Startup.h"
#include "UiDriver.h"
#include "Win/FreeSpace.h"
#include "Win/HwndStck.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every drive reports 3 free clusters of 8 sectors of 512 bytes: 12,288 bytes.
BOOL WINAPI fakeFreeSpace(LPCSTR, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                          LPDWORD totalClusters)
{
    *sectorsPerCluster = 8;
    *bytesPerSector = 512;
    *freeClusters = 3;
    *totalClusters = 10;
    return TRUE;
}

TEST(FormatBytesTest, GroupsOfThreeDigits)
{
    struct Case {
        uint64_t value;
        const char* text;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1,000"},
                 {1234567, "1,234,567"},
                 {100000, "100,000"},
                 {UINT64_MAX, "18,446,744,073,709,551,615"}};
    // The largest value is 26 characters with its six commas, so it checks that the buffer holds
    // the longest possible text.
    for (const Case& c : cases) {
        char buffer[kFormatBytesBufferSize];
        // The '#' filler shows any stray write. For "1,000", the terminator is at index 5 and
        // index 6 must still be '#'.
        memset(buffer, '#', sizeof buffer);
        formatBytes(c.value, buffer);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[strlen(c.text) + 1], '#'); // nothing written past the terminator
    }
}

class InstallOptionsTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // A games folder at a drive root changes the proposed directory, so one left behind by an
        // earlier test is removed first.
        RemoveDirectoryA("C:\\GaMeS");
        setDiskFreeSpaceFunction(fakeFreeSpace);
        // The dialog writes the chosen path into this buffer, which TearDown frees.
        game.chosenDirectory = static_cast<char*>(MT_ALLOC(Game::kDirectoryBufferSize));
        game.chosenDirectory[0] = '\0';
        game.installSizes[0] = 1000;
        game.installSizes[1] = 1234567;
        game.installSizes[2] = 98765432100ull;
        // Medium is stored, but the dialog opens on full. Install therefore records 2 unless the
        // test picks medium, and Cancel leaves 1, so the two outcomes can be told apart.
        game.sizeIndex = 1;
        // Uses the real search, so the Directory field shows what that search finds.
        game.proposeDirectory = Game::findDefaultInstallDirectory;
    }
    void TearDown() override
    {
        // Puts back the real query before the next test.
        setDiskFreeSpaceFunction(nullptr);
        MT_FREE(game.chosenDirectory);
        StartupTest::TearDown();
        RemoveDirectoryA("C:\\GaMeS");
    }

    INT_PTR run()
    {
        // The state goes in as the dialog's parameter, and the result is the code the dialog ends
        // with.
        return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_INSTALL_OPTIONS), nullptr,
                               installOptionsProc, reinterpret_cast<LPARAM>(&game));
    }
    static std::string caption() { return getText(Str::optionsCaption); }
    static void setDirectory(HWND dialog, const char* directory)
    {
        // Writes the path both into the buffer that installChoiceOf(dialog) returns and into the
        // visible field, so the two agree.
        strcpy(installChoiceOf(dialog).chosenDirectory, directory);
        SetDlgItemTextA(dialog, IDC_OPT_DIRECTORY, directory);
    }

    ui::UiDriver driver;
    Game::State game;
};

TEST_F(InstallOptionsTest, OpensWithFullSelectedAndTheBoxTicked)
{
    std::string unit = getText(Str::bytesUnit);
    driver.expect(caption(), [&](HWND d) {
        EXPECT_EQ(ui::itemText(d, IDC_OPT_MINIMUM_BYTES), "1,000" + unit); // sizes with their unit
        EXPECT_EQ(ui::itemText(d, IDC_OPT_MEDIUM_BYTES), "1,234,567" + unit);
        EXPECT_EQ(ui::itemText(d, IDC_OPT_FULL_BYTES), "98,765,432,100" + unit);
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_OPT_FULL), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_OPT_MINIMUM), BST_UNCHECKED);
        EXPECT_EQ(ui::itemText(d, IDC_OPT_DESCRIPTION), getText(Str::optionsFullDescription));
        EXPECT_EQ(ui::itemText(d, IDC_OPT_REQUIRED), "98,765,432,100"); // no unit here
        // 3 clusters × 8 sectors × 512 bytes, as reported by fakeFreeSpace.
        EXPECT_EQ(ui::itemText(d, IDC_OPT_AVAILABLE), "12,288");
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_OPT_DESKTOP_ICON), BST_CHECKED);
        EXPECT_EQ(ui::itemText(d, IDC_OPT_DIRECTORY),
                  RegGame::installDirectory()); // no games folder anywhere
        EXPECT_EQ(ui::itemText(d, IDC_OPT_INSTALL), getText(Str::optionsInstallLabel));
        EXPECT_EQ(ui::itemText(d, IDC_OPT_CHANGE_DIRECTORY), getText(Str::optionsChangeDirectoryLabel));
        EXPECT_EQ(ui::itemText(d, IDCANCEL), getText(Str::optionsCancelLabel));
        EXPECT_EQ(ui::itemText(d, IDC_OPT_DESKTOP_ICON), getText(Str::optionsDesktopIconLabel));
        EXPECT_EQ(ui::itemText(d, IDC_OPT_INSTALL_TO_LABEL), getText(Str::optionsInstallToLabel));
        EXPECT_EQ(game.optionsWindow, d);
        ui::press(d, IDCANCEL);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(game.sizeIndex, 1); // Cancel keeps the earlier choice
}

TEST_F(InstallOptionsTest, SizeChangeRefreshesDescriptionAndRequiredBytes)
{
    driver.expect(caption(), [](HWND d) {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_OPT_MINIMUM, BN_CLICKED), 0);
        EXPECT_EQ(ui::itemText(d, IDC_OPT_DESCRIPTION), getText(Str::optionsMinimumDescription));
        EXPECT_EQ(ui::itemText(d, IDC_OPT_REQUIRED), "1,000");
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_OPT_FULL), BST_UNCHECKED);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_OPT_MEDIUM, BN_CLICKED), 0);
        EXPECT_EQ(ui::itemText(d, IDC_OPT_DESCRIPTION), getText(Str::optionsMediumDescription));
        EXPECT_EQ(ui::itemText(d, IDC_OPT_REQUIRED), "1,234,567");
        setDirectory(d, "C:\\");
        CheckDlgButton(d, IDC_OPT_DESKTOP_ICON, BST_UNCHECKED);
        ui::press(d, IDC_OPT_INSTALL); // an existing directory ends the dialog at once
    });
    // 1 is Install's code. Medium was picked last, which gives index 1, and the unticked box
    // clears desktopIcon.
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(game.sizeIndex, 1);
    EXPECT_FALSE(game.desktopIcon);
}

TEST_F(InstallOptionsTest, MissingDirectoryAsksAndNoKeepsTheDialog)
{
    driver.expect(caption(), [](HWND d) {
        setDirectory(d, "C:\\Not There Yet\\");
        ui::press(d, IDC_OPT_INSTALL);
    });
    // No returns to the dialog, so the second Install asks again; Yes ends the dialog with full
    // still selected, which gives index 2.
    driver.expectBox(getText(Str::createDirectoryCaption), "C:\\Not There Yet\\", IDNO);
    driver.expect(caption(), [](HWND d) { ui::press(d, IDC_OPT_INSTALL); });
    driver.expectBox(getText(Str::createDirectoryCaption), "C:\\Not There Yet\\", IDYES);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(game.sizeIndex, 2);
    EXPECT_TRUE(game.desktopIcon);
    EXPECT_FALSE(sandbox::fileExists("C:\\Not There Yet")); // validation creates nothing
}

TEST_F(InstallOptionsTest, UnusableDriveShowsItsRootAsTyped)
{
    driver.expect(caption(), [](HWND d) {
        setDirectory(d, "q:\\Games\\");
        ui::press(d, IDC_OPT_INSTALL);
    });
    // The root is shown as typed, in lower case, whereas the chooser's own box upper-cases it.
    driver.expectBox(getText(Str::optionsDriveUnavailableCaption), "q:\\", IDOK);
    driver.expect(caption(), [](HWND d) { ui::press(d, IDCANCEL); });
    EXPECT_EQ(run(), 0);
}

TEST_F(InstallOptionsTest, ChangeDirectoryTakesTheChoosersPath)
{
    driver.expect(caption(), [](HWND d) { ui::press(d, IDC_OPT_CHANGE_DIRECTORY); });
    // Change Directory opens the chooser. Its typed path gains a final backslash in the
    // confirmation, and that path is what the options field then shows.
    driver.expect(getText(Str::chooserCaption), [](HWND chooser) {
        EXPECT_EQ(ui::itemText(chooser, IDC_PATH_EDIT), "C:\\"); // starts at the Windows drive root
        SetDlgItemTextA(chooser, IDC_PATH_EDIT, "C:\\Brightmoor\\Ashkeld");
        ui::press(chooser, IDOK);
    });
    driver.expectBox(getText(Str::confirmDirectoryCaption), "C:\\Brightmoor\\Ashkeld\\", IDYES);
    driver.expect(caption(), [](HWND d) {
        EXPECT_EQ(ui::itemText(d, IDC_OPT_DIRECTORY), "C:\\Brightmoor\\Ashkeld\\");
        ui::press(d, IDCANCEL);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_STREQ(game.chosenDirectory, "C:\\Brightmoor\\Ashkeld\\"); // kept after Cancel
}

TEST_F(InstallOptionsTest, GamesFolderAtADriveRootIsProposed)
{
    CreateDirectoryA("C:\\GaMeS", nullptr);
    char proposed[Game::kDirectoryBufferSize];
    // The search keeps the drive letter as it iterates it and the folder name as the disk spells
    // it.
    Game::findDefaultInstallDirectory(proposed, sizeof proposed);
    EXPECT_STREQ(proposed, "c:\\GaMeS\\Ashkeld OEM\\"); // letter as iterated, name as found
}

TEST_F(InstallOptionsTest, GamerFolderOrGameFileIsNotProposed)
{
    CreateDirectoryA("C:\\gamer", nullptr);
    sandbox::writeFile("C:\\game", "not a folder");
    char proposed[Game::kDirectoryBufferSize];
    // Neither a longer name nor a plain file counts as a games folder, so the registry default is
    // proposed.
    Game::findDefaultInstallDirectory(proposed, sizeof proposed);
    EXPECT_STREQ(proposed, RegGame::installDirectory());
    RemoveDirectoryA("C:\\gamer");
    DeleteFileA("C:\\game");
}

// The options dialog on a disc of several languages: a list of those the player may pick, each
// in its own name, in a row the dialog makes room for; picking one speaks it.
class LanguageRowTest : public InstallOptionsTest {
  protected:
    void SetUp() override
    {
        InstallOptionsTest::SetUp();
        // The table lives in a temporary directory that is removed with the fixture.
        path = dir.file("install.iff");
    }
    void TearDown() override
    {
        InstallOptionsTest::TearDown();
        loadLikeTheLauncher(); // the build's table again for the next test
    }
    // The table of these languages, read as a player of the English system reads it.
    void readTable(const std::vector<sandbox::TestLanguage>& languages)
    {
        sandbox::writeLanguageTable(path, languages);
        readStringsFile(path.c_str(), LanguageWish());
        // Re-reads the default directory in the table's language, which RegGame::installDirectory
        // then returns.
        RegGame::retextDefaultDirectory();
    }
    static std::vector<std::string> entries(HWND d)
    {
        std::vector<std::string> names;
        HWND list = GetDlgItem(d, IDC_OPT_LANGUAGE);
        // CB_GETLBTEXT copies into a fixed 80-byte buffer, so listed names are assumed to be
        // shorter than that.
        for (LRESULT at = 0; at < SendMessageA(list, CB_GETCOUNT, 0, 0); ++at) {
            char name[80] = "";
            SendMessageA(list, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(name));
            names.push_back(name);
        }
        return names;
    }
    static void pick(HWND d, int entry)
    {
        HWND list = GetDlgItem(d, IDC_OPT_LANGUAGE);
        SendMessageA(list, CB_SETCURSEL, entry, 0);
        // CB_SETCURSEL does not notify the parent, so the selection change is sent as the combo
        // box would send it.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_OPT_LANGUAGE, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
    }
    // Where a control's top lies, in the dialog's units.
    static int topInDialogUnits(HWND d, int id)
    {
        RECT place;
        GetWindowRect(GetDlgItem(d, id), &place);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&place), 2);
        RECT unit = {0, 0, 4, 8};
        MapDialogRect(d, &unit);
        // MapDialogRect turns 8 vertical dialog units into pixels, and MulDiv scales the other
        // way. For example, if 8 units are 16 pixels, a top at 324 pixels gives 162.
        return MulDiv(place.top, 8, unit.bottom);
    }

    sandbox::TempDir dir;
    std::string path;
    // Fakes an English interface with code page 1252, so tables in other code pages cannot be
    // shown.
    sandbox::FakeUiLanguage english{0x0409, 1252};
};

// German replaces only these four texts. The default directory entry is what the dialog proposes
// once German is picked.
const std::vector<std::pair<int, std::string>> kGerman = {
    {Str::optionsCaption, "Spiel installieren"},
    {Str::optionsInstallLabel, "&Installieren"},
    {Str::bytesUnit, " Byte"},
    {Str::defaultInstallDirectory, "C:\\Spiele\\Ashkeld OEM"}};

// One language, or tables that name none: the dialog as it always was, without the row.
TEST_F(LanguageRowTest, OneLanguageHasNoRow)
{
    // The three tables are one language, two entries naming none, and English with Polish in 1250,
    // which this system cannot show. Each leaves at most one language to offer, so no row appears.
    for (const auto& languages : std::vector<std::vector<sandbox::TestLanguage>>{
             {{0x0409, 1252, {}}}, {{0, 0, {}}, {0, 0, {}}}, {{0x0409, 1252, {}}, {0x0415, 1250, {}}}}) {
        readTable(languages);
        driver.expect(caption(), [](HWND d) {
            EXPECT_EQ(GetDlgItem(d, IDC_OPT_LANGUAGE), nullptr);
            EXPECT_EQ(GetDlgItem(d, IDC_OPT_LANGUAGE_LABEL), nullptr);
            EXPECT_EQ(topInDialogUnits(d, IDC_OPT_INSTALL), 162); // where the template puts it
            ui::press(d, IDCANCEL);
        });
        EXPECT_EQ(run(), 0);
    }
}

// Each language the system can show is listed in its own name, in the table's order, the one
// shown selected; Polish texts in 1250 are not offered on a system in 1252. The buttons move
// down by the row, and nothing overlaps.
TEST_F(LanguageRowTest, ListsTheLanguagesInTheirOwnNames)
{
    // Of the six languages, Polish in 1250 is dropped, which leaves five entries in table order.
    readTable({{0x0409, 1252, {}},
               {0x0407, 1252, kGerman},
               {0x040C, 1252, {}},
               {0x0415, 1250, {}},
               {0x0C0A, 1252, {}},
               {0x0410, 1252, {}}});
    driver.expect(caption(), [](HWND d) {
        EXPECT_EQ(entries(d), (std::vector<std::string>{"English", "Deutsch",
                                                        "Fran\xE7"
                                                        "ais",
                                                        "Espa\xF1"
                                                        "ol",
                                                        "Italiano"}));
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_OPT_LANGUAGE, CB_GETCURSEL, 0, 0), 0);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_OPT_LANGUAGE)));
        EXPECT_EQ(ui::itemText(d, IDC_OPT_LANGUAGE_LABEL), getText(Str::optionsLanguageLabel));
        // The row pushes Install down by 16 dialog units, from 162 to 178.
        EXPECT_EQ(topInDialogUnits(d, IDC_OPT_INSTALL), 178);
        EXPECT_EQ(ui::layoutProblems(d), "");
        ui::press(d, IDCANCEL);
    });
    EXPECT_EQ(run(), 0);
}

// Picking German re-texts the dialog and proposes German's default folder; a folder the player
// chose stays through later changes; Cancel gives back the language the dialog opened in.
TEST_F(LanguageRowTest, PickingALanguageSpeaksItUntilCancel)
{
    readTable({{0x0409, 1252, {}}, {0x0407, 1252, kGerman}});
    driver.expect(caption(), [](HWND d) {
        // Entry 1 is German. Picking it loads German, re-texts the dialog and replaces the
        // untouched directory with German's default.
        pick(d, 1);
        EXPECT_EQ(loadedLanguage(), 0x0407);
        EXPECT_EQ(ui::windowText(d), "Spiel installieren");
        EXPECT_EQ(ui::itemText(d, IDC_OPT_INSTALL), "&Installieren");
        EXPECT_EQ(ui::itemText(d, IDC_OPT_FULL_BYTES), "98,765,432,100 Byte");
        EXPECT_EQ(ui::itemText(d, IDC_OPT_DIRECTORY), "C:\\Spiele\\Ashkeld OEM\\");
        EXPECT_EQ(ui::itemText(d, IDC_OPT_DESCRIPTION), getText(Str::optionsFullDescription));
        ui::press(d, IDC_OPT_CHANGE_DIRECTORY);
    });
    driver.expect(getText(Str::chooserCaption), [](HWND chooser) {
        SetDlgItemTextA(chooser, IDC_PATH_EDIT, "C:\\Brightmoor\\Ashkeld");
        ui::press(chooser, IDOK);
    });
    driver.expectBox(getText(Str::confirmDirectoryCaption), "C:\\Brightmoor\\Ashkeld\\", IDYES);
    // After the chooser returns, the dialog still speaks German, so it is expected under the
    // German caption.
    driver.expect("Spiel installieren", [](HWND d) {
        pick(d, 0);
        EXPECT_EQ(ui::windowText(d), caption());
        EXPECT_EQ(ui::itemText(d, IDC_OPT_DIRECTORY), "C:\\Brightmoor\\Ashkeld\\"); // the player's own
        // German is picked again just before Cancel, to show that Cancel restores English
        // regardless.
        pick(d, 1);
        ui::press(d, IDCANCEL);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(loadedLanguage(), 0x0409);
    // Cancel reloads English, and with it English's default directory.
    EXPECT_STREQ(RegGame::installDirectory(), "C:\\Games\\Ashkeld OEM\\"); // English's default again
}

// A language whose lists cannot be measured (the player gave up the disc prompt), or whose
// texts are gone with the disc, is not taken: the dialog stays in the language it speaks.
TEST_F(LanguageRowTest, AChangeThatCannotBeReadLeavesTheDialogAsItWas)
{
    readTable({{0x0409, 1252, {}}, {0x0407, 1252, kGerman}});
    // If measuring fails, German is not loaded and the selection returns to English.
    game.measureSizes = [](InstallChoice&) { return false; };
    auto german = [this](HWND d) {
        pick(d, 1);
        EXPECT_EQ(loadedLanguage(), 0x0409);
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_OPT_LANGUAGE, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(ui::windowText(d), caption());
        ui::press(d, IDCANCEL);
    };
    driver.expect(caption(), german);
    EXPECT_EQ(run(), 0);

    game.measureSizes = [](InstallChoice&) { return true; };
    driver.expect(caption(), [this, german](HWND d) {
        // Measuring now succeeds, but the table is deleted before the pick, so German's texts
        // cannot be read and the outcome is the same.
        DeleteFileA(path.c_str());
        german(d);
    });
    EXPECT_EQ(run(), 0);
}

} // namespace
