#include "Engine/Translate.h"

#include "Core/Iff.h"
#include "Core/MemTrack.h"
#include "IffBytes.h"
#include "LangTable.h"
#include "Program.h"
#include "Sandbox.h"
#include "Ui/InsertCd.h"
#include "UiDriver.h"
#include "Win/AppInst.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace iffbytes;

// A string table file. A chunk follows "TEXT", so that even an empty "TEXT" lies inside "LANG",
// whose length is counted the usual way.
std::string stringFile(const std::string& text)
{
    return form("DATA", form("LANG", chunk("TEXT", text) + chunk("VERS", "1")));
}

void readFrom(const std::string& file)
{
    Iff reader(file.data(), file.size());
    readStrings(reader);
}

std::vector<std::string> table()
{
    std::vector<std::string> strings;
    for (int id = 0; id < stringCount(); ++id)
        strings.push_back(getText(id));
    return strings;
}

class TranslateTest : public ::testing::Test {
  protected:
    void SetUp() override { MemTrack::enable(); }
    void TearDown() override { freeStrings(); } // the tracker's guard words catch any overrun here
};

struct IndexCase {
    const char* name;
    std::string text; // the "TEXT" chunk's bytes
    std::vector<std::string> strings;
};

void PrintTo(const IndexCase& c, std::ostream* os)
{
    *os << c.name;
}

class StringIndexTest : public TranslateTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(StringIndexTest, StringsAreTheTextsBetweenNuls)
{
    const IndexCase& c = GetParam();
    readFrom(stringFile(c.text));
    EXPECT_EQ(table(), c.strings);
    EXPECT_STREQ(getText(stringCount()), "INSTALLER BUG STRING");
    EXPECT_STREQ(getText(-1), "INSTALLER BUG STRING");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StringIndexTest,
    ::testing::Values(IndexCase{"EmptyMiddleString", raw("A\0\0B\0"), {"A", "", "B"}},
                      IndexCase{"TwoStrings", raw("A\0BC\0"), {"A", "BC"}},
                      IndexCase{"OneEmptyString", raw("\0"), {""}},
                      // Bytes after the last NUL are no string; the table stays inside the chunk.
                      IndexCase{"UnterminatedTail", raw("A\0BC"), {"A"}}, IndexCase{"NoNulAtAll", "AB", {}},
                      IndexCase{"EmptyChunk", "", {}}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST_F(TranslateTest, TextsPointIntoOneBlock)
{
    readFrom(stringFile(raw("A\0BC\0")));
    EXPECT_EQ(getText(Str::confirmDirectoryCaption), getText(Str::discPromptStart) + 2); // no copy per string
    EXPECT_EQ(getText(Str::confirmDirectoryCaption), getText(Str::confirmDirectoryCaption));
}

TEST_F(TranslateTest, OtherNodesAroundLangAndTextAreSkipped)
{
    std::string lang =
        form("LANG", chunk("NOTE", "abc") + form("TEXT", chunk("TEXT", "no")) + chunk("TEXT", raw("yes\0")));
    readFrom(form("DATA", chunk("VERS", raw("\x01")) + form("INFO", chunk("TEXT", raw("no\0"))) + lang));
    EXPECT_EQ(table(), std::vector<std::string>{"yes"});
}

TEST_F(TranslateTest, FreeReleasesTheTable)
{
    unsigned before = MemTrack::liveBytes();
    readFrom(stringFile(raw("A\0BC\0")));
    freeStrings();
    EXPECT_EQ(MemTrack::liveBytes(), before);
    EXPECT_EQ(stringCount(), 0);
    EXPECT_STREQ(getText(Str::discPromptStart), "INSTALLER BUG STRING");
}

TEST_F(TranslateTest, MissingPartsAreFatal)
{
    std::string otherType = form("DAT2", form("LANG", chunk("TEXT", raw("A\0"))));
    std::string noText = form("DATA", form("LANG", chunk("Text", raw("A\0"))));
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            readFrom(otherType);
        },
        ::testing::ExitedWithCode(3), "BOX\\[Fatal\\]: !seekForm 'DATA'");
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            readFrom(noText);
        },
        ::testing::ExitedWithCode(3), "BOX\\[Fatal\\]: !seekChunk 'TEXT'");
}

TEST_F(TranslateTest, ShippedFileCarriesTheLaunchersTexts)
{
    readStringsFile(ui::buildPath("install.iff").c_str());
    EXPECT_EQ(stringCount(), 195); // the label of the options' list of languages ends them at 194
    EXPECT_STREQ(getText(Str::mainCaption), "Talvorn: Ashkeld");
    EXPECT_STREQ(getText(Str::startMenuProgramsFolder), "Start Menu\\Programs");
    EXPECT_STREQ(getText(Str::defaultInstallDirectory), "C:\\Games\\Ashkeld OEM");
    EXPECT_STREQ(getText(Str::desktopFolder), "Desktop");
    EXPECT_STRNE(getText(Str::installIncompleteText), "");
    EXPECT_STREQ(getText(Str::uninstallCaption), "Uninstall Talvorn: Ashkeld");
    EXPECT_STREQ(getText(Str::rightsDeclinedText),
                 "Administrator rights were not given, so nothing was changed.");
    EXPECT_STREQ(getText(27), ""); // a number the launcher never asks for
    for (int id = 0; id < stringCount(); ++id)
        EXPECT_EQ(strchr(getText(id), '%'), nullptr) << id;
}

