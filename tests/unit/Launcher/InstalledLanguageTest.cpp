// Whole runs of the launcher and the uninstaller in-process, from their entry functions, with a
// string table of three languages: they speak the language the game was installed in, whatever the
// language of the player who starts them, and the player's language while none is recorded.
#include "Win.h"

#include "Core/StrTable.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "LangTable.h"
#include "Program.h"
#include "Sandbox.h"
#include "SmallGame.h"
#include "UiDriver.h"
#include "Uninst.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

namespace {

constexpr const char* kEnglishCaption = "Talvorn: Ashkeld";
constexpr const char* kGermanCaption = "Talvorn: Ashkeld (Deutsch)";
constexpr const char* kFrenchCaption = "Talvorn: Ashkeld (Francais)";
constexpr const char* kGermanUninstall = "Talvorn: Ashkeld deinstallieren";
constexpr const char* kFrenchUninstall = "Desinstaller Talvorn: Ashkeld";

struct LanguageCase {
    const char* name;
    DWORD recorded; // the record's "Language", 0 for none
    LANGID uiLanguage;
    UINT codePage;
    const char* mainCaption;
    const char* uninstallCaption;
};

void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr const char* kGermanOptions = "Installationsoptionen";
constexpr const char* kFrenchOptions = "Options d'installation";

// The build's texts as English, German and French tables, in a folder "disc" of the test's own.
class LanguageRunTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        InitCommonControls();
        sandbox::clearCdDrives();
        SetCurrentDirectoryA(ui::buildPath("").c_str());
        ASSERT_TRUE(loadStrings()); // the build's texts, which the three tables are made from
        table = dir.file("disc\\install.iff");
        sandbox::writeLanguageTable(table, {{0x0409, 1252, {}},
                                            {0x0407,
                                             1252,
                                             {{Str::mainCaption, kGermanCaption},
                                              {Str::uninstallCaption, kGermanUninstall},
                                              {Str::optionsCaption, kGermanOptions}}},
                                            {0x040C,
                                             1252,
                                             {{Str::mainCaption, kFrenchCaption},
                                              {Str::uninstallCaption, kFrenchUninstall},
                                              {Str::optionsCaption, kFrenchOptions}}}});
        cancelledCaption = getText(Str::installCancelledCaption);
        cancelledText = getText(Str::installCancelledText);
        freeStrings();
    }
    void TearDown() override
    {
        sandbox::clearCdDrives();
        SetCurrentDirectoryA(ui::buildPath("").c_str());
    }

    static void recordLanguage(DWORD language)
    {
        HKEY key;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, sandbox::kGameKey, 0, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language),
                       sizeof language);
        RegCloseKey(key);
    }

    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;
    ui::UiDriver driver{20000};
    std::string table;
    std::string cancelledCaption; // the same in every table
    std::string cancelledText;
};

class InstalledLanguageTest : public LanguageRunTest, public ::testing::WithParamInterface<LanguageCase> {
  protected:
    void SetUp() override
    {
        LanguageRunTest::SetUp();
        RegGame::resetToDefaults();
        game = sandbox::installSmallGame(dir.path(), {table});
        RegGame::releaseRecord();
        if (GetParam().recorded)
            recordLanguage(GetParam().recorded);
    }

    sandbox::SmallGame game;
};

// The launcher started from the disc's folder shows its main dialog in that language; Quit.
TEST_P(InstalledLanguageTest, LauncherSpeaksIt)
{
    const LanguageCase& c = GetParam();
    sandbox::FakeUiLanguage player(c.uiLanguage, c.codePage);
    SetCurrentDirectoryA(dir.file("disc").c_str());
    driver.expect(c.mainCaption, [](HWND main) { ui::press(main, IDCANCEL); });
    EXPECT_EQ(launcherMain(GetModuleHandleA(nullptr), ""), 0);
    EXPECT_TRUE(driver.allMet());
}

// The uninstaller reads the game folder's table and asks in that language; No.
TEST_P(InstalledLanguageTest, UninstallerSpeaksIt)
{
    const LanguageCase& c = GetParam();
    sandbox::FakeUiLanguage player(c.uiLanguage, c.codePage);
    driver.expect(c.uninstallCaption, [](HWND box) { ui::press(box, IDNO); });
    std::string commandLine = "\"" + game.folder.substr(0, game.folder.size() - 1) + "\"";
    EXPECT_EQ(Uninstall::programMain(GetModuleHandleA(nullptr), commandLine.c_str()), Uninstall::kCancelled);
    EXPECT_TRUE(driver.allMet());
    EXPECT_TRUE(sandbox::keyExists(sandbox::kGameKey)); // nothing removed
}

INSTANTIATE_TEST_SUITE_P(
    Players, InstalledLanguageTest,
    ::testing::Values(
        LanguageCase{"GermanInstallFrenchPlayer", 0x0407, 0x040C, 1252, kGermanCaption, kGermanUninstall},
        LanguageCase{"GermanInstallPolishSystem", 0x0407, 0x0415, 1250, kGermanCaption, kGermanUninstall},
        LanguageCase{"FrenchInstallEnglishPlayer", 0x040C, 0x0409, 1252, kFrenchCaption, kFrenchUninstall},
        LanguageCase{"NoneRecordedFrenchPlayer", 0, 0x0C0C, 1252, kFrenchCaption, kFrenchUninstall},
        LanguageCase{"RecordedNotOnDiscGermanPlayer", 0x0410, 0x0407, 1252, kGermanCaption, kGermanUninstall},
        LanguageCase{"NoneRecordedPolishPlayer", 0, 0x0415, 1250, kEnglishCaption,
                     "Uninstall Talvorn: Ashkeld"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// The elevated copy installs in the language its parent told it, not in its own player's; told
// none, it chooses as its parent would.
TEST_F(LanguageRunTest, ElevatedCopySpeaksAsItsParentTold)
{
    std::string disc = sandbox::cdRoot(0);
    ASSERT_TRUE(CopyFileA(table.c_str(), (disc + "install.iff").c_str(), FALSE));
    for (const char* name : {"minimum.cfg", "medium.cfg", "maximum.cfg"})
        sandbox::writeFile(disc + "install\\" + name, "data\\a.dat data\r\n");
    sandbox::writeFile(disc + "install\\programs.cfg", "install\\readme.txt \"\"\r\n");
    sandbox::writeFile(disc + "install\\readme.txt", "hello");
    sandbox::writeFile(disc + "data\\a.dat", "a");
    SetCurrentDirectoryA(dir.path().c_str()); // no texts here: the copy reads only the disc's
    sandbox::FakeUiLanguage french(0x040C, 1252);
    std::string parent =
        "/action:install /parent:" + std::to_string(GetCurrentProcessId()) + " /drive:" + disc[0];
    for (const auto& run :
         {std::make_pair(parent + " /lang:0407", kGermanOptions), std::make_pair(parent, kFrenchOptions)}) {
        ui::UiDriver copy{20000};
        copy.expect(run.second, [](HWND options) { ui::press(options, IDCANCEL); });
        copy.expectBox(cancelledCaption, cancelledText, IDOK);
        EXPECT_EQ(launcherMain(GetModuleHandleA(nullptr), run.first.c_str()), 0) << run.first;
        EXPECT_TRUE(copy.allMet()) << run.first;
    }
}

} // namespace