// The search: current directory, then the recorded install directory, then the root of the
// current drive, then the disc in a CD-ROM drive. Each place holds a file whose one string
// names that place.
class StringsSearchTest : public TranslateTest {
  protected:
    void SetUp() override
    {
        TranslateTest::SetUp();
        setAppInstance(GetModuleHandleA(nullptr)); // the prompt's resources
        GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
        sandbox::clearCdDrives();
    }

    void TearDown() override
    {
        SetCurrentDirectoryA(savedDirectory);
        sandbox::clearCdDrives();
        TranslateTest::TearDown();
    }

    static void place(const std::string& folder, const std::string& name)
    {
        sandbox::writeFile(folder + "install.iff", stringFile(name + raw("\0")));
    }

    // English, German and French, each table's one string naming its language.
    static void placeLanguages(const std::string& folder)
    {
        auto lang = [](uint32_t lcid, const std::string& name) {
            return form("LANG", chunk("LCID", bigEndian(lcid)) + chunk("TEXT", name + raw("\0")));
        };
        sandbox::writeFile(folder + "install.iff",
                           form("DATA", lang(0x040904E4, "English") + lang(0x040704E4, "Deutsch") +
                                            lang(0x040C04E4, "Francais")));
    }

    static void recordLanguage(DWORD language)
    {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sandbox::kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language),
                       sizeof language);
        RegCloseKey(key);
    }

    static void recordInstallDirectory(const char* directory)
    {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sandbox::kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (directory)
            RegSetValueExA(key, "Installed To:", 0, REG_SZ, reinterpret_cast<const BYTE*>(directory),
                           static_cast<DWORD>(strlen(directory) + 1));
        RegCloseKey(key);
    }

    static void enter(const std::string& folder)
    {
        CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder;
    }

    // The path findStringsFile gives, found in a tracked buffer, so an overrun is caught on release.
    static std::string found()
    {
        auto* path = static_cast<char*>(MT_ALLOC(kStringsPathSize));
        std::string result = findStringsFile(path) ? path : "(none)";
        MT_FREE(path);
        return result;
    }

    static std::string loaded()
    {
        EXPECT_TRUE(loadStrings(InsertCd::askForDisc));
        return getText(Str::discPromptStart);
    }

    char savedDirectory[MAX_PATH] = {};
    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;
};

TEST_F(StringsSearchTest, CurrentDirectoryComesFirst)
{
    place(dir.file("here\\"), "current");
    place(dir.file("game\\"), "installed");
    recordInstallDirectory(dir.file("game\\").c_str());
    enter(dir.file("here"));
    EXPECT_STRCASEEQ(found().c_str(), dir.file("here\\install.iff").c_str());
    EXPECT_EQ(loaded(), "current");
}

TEST_F(StringsSearchTest, RecordedInstallDirectoryComesSecond)
{
    std::string root = sandbox::cdRoot(0);
    place(root, "root");
    place(dir.file("game\\"), "installed");
    recordInstallDirectory(dir.file("game\\").c_str());
    enter(root + "work");
    EXPECT_EQ(found(), dir.file("game\\install.iff"));
    EXPECT_EQ(loaded(), "installed");
}

TEST_F(StringsSearchTest, DriveRootComesLast)
{
    std::string root = sandbox::cdRoot(0);
    place(root, "root");
    enter(root + "work");
    EXPECT_EQ(found(), "\\install.iff"); // no game key
    recordInstallDirectory(nullptr);
    EXPECT_EQ(found(), "\\install.iff"); // a game key without "Installed To:"
    recordInstallDirectory(dir.file("empty\\").c_str());
    EXPECT_EQ(found(), "\\install.iff"); // a recorded directory without the file
    EXPECT_EQ(loaded(), "root");
}

TEST_F(StringsSearchTest, DriveRootAsCurrentDirectoryGetsOneBackslash)
{
    std::string root = sandbox::cdRoot(0);
    place(root, "root");
    enter(root);
    EXPECT_STRCASEEQ(found().c_str(), (root + "install.iff").c_str());
}

TEST_F(StringsSearchTest, LongRecordedDirectoryNeverOverrunsThePath)
{
    std::string root = sandbox::cdRoot(0);
    place(root, "root");
    enter(root + "work");
    const size_t room = kStringsPathSize - sizeof "install.iff"; // value bytes, NUL included
    for (size_t length : {room - 1, room, room + 100}) {
        std::string directory = "C:\\" + std::string(length - 3, 'a');
        recordInstallDirectory(directory.c_str());
        EXPECT_EQ(found(), "\\install.iff") << length; // too long to read, or read and not there
    }
}

TEST_F(StringsSearchTest, NowhereMeansFalseAndNothingHeld)
{
    enter(sandbox::cdRoot(0) + "work");
    unsigned before = MemTrack::liveBytes();
    ui::UiDriver driver; // the disc is asked for last, and the player cancels
    driver.expect("KT: Ashkeld CD-ROM #1", [](HWND dialog) { ui::press(dialog, IDCANCEL); });
    EXPECT_FALSE(loadStrings(InsertCd::askForDisc));
    EXPECT_TRUE(driver.allMet());
    EXPECT_EQ(MemTrack::liveBytes(), before);
    EXPECT_EQ(stringCount(), 0);
}

TEST_F(StringsSearchTest, DiscInACdDriveComesAfterTheDriveRoot)
{
    enter(dir.file("work"));
    place(sandbox::cdRoot(1), "disc");
    ui::UiDriver driver; // found by the scan: no prompt
    EXPECT_EQ(found(), "(none)");
    EXPECT_EQ(loaded(), "disc");
    EXPECT_TRUE(driver.seen().empty());
}

// The elevated copy reads its texts beside its program file or from the disc; the folder it was
// started in, the recorded install directory and a fixed drive's root may all be a player's.
TEST_F(StringsSearchTest, CopyReadsNeitherTheCurrentFolderNorTheInstallDirectory)
{
    place(dir.file("here\\"), "current");
    place(dir.file("game\\"), "installed");
    place(dir.path().substr(0, 3), "fixed root");
    recordInstallDirectory(dir.file("game\\").c_str());
    enter(dir.file("here"));
    place(sandbox::cdRoot(1), "disc");
    char path[kStringsPathSize];
    EXPECT_FALSE(findStringsBesideProgram(path)); // none beside the test program
    RegGame::setDiscOnly(true);
    EXPECT_TRUE(loadStringsBesideProgram(nullptr));
    RegGame::setDiscOnly(false);
    EXPECT_EQ(getText(Str::discPromptStart), std::string("disc"));
    DeleteFileA((dir.path().substr(0, 3) + "install.iff").c_str());
}

TEST_F(StringsSearchTest, DiscInsertedAtThePromptIsRead)
{
    enter(dir.file("work"));
    ui::UiDriver driver;
    driver.expect("KT: Ashkeld CD-ROM #1", [](HWND dialog) {
        place(sandbox::cdRoot(0), "inserted");
        ui::press(dialog, IDOK);
    });
    EXPECT_EQ(loaded(), "inserted");
    EXPECT_TRUE(driver.allMet());
}

// The player's user interface language and code page choose among the file's languages; the
// language the game was installed in wins over them, and the one told the elevated copy over both.
TEST_F(StringsSearchTest, LanguageReadIsTheInstalledOneElseThePlayers)
{
    placeLanguages(dir.file("here\\"));
    enter(dir.file("here"));
    {
        sandbox::FakeUiLanguage swiss(0x0807, 1252);
        EXPECT_EQ(loaded(), "Deutsch");
        EXPECT_EQ(loadedLanguage(), 0x0407);
        EXPECT_EQ(languageCount(), 3);
    }
    {
        sandbox::FakeUiLanguage germanOnPolishSystem(0x0407, 1250);
        EXPECT_EQ(loaded(), "English");
        recordInstallDirectory(dir.file("game\\").c_str());
        recordLanguage(0x040C);
        EXPECT_EQ(loaded(), "Francais"); // whatever the player's code page
        recordLanguage(0x0419);
        EXPECT_EQ(loaded(), "English"); // a language the file does not have
    }
    recordLanguage(0x040C);
    placeLanguages(sandbox::cdRoot(1));
    sandbox::FakeUiLanguage german(0x0407, 1252);
    RegGame::setDiscOnly(true);
    EXPECT_TRUE(loadStringsBesideProgram(nullptr, 0x0409));
    EXPECT_EQ(getText(Str::discPromptStart), std::string("English"));
    EXPECT_TRUE(loadStringsBesideProgram(nullptr));
    EXPECT_EQ(getText(Str::discPromptStart), std::string("Francais"));
    RegGame::setDiscOnly(false);
}

TEST_F(StringsSearchTest, WishHoldsTheKeptLanguageAndThePlayersSettings)
{
    sandbox::FakeUiLanguage polish(0x0415, 1250);
    LanguageWish wish = languageWish();
    EXPECT_EQ(wish.kept, 0);
    EXPECT_EQ(wish.uiLanguage, 0x0415);
    EXPECT_EQ(wish.ansiCodePage, 1250);
    recordInstallDirectory(dir.file("game\\").c_str());
    recordLanguage(0x0407);
    EXPECT_EQ(languageWish().kept, 0x0407);
    EXPECT_EQ(languageWish(0x040C).kept, 0x040C);
    EXPECT_EQ(languageWish(0, dir.file("game\\").c_str()).kept, 0x0407);
    EXPECT_EQ(languageWish(0, dir.file("other\\").c_str()).kept, 0); // another game's record
}

} // namespace
