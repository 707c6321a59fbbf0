// The game record against Wine's registry: defaults, load, save, deletion, the executable check,
// the disc search over the prefix's drives and the uninstall entry.
#include "Engine/RegGame.h"

#include "Core/MemTrack.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "Startup.h"
#include "UiDriver.h"
#include "Win/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using sandbox::kGameKey;
// The publisher's key, parent of the game key; the stale-record test expects it removed only when
// nothing else is left under it.
constexpr const char* kPublisherKey = "Software\\Brightmoor";
using sandbox::kUninstallKey;
// Path searched for under each drive root; the disc tests write a file under this name on the
// CD-ROM roots.
constexpr const char* kListName = "install\\minimum.cfg";

// A registry value as its type and exact bytes, so comparisons see terminators and value widths,
// not just the text.
struct RawValue {
    DWORD type = 0;
    std::string bytes;
    bool operator==(const RawValue& other) const { return type == other.type && bytes == other.bytes; }
};

// Lets failure messages show the type, the bytes and their count, since two values can differ only
// in a trailing zero.
std::ostream& operator<<(std::ostream& out, const RawValue& value)
{
    return out << "type " << value.type << " \"" << value.bytes << "\" (" << value.bytes.size() << " bytes)";
}

// A REG_SZ with its terminating zero counted, as the registry reports its size: text("e:\\") is
// four bytes.
RawValue text(const std::string& value)
{
    return {REG_SZ, value + '\0'};
}
// A REG_MULTI_SZ value: each text with its zero, and one zero more.
RawValue folders(const std::vector<std::string>& texts)
{
    RawValue value{REG_MULTI_SZ, ""};
    for (const std::string& text : texts)
        value.bytes += text + '\0';
    value.bytes += '\0';
    return value;
}
// The four bytes of the integer in memory order, so dword(-1) is four 0xFF bytes and dword(2) is
// 02 00 00 00.
RawValue dword(int32_t value)
{
    return {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), 4)};
}

// Reads under HKEY_LOCAL_MACHINE into a 1024-byte buffer; an absent key yields type 0 and no
// bytes, so comparisons fail visibly instead of aborting.
RawValue readRaw(const char* path, const char* name)
{
    RawValue value;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return value;
    char data[1024];
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size) ==
        ERROR_SUCCESS)
        value.bytes.assign(data, size);
    RegCloseKey(key);
    return value;
}

DWORD valueCount(const char* path)
{
    HKEY key;
    // ~0u marks a key that could not be opened, so it is never mistaken for a key with zero
    // values.
    DWORD values = ~0u;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(key);
    return values;
}

// ASSERT_EQ in a void helper only ends this helper on failure; the test keeps running but is
// marked failed.
void storeRaw(const char* path, const char* name, const RawValue& value)
{
    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // The result of this write is not checked; later reads show whether it took.
    RegSetValueExA(key, name, 0, value.type, reinterpret_cast<const BYTE*>(value.bytes.data()),
                   static_cast<DWORD>(value.bytes.size()));
    RegCloseKey(key);
}

// Does nothing when the key is absent, so cases can delete from a record that may not exist.
void deleteRaw(const char* path, const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, name);
    RegCloseKey(key);
}

// Rebuilds the default install directory the way the record must: exactly one trailing backslash,
// then the drive letter taken from the Windows directory. For example, "C:\Games\X" with Windows
// on D: gives "D:\Games\X\".
std::string expectedDefaultDirectory()
{
    std::string directory = getText(Str::defaultInstallDirectory);
    if (directory.empty() || directory.back() != '\\')
        directory += '\\';
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    // An empty text becomes "\" of size 1, which has no drive letter to replace.
    if (directory.size() > 1)
        directory[0] = windows[0]; // moved to the drive Windows is on
    return directory;
}

// Test names from a case's `name` field, with blanks made underscores.
struct CaseName {
    // gtest accepts only letters, digits and underscores in test names, so "no directory" becomes
    // "no_directory".
    template <class Info> std::string operator()(const Info& info) const
    {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    }
};

// Order matters: save writes and load reads the values in this order, and the stop tests index it
// by position.
const char* const kValueNames[] = {
    "Installed To:",           "Installed From:",   "Ashkeld Installed",         "Install Size:",
    "Video Card Description:", "Video Card Number", "Video Card Major Version:", "Video Card Minor Version:",
};

// The eight fields as texts, in the order of their registry values.
std::vector<std::string> fields()
{
    // The directory comes from the accessor; a null description is shown as "<null>" because
    // std::string cannot be built from a null pointer.
    const GameRecord& r = RegGame::record();
    return {RegGame::installDirectory(),
            r.sourceRoot,
            std::to_string(r.installed),
            std::to_string(r.installSize),
            r.videoCardDescription ? r.videoCardDescription : "<null>",
            std::to_string(r.videoCardNumber),
            std::to_string(r.videoCardMajorVersion),
            std::to_string(r.videoCardMinorVersion)};
}

// Each test starts with no CD-ROM files and an install size of zero.
class RegGameTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        sandbox::clearCdDrives();
        // The size is zeroed here because resetToDefaults keeps it, as the stale-record test
        // shows.
        RegGame::setInstallSize(0);
    }
    void TearDown() override
    {
        // Restores the real value write, so a failing hook installed by failWritesOf cannot reach
        // later tests.
        setRegSetValueFunction(nullptr);
        sandbox::clearCdDrives();
        StartupTest::TearDown();
    }

    // A complete record of an installation into the sandbox folder, held in memory.
    void setInstalledRecord(bool withExecutable)
    {
        // Every field gets a value unlike its default. The last two cover a full 32-bit pattern
        // and -1, so byte order and sign show in the saved bytes.
        RegGame::setInstallDirectory(dir.path().c_str());
        RegGame::setSourceDrive('e');
        RegGame::setInstalled(1);
        RegGame::setInstallSize(2);
        RegGame::setVideoCardDescription("Voodoo \xC4 Graphics");
        RegGame::setVideoCardNumber(3);
        RegGame::setVideoCardMajorVersion(0x12345678);
        RegGame::setVideoCardMinorVersion(-1);
        if (withExecutable)
            sandbox::writeFile(dir.file("Ashkeld.exe"), "MZ");
    }

    // Declared before dir, so it is constructed first and destroyed last.
    sandbox::CleanRegistry clean;
    sandbox::TempDir dir;
};

TEST_F(RegGameTest, WithoutKeyLoadKeepsTheDefaults)
{
    // Without the game key, load reports false and leaves every field at its default.
    EXPECT_FALSE(RegGame::load());
    std::vector<std::string> expected = {
        expectedDefaultDirectory(), "C:\\", "0", "0", "Software", "6", "1", "0"};
    EXPECT_EQ(fields(), expected);
    EXPECT_FALSE(sandbox::keyExists(kGameKey)); // loading never creates the key
}

TEST_F(RegGameTest, DefaultDirectoryEndsWithExactlyOneBackslash)
{
    std::string directory = RegGame::installDirectory();
    // Guarantees two characters, so the index of the second-to-last character is valid.
    ASSERT_GE(directory.size(), 2u);
    EXPECT_EQ(directory.back(), '\\');
    EXPECT_NE(directory[directory.size() - 2], '\\');
}

TEST_F(RegGameTest, EmptyKeyLoadsNothing)
{
    // The key exists but holds no values, so load fails on the very first read.
    Registry key;
    ASSERT_TRUE(key.create(HKEY_LOCAL_MACHINE, kGameKey, KEY_ALL_ACCESS));
    key.close();
    // 9 differs from the default 6, so either a read or a reset would show up.
    RegGame::setVideoCardNumber(9);
    EXPECT_FALSE(RegGame::load());
    EXPECT_EQ(RegGame::record().videoCardNumber, 9); // nothing was read
}

TEST_F(RegGameTest, SaveWritesTheEightValuesByteForByte)
{
    setInstalledRecord(true);
    ASSERT_TRUE(RegGame::save());
    // The installed flag is stored as a one-byte REG_BINARY, not a DWORD. The source drive 'e' is
    // saved as the root "e:\" in the case given.
    const RawValue expected[] = {
        text(dir.path()),
        text("e:\\"),
        {REG_BINARY, std::string(1, '\x01')},
        dword(2),
        text("Voodoo \xC4 Graphics"),
        dword(3),
        dword(0x12345678),
        dword(-1),
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(readRaw(kGameKey, kValueNames[i]), expected[i]) << kValueNames[i];
    // Any extra value written by save would raise this count.
    EXPECT_EQ(valueCount(kGameKey), 8u); // no other values
}

TEST_F(RegGameTest, SavedRecordLoadsBack)
{
    setInstalledRecord(true);
    // Taken before save, so the load below must reproduce the in-memory record exactly.
    std::vector<std::string> saved = fields();
    ASSERT_TRUE(RegGame::save());
    // The size survives resetToDefaults, so it is zeroed by hand; only load can bring back the 2.
    RegGame::resetToDefaults();
    RegGame::setInstallSize(0);
    EXPECT_TRUE(RegGame::load());
    EXPECT_EQ(fields(), saved);
    EXPECT_TRUE(sandbox::keyExists(kGameKey));
}

// One way to break a single saved value, for the test that checks where load stops.
struct BrokenValue {
    const char* name;
    int index;       // which of the eight values
    bool missing;    // deleted, or else replaced by `stored`
    RawValue stored; // a value too large for its buffer
};
// gtest prints the case by its name instead of dumping the raw bytes.
void PrintTo(const BrokenValue& c, std::ostream* out)
{
    *out << c.name;
}

class LoadStopTest : public RegGameTest, public ::testing::WithParamInterface<BrokenValue> {};

TEST_P(LoadStopTest, LoadStopsAtTheFirstFailingValue)
{
    const BrokenValue& broken = GetParam();
    setInstalledRecord(true);
    std::vector<std::string> saved = fields();
    ASSERT_TRUE(RegGame::save());
    // Either the value is gone or it is replaced by one larger than load's buffer for it.
    if (broken.missing)
        deleteRaw(kGameKey, kValueNames[broken.index]);
    else
        storeRaw(kGameKey, kValueNames[broken.index], broken.stored);
    // The defaults are captured after the reset, with the install size the reset keeps.
    RegGame::resetToDefaults();
    std::vector<std::string> defaults = fields();
    EXPECT_FALSE(RegGame::load());
    // Values before the failing one were taken; it and all after it keep their defaults.
    std::vector<std::string> expected = defaults;
    // For index 3 (size), the directory, source root and flag come from the saved record; the size
    // and all later fields stay at their defaults.
    for (int i = 0; i < broken.index; ++i)
        expected[i] = saved[i];
    EXPECT_EQ(fields(), expected);
    // A failed load of an incomplete record does not delete the key, unlike the stale-record case.
    EXPECT_TRUE(sandbox::keyExists(kGameKey)); // an incomplete record is left alone
}

// The first eight cases remove each value in turn; the last four overfill the values whose buffers
// are fixed in size.
INSTANTIATE_TEST_SUITE_P(
    EachValue, LoadStopTest,
    ::testing::Values(BrokenValue{"no directory", 0, true, {}}, BrokenValue{"no source root", 1, true, {}},
                      BrokenValue{"no flag", 2, true, {}}, BrokenValue{"no size", 3, true, {}},
                      BrokenValue{"no description", 4, true, {}}, BrokenValue{"no number", 5, true, {}},
                      BrokenValue{"no major", 6, true, {}}, BrokenValue{"no minor", 7, true, {}},
                      BrokenValue{"long source root", 1, false, text("D:\\games\\")}, // longer than the root
                      BrokenValue{"wide flag", 2, false, dword(1)}, // 4 bytes for a 1-byte flag
                      BrokenValue{"wide number", 5, false, {REG_BINARY, std::string(8, '\x07')}}, // 8 for 4
                      BrokenValue{"wide minor", 7, false, {REG_BINARY, std::string(5, '\x01')}}),
    CaseName());

// A value of another registry type; field is the text fields() shows once it has loaded.
struct OtherType {
    const char* name;
    int index;
    RawValue stored;
    std::string field; // as fields() shows it
};
void PrintTo(const OtherType& c, std::ostream* out)
{
    *out << c.name;
}

class OtherTypeTest : public RegGameTest, public ::testing::WithParamInterface<OtherType> {};

// Load takes the bytes whatever their stored type, and still reports success.
TEST_P(OtherTypeTest, StoredTypeIsIgnored)
{
    setInstalledRecord(true);
    ASSERT_TRUE(RegGame::save());
    storeRaw(kGameKey, kValueNames[GetParam().index], GetParam().stored);
    EXPECT_TRUE(RegGame::load());
    EXPECT_EQ(fields()[GetParam().index], GetParam().field);
}

// The bytes "abc\0" read as a little-endian number: 0x61, 0x62, 0x63, 0x00 give 0x00636261, which
// is 6513249.
INSTANTIATE_TEST_SUITE_P(
    Values, OtherTypeTest,
    ::testing::Values(
        OtherType{"size as text", 3, {REG_SZ, std::string("abc\0", 4)}, std::to_string(0x00636261)},
        // a shorter number leaves no bytes of the previous value behind
        OtherType{"one byte number", 6, {REG_BINARY, std::string(1, '\x05')}, "5"},
        // a text stored without its terminator still ends where it ends
        OtherType{"text without terminator", 4, {REG_BINARY, "Rage Pro"}, "Rage Pro"}),
    CaseName());

TEST_F(RegGameTest, LongerInstallDirectoryReplacesTheShorterOne)
{
    // Appends 150 characters, far longer than the path set before it, so load must grow the
    // directory rather than cut it short.
    std::string longDirectory = dir.path() + std::string(150, 'd') + "\\";
    RegGame::setInstallDirectory(longDirectory.c_str());
    ASSERT_TRUE(RegGame::save());
    // A short directory in memory before load, so the loaded one is longer than what is held.
    RegGame::setInstallDirectory("C:\\");
    EXPECT_TRUE(RegGame::load());
    EXPECT_EQ(std::string(RegGame::installDirectory()), longDirectory);
}

class StaleRecordTest : public RegGameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StaleRecordTest, InstalledRecordWithoutExecutableIsDeleted)
{
    // True puts a key of another program under the publisher key, which must then survive.
    bool otherProgramKey = GetParam();
    // The record claims an installed game, but the folder has no executable.
    setInstalledRecord(false);
    ASSERT_TRUE(RegGame::save());
    ASSERT_TRUE(RegGame::createUninstallEntry(0));
    if (otherProgramKey)
        storeRaw("Software\\Brightmoor\\Other Game", "v", dword(1));
    RegGame::resetToDefaults();
    // Load finds the executable missing and removes the game key and the uninstall entry; it
    // returns false.
    EXPECT_FALSE(RegGame::load());
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
    EXPECT_FALSE(sandbox::keyExists(kUninstallKey));
    // The publisher key goes only when nothing else is left in it.
    EXPECT_EQ(sandbox::keyExists(kPublisherKey), otherProgramKey);
    // The install size "2" remains, since the reset that follows the deletion keeps it.
    std::vector<std::string> expected = {
        expectedDefaultDirectory(), "C:\\", "0", "2", "Software", "6", "1", "0"};
    EXPECT_EQ(fields(), expected); // defaults, with the install size kept
    // The extra key has no subkeys, so RegDeleteKeyA can remove it.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Brightmoor\\Other Game");
}

INSTANTIATE_TEST_SUITE_P(PublisherKey, StaleRecordTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "othersLeft" : "nothingElse"; });

// Nothing is saved, so the publisher key is absent. deleteRecord reports that, yet still resets
// the record and removes the uninstall entry.
TEST_F(RegGameTest, DeleteRecordWithoutPublisherKeyStillResetsAndRemovesTheEntry)
{
    setInstalledRecord(true);
    ASSERT_TRUE(RegGame::createUninstallEntry(0));
    EXPECT_FALSE(RegGame::deleteRecord()); // the publisher key could not be opened
    EXPECT_FALSE(sandbox::keyExists(kUninstallKey));
    EXPECT_EQ(RegGame::record().installed, 0);
    EXPECT_STREQ(RegGame::record().sourceRoot, "C:\\");
}

TEST_F(RegGameTest, DeleteRecordReportsTheOpenedPublisherKey)
{
    // Saving even the default record creates the game key, so the publisher key exists to be
    // opened and, now empty, removed.
    ASSERT_TRUE(RegGame::save());
    EXPECT_TRUE(RegGame::deleteRecord());
    EXPECT_FALSE(sandbox::keyExists(kPublisherKey));
}

// An installed flag of zero means no executable is needed: the check answers true with no file
// present.
struct ExecutableCase {
    const char* name;
    unsigned char installed;
    bool withExecutable;
    // When not zero, the path passes the 128-character limit of an OFSTRUCT.
    int extraDepth; // characters of folder name added to the install directory
    bool present;
};
void PrintTo(const ExecutableCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExecutableTest : public RegGameTest, public ::testing::WithParamInterface<ExecutableCase> {};

TEST_P(ExecutableTest, GameExecutablePresent)
{
    const ExecutableCase& c = GetParam();
    std::string directory = dir.path();
    // The subfolder name is followed by a backslash, so the executable is written inside it.
    if (c.extraDepth)
        directory += std::string(c.extraDepth, 'p') + "\\";
    if (c.withExecutable)
        sandbox::writeFile(directory + "Ashkeld.exe", "MZ");
    RegGame::setInstallDirectory(directory.c_str());
    RegGame::setInstalled(c.installed);
    EXPECT_EQ(RegGame::gameExecutablePresent(), c.present);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExecutableTest,
                         ::testing::Values(ExecutableCase{"not installed", 0, false, 0, true},
                                           ExecutableCase{"installed with program", 1, true, 0, true},
                                           ExecutableCase{"installed without program", 1, false, 0, false},
                                           // beyond the 128 characters an OFSTRUCT holds
                                           ExecutableCase{"long directory", 1, true, 150, true}),
                         CaseName());

// The source buffer is changed after the calls; the stored texts stay as they were.
TEST_F(RegGameTest, SettersStoreCopies)
{
    char source[] = "D:\\Copied\\";
    RegGame::setInstallDirectory(source);
    RegGame::setVideoCardDescription(source);
    source[0] = 'X';
    EXPECT_STREQ(RegGame::installDirectory(), "D:\\Copied\\");
    EXPECT_STREQ(RegGame::record().videoCardDescription, "D:\\Copied\\");
}

TEST_F(RegGameTest, KeyPathAndValueNameForTheStringTable)
{
    // Four spare bytes filled with 'Z' catch any write past kGameKeyPathSize.
    char buffer[RegGame::kGameKeyPathSize + 4];
    memset(buffer, 'Z', sizeof buffer);
    RegGame::gameKeyPath(buffer);
    EXPECT_STREQ(buffer, kGameKey);
    EXPECT_EQ(std::string(buffer + RegGame::kGameKeyPathSize, 4), "ZZZZ"); // the size constant is enough
    EXPECT_STREQ(RegGame::installedToValueName(), "Installed To:");
}

TEST_F(RegGameTest, RecordOperationsReleaseWhatTheyAllocate)
{
    // Releasing first keeps the record's current allocations out of the baseline. Releasing again
    // at the end must bring the count back to exactly it.
    RegGame::releaseRecord();
    unsigned before = MemTrack::liveBytes();
    RegGame::resetToDefaults();
    setInstalledRecord(true);
    RegGame::save();
    RegGame::load();
    RegGame::createUninstallEntry(0);
    RegGame::gameExecutablePresent();
    RegGame::deleteRecord();
    RegGame::releaseRecord();
    EXPECT_EQ(MemTrack::liveBytes(), before);
}

// The disc search over the prefix's drives: m: and n: are CD-ROM drives, c: and z: fixed.
class FindSourceFileTest : public RegGameTest {
  protected:
    // Index 0 is the m: drive and index 1 is n:, the two CD-ROMs.
    static std::string cdFile(int index, const std::string& relative = kListName)
    {
        return sandbox::cdRoot(index) + relative;
    }
    // The box text is the string table's opening text, a space, then the caller's own prompt.
    std::string prompt() const { return std::string(getText(Str::discPromptStart)) + " Insert disc one"; }

    // Starts as "stale", so each test can see whether the search overwrote or emptied it.
    char out[RegGame::kSourcePathSize] = "stale";
};

TEST_F(FindSourceFileTest, RecordedRootIsTriedFirst)
{
    sandbox::writeFile(cdFile(0), "list");
    sandbox::writeFile(cdFile(1), "list");
    // record() gives mutable access; sourceRoot is written directly, bypassing any setter.
    strcpy(RegGame::record().sourceRoot, "n:\\");
    EXPECT_TRUE(RegGame::findSourceFile(kListName, "Disc", "Insert disc one", out));
    EXPECT_STREQ(out, "n:\\install\\minimum.cfg"); // not m:, which a scan would take first
    // A file found under the recorded root leaves the root as it is, so nothing is saved.
    EXPECT_FALSE(sandbox::keyExists(kGameKey));    // nothing saved
}

TEST_F(FindSourceFileTest, FileUnderTheRecordedRootOnAFixedDrive)
{
    // Dropping the first three characters leaves the path relative to the drive root.
    std::string relative = dir.file("install\\minimum.cfg").substr(3);
    sandbox::writeFile(dir.file("install\\minimum.cfg"), "list");
    std::string root = dir.path().substr(0, 3);
    strcpy(RegGame::record().sourceRoot, root.c_str());
    EXPECT_TRUE(RegGame::findSourceFile(relative.c_str(), "Disc", "Insert disc one", out));
    EXPECT_EQ(std::string(out), dir.file("install\\minimum.cfg"));
}

struct ScanCase {
    const char* name;
    bool onM;
    bool onN;
    const char* found;
};
void PrintTo(const ScanCase& c, std::ostream* out)
{
    *out << c.name;
}

class CdScanTest : public FindSourceFileTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(CdScanTest, ScanTakesTheLowestCdLetterInLowerCaseAndSavesIt)
{
    if (GetParam().onM)
        sandbox::writeFile(cdFile(0), "list");
    if (GetParam().onN)
        sandbox::writeFile(cdFile(1), "list");
    // A non-default directory shows that the scan saves the whole record, not just the source
    // root.
    RegGame::setInstallDirectory("D:\\Games\\Ashkeld\\");
    EXPECT_TRUE(RegGame::findSourceFile(kListName, "Disc", "Insert disc one", out));
    std::string root = std::string(GetParam().found) + ":\\";
    EXPECT_EQ(std::string(out), root + kListName);
    EXPECT_EQ(std::string(RegGame::record().sourceRoot), root);
    // The whole record was saved with the new drive.
    EXPECT_EQ(readRaw(kGameKey, "Installed From:"), text(root));
    EXPECT_EQ(readRaw(kGameKey, "Installed To:"), text("D:\\Games\\Ashkeld\\"));
}

INSTANTIATE_TEST_SUITE_P(Drives, CdScanTest,
                         ::testing::Values(ScanCase{"both", true, true, "m"},
                                           ScanCase{"n only", false, true, "n"},
                                           ScanCase{"m only", true, false, "m"}),
                         CaseName());

TEST_F(FindSourceFileTest, FixedDriveHoldingTheFileIsNeverUsed)
{
    // The file exists on c:, a fixed drive, under the same relative name; only CD-ROMs count.
    std::string relative = dir.file(kListName).substr(3);
    sandbox::writeFile(dir.file(kListName), "list");
    strcpy(RegGame::record().sourceRoot, "m:\\");
    ui::UiDriver driver;
    // Cancelling the prompt ends the search with failure.
    driver.expectBox("Disc", prompt(), IDCANCEL);
    EXPECT_FALSE(RegGame::findSourceFile(relative.c_str(), "Disc", "Insert disc one", out));
    EXPECT_TRUE(driver.allMet());
    EXPECT_STREQ(out, ""); // emptied
}

TEST_F(FindSourceFileTest, CancelGivesUpWithAnEmptyPath)
{
    ui::UiDriver driver;
    driver.expectBox("Disc", prompt(), IDCANCEL);
    EXPECT_FALSE(RegGame::findSourceFile(kListName, "Disc", "Insert disc one", out));
    EXPECT_TRUE(driver.allMet());
    EXPECT_STREQ(out, "");
    // A cancelled search keeps the default root.
    EXPECT_STREQ(RegGame::record().sourceRoot, "C:\\");
    EXPECT_FALSE(sandbox::keyExists(kGameKey)); // nothing saved
}

TEST_F(FindSourceFileTest, OkScansAgainUntilTheDiscIsIn)
{
    ui::UiDriver driver;
    // The first OK comes with no disc in, so the drives are scanned again and the box returns.
    driver.expectBox("Disc", prompt(), IDOK); // still no disc: asked again
    // The second box inserts the disc before pressing OK, so the next scan finds it on n:.
    driver.expect("Disc", [](HWND box) {
        sandbox::writeFile(cdFile(1), "list"); // the user inserts the disc
        ui::press(box, IDOK);
    });
    EXPECT_TRUE(RegGame::findSourceFile(kListName, "Disc", "Insert disc one", out));
    EXPECT_TRUE(driver.allMet());
    EXPECT_STREQ(out, "n:\\install\\minimum.cfg");
}

// The elevated copy's search: a recorded root on a fixed drive is passed over even where it holds
// the file, and the CD-ROM drive found replaces it whole.
TEST_F(FindSourceFileTest, DiscOnlySearchReadsNoRecordedRootButACdRom)
{
    std::string relative = dir.file(kListName).substr(3);
    sandbox::writeFile(dir.file(kListName), "list"); // on c:, under the same relative name
    // Each row gives the recorded root, whether n: holds the file, the path's expected root, and
    // the record's root afterwards.
    const struct {
        const char* recordedRoot;
        bool onN;
        const char* found; // empty: the player gave up at the prompt
        const char* rootAfter;
    } cases[] = {
        {"C:\\", true, "n:\\", "n:\\"},
        {"c:x", true, "n:\\", "n:\\"}, // a malformed root is not kept either
        {"C:\\", false, "", "C:\\"},
        {"m:\\", true, "n:\\", "n:\\"}, // a CD-ROM drive that lacks the file
    };
    // Puts findSourceFile in disc-only mode for the cases below.
    RegGame::setDiscOnly(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recordedRoot);
        // Cleared per case, so a file from an earlier case cannot satisfy a later one.
        sandbox::clearCdDrives();
        if (c.onN)
            sandbox::writeFile(sandbox::cdRoot(1) + relative, "list");
        strcpy(RegGame::record().sourceRoot, c.recordedRoot);
        ui::UiDriver driver;
        // Only when no drive holds the file does a prompt appear; cancelling it keeps the recorded
        // root.
        if (!c.onN)
            driver.expectBox("Disc", prompt(), IDCANCEL);
        EXPECT_EQ(RegGame::findSourceFile(relative.c_str(), "Disc", "Insert disc one", out), c.onN);
        EXPECT_TRUE(driver.allMet());
        // c.found is a const char* added to a std::string, giving the full expected path.
        EXPECT_EQ(std::string(out), c.onN ? c.found + relative : "");
        EXPECT_STREQ(RegGame::record().sourceRoot, c.rootAfter);
    }
    // Back to the normal search, so the recorded CD-ROM root is tried first.
    RegGame::setDiscOnly(false);
    strcpy(RegGame::record().sourceRoot, "m:\\");
    sandbox::writeFile(cdFile(0), "list");
    EXPECT_TRUE(RegGame::findSourceFile(kListName, "Disc", "Insert disc one", out));
    EXPECT_STREQ(out, "m:\\install\\minimum.cfg"); // a CD-ROM root is read as before
    RegGame::setDiscOnly(true);
    EXPECT_TRUE(RegGame::findSourceFile(kListName, "Disc", "Insert disc one", out));
    EXPECT_STREQ(out, "m:\\install\\minimum.cfg"); // and in the copy too
    RegGame::setDiscOnly(false);
}

// The recorded root and whether the search must save the record after finding n:.
struct CaseCompare {
    const char* name;
    const char* recordedRoot;
    bool saved;
};
void PrintTo(const CaseCompare& c, std::ostream* out)
{
    *out << c.name;
}

class LetterCaseTest : public FindSourceFileTest, public ::testing::WithParamInterface<CaseCompare> {};

TEST_P(LetterCaseTest, LetterIsComparedWithItsCase)
{
    strcpy(RegGame::record().sourceRoot, GetParam().recordedRoot);
    ui::UiDriver driver;
    // Neither drive holds the file at first, so the prompt appears; the disc is inserted before
    // OK.
    driver.expect("Disc", [](HWND box) {
        sandbox::writeFile(cdFile(1), "list");
        ui::press(box, IDOK);
    });
    EXPECT_TRUE(RegGame::findSourceFile(kListName, "Disc", "Insert disc one", out));
    // The root found is always written in lower case.
    EXPECT_STREQ(RegGame::record().sourceRoot, "n:\\");
    EXPECT_EQ(sandbox::keyExists(kGameKey), GetParam().saved); // "N" differs from the "n" found
}

// "N:\" differs from "n:\" only in case, yet it is still saved.
INSTANTIATE_TEST_SUITE_P(Roots, LetterCaseTest,
                         ::testing::Values(CaseCompare{"upper", "N:\\", true},
                                           CaseCompare{"lower", "n:\\", false}),
                         CaseName());

TEST_F(FindSourceFileTest, PathBeyondItsBufferIsRefused)
{
    strcpy(RegGame::record().sourceRoot, "m:\\");
    // The 3 bytes of "m:\" plus 252 characters plus the NUL fill kSourcePathSize exactly.
    std::string fits(RegGame::kSourcePathSize - 4, 'x'); // with "m:\" and the NUL: 256 bytes
    std::string tooLong = fits + "x";
    ui::UiDriver driver;
    // The prompt shows that a name of the maximum length is still searched for.
    driver.expectBox("Disc", prompt(), IDCANCEL); // the longest name that fits is searched for
    EXPECT_FALSE(RegGame::findSourceFile(fits.c_str(), "Disc", "Insert disc one", out));
    EXPECT_TRUE(driver.allMet());
    // Restored to "stale", so the refusal below is seen to empty it.
    strcpy(out, "stale");
    // One character too many is refused before any scan, so no box is expected.
    EXPECT_FALSE(RegGame::findSourceFile(tooLong.c_str(), "Disc", "Insert disc one", out)); // no box
    EXPECT_STREQ(out, "");
}

// A value write that records every name and fails for one of them.
std::vector<std::string> g_attempts;
std::string g_failName;

// Same signature as RegSetValueExA. Logs each name, answers ERROR_ACCESS_DENIED for the chosen
// one, and writes every other value through.
LONG WINAPI recordingSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    g_attempts.push_back(name);
    if (g_failName == name)
        return ERROR_ACCESS_DENIED;
    return RegSetValueExA(key, name, reserved, type, data, size);
}

// Clears the log and installs the hook; TearDown removes it again.
void failWritesOf(const char* name)
{
    g_attempts.clear();
    g_failName = name;
    setRegSetValueFunction(recordingSetValue);
}

// The uninstall entry.
using UninstallTest = RegGameTest;

TEST_F(UninstallTest, KeyPath)
{
    // The path is allocated and freed with MT_FREE, so the tracked memory stays balanced.
    char* path = RegGame::uninstallKeyPath();
    EXPECT_STREQ(path, kUninstallKey);
    MT_FREE(path);
}

TEST_F(UninstallTest, EntryCarriesWhatTheListOfProgramsShows)
{
    RegGame::setInstallDirectory("C:\\Program Files\\Talvorn Ashkeld\\");
    ui::UiDriver driver; // no box expected
    // 6035 bytes are 5.89 KiB, rounded up to 6.
    EXPECT_TRUE(RegGame::createUninstallEntry(6035));
    EXPECT_EQ(readRaw(kUninstallKey, "DisplayName"), text("Talvorn Ashkeld OEM"));
    // quoted, so the blank does not end the program's name at C:\Program
    EXPECT_EQ(readRaw(kUninstallKey, "UninstallString"),
              text("\"C:\\Program Files\\Talvorn Ashkeld\\uninstal.exe\""));
    // the same program, unattended
    EXPECT_EQ(readRaw(kUninstallKey, "QuietUninstallString"),
              text("\"C:\\Program Files\\Talvorn Ashkeld\\uninstal.exe\" /quiet"));
    // the launcher's first icon; a comma ends the path, so no quotes are needed
    EXPECT_EQ(readRaw(kUninstallKey, "DisplayIcon"),
              text("C:\\Program Files\\Talvorn Ashkeld\\Launcher.exe,0"));
    EXPECT_EQ(readRaw(kUninstallKey, "DisplayVersion"), text("1.0"));
    EXPECT_EQ(readRaw(kUninstallKey, "Publisher"), text("Brightmoor"));
    EXPECT_EQ(readRaw(kUninstallKey, "InstallLocation"), text("C:\\Program Files\\Talvorn Ashkeld"));
    EXPECT_EQ(readRaw(kUninstallKey, "EstimatedSize"), dword(6)); // KiB, rounded up
    // the list offers neither Change nor Repair
    EXPECT_EQ(readRaw(kUninstallKey, "NoModify"), dword(1));
    EXPECT_EQ(readRaw(kUninstallKey, "NoRepair"), dword(1));
    // With no folders the multi-string is the single closing zero byte.
    EXPECT_EQ(readRaw(kUninstallKey, "FoldersMade"), folders({})); // none outside the game folder
    // Eleven values in all: the ten written in order by the write-failure cases, plus FoldersMade.
    EXPECT_EQ(valueCount(kUninstallKey), 11u);
}

// The folders an install made outside the game folder join those that earlier installs into the
// same folder made; an entry of another folder lends none.
TEST_F(UninstallTest, FoldersMadeJoinThoseOfEarlierInstallsIntoTheSameFolder)
{
    // Each case gives a possible earlier entry's location, the folders this install made, and the
    // list expected afterwards.
    const struct {
        const char* name;
        const char* earlierLocation; // null: no earlier entry
        std::vector<std::string> made;
        std::vector<std::string> listed;
    } cases[] = {
        {"first install",
         nullptr,
         {"D:\\Games", "D:\\Menu\\Brightmoor"},
         {"D:\\Games", "D:\\Menu\\Brightmoor"}},
        {"same folder",
         "d:\\games\\ashkeld\\",
         {"D:\\Menu\\Brightmoor", "D:\\Menu\\New"},
         {"D:\\Games", "D:\\Menu\\Brightmoor", "D:\\Menu\\New"}},
        {"another folder", "D:\\Other", {"D:\\Menu\\New"}, {"D:\\Menu\\New"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over, so the entry written by the previous case does not count as an
        // earlier install.
        sandbox::CleanRegistry::wipe();
        // An earlier entry with a location and two folders, written before this install's entry.
        if (c.earlierLocation) {
            storeRaw(kUninstallKey, "InstallLocation", text(c.earlierLocation));
            storeRaw(kUninstallKey, "FoldersMade", folders({"D:\\Games", "D:\\Menu\\Brightmoor"}));
        }
        RegGame::setInstallDirectory("D:\\Games\\Ashkeld\\");
        // c_str points into a temporary that lives until the end of this full expression, which
        // covers the call.
        EXPECT_TRUE(RegGame::createUninstallEntry(0, folders(c.made).bytes.c_str()));
        // "same folder" matches despite different case and a trailing backslash. It lists the
        // earlier folders first and adds only the new one.
        EXPECT_EQ(readRaw(kUninstallKey, "FoldersMade"), folders(c.listed));
    }
}

// Install directory and byte count in; the expected InstallLocation and rounded-up KiB out.
struct EntrySizeCase {
    const char* name;
    const char* directory;
    uint64_t bytes;
    const char* location;
    DWORD kib;
};
void PrintTo(const EntrySizeCase& c, std::ostream* out)
{
    *out << c.name;
}

class EntrySizeTest : public UninstallTest, public ::testing::WithParamInterface<EntrySizeCase> {};

TEST_P(EntrySizeTest, FolderAndSize)
{
    const EntrySizeCase& c = GetParam();
    RegGame::setInstallDirectory(c.directory);
    EXPECT_TRUE(RegGame::createUninstallEntry(c.bytes));
    EXPECT_EQ(readRaw(kUninstallKey, "InstallLocation"), text(c.location));
    // MAXDWORD cast to int32_t is -1, whose four bytes are the same.
    EXPECT_EQ(readRaw(kUninstallKey, "EstimatedSize"), dword(static_cast<int32_t>(c.kib)));
}

// 2^42 bytes are exactly 2^32 KiB; one byte more rounds up to 2^32 + 1, beyond a DWORD, so the
// value is capped at MAXDWORD.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntrySizeTest,
    ::testing::Values(EntrySizeCase{"nothing", "D:\\Games\\Ashkeld OEM\\", 0, "D:\\Games\\Ashkeld OEM", 0},
                      EntrySizeCase{"one byte", "D:\\Ashkeld\\", 1, "D:\\Ashkeld", 1},
                      EntrySizeCase{"exactly one KiB", "D:\\Ashkeld\\", 1024, "D:\\Ashkeld", 1},
                      EntrySizeCase{"a byte past", "D:\\Ashkeld\\", 1025, "D:\\Ashkeld", 2},
                      // "D:" alone would name the drive's current folder
                      EntrySizeCase{"drive root", "D:\\", 2048, "D:\\", 2},
                      // past what the value holds: the largest it can show, not a wrapped small one
                      EntrySizeCase{"beyond a DWORD of KiB", "D:\\Ashkeld\\", (uint64_t{1} << 42) + 1,
                                    "D:\\Ashkeld", MAXDWORD}),
    CaseName());

// An entry made by something else, with one value this code never writes.
TEST_F(UninstallTest, ExistingEntryIsOverwritten)
{
    storeRaw(kUninstallKey, "DisplayName", text("old name"));
    storeRaw(kUninstallKey, "UninstallString", text("old command"));
    storeRaw(kUninstallKey, "Publisher", text("old publisher"));
    storeRaw(kUninstallKey, "Comments", text("kept"));
    RegGame::setInstallDirectory("E:\\Ashkeld\\");
    EXPECT_TRUE(RegGame::createUninstallEntry(0));
    EXPECT_EQ(readRaw(kUninstallKey, "DisplayName"), text("Talvorn Ashkeld OEM"));
    EXPECT_EQ(readRaw(kUninstallKey, "UninstallString"), text("\"E:\\Ashkeld\\uninstal.exe\""));
    EXPECT_EQ(readRaw(kUninstallKey, "Publisher"), text("Brightmoor"));
    // The values are rewritten in place; the key is not deleted and recreated.
    EXPECT_EQ(readRaw(kUninstallKey, "Comments"), text("kept")); // a value not ours stays
}

// The value whose write fails and every name attempted up to and including it.
struct WriteFailure {
    const char* name;
    const char* failing;
    std::vector<std::string> attempted;
};
void PrintTo(const WriteFailure& c, std::ostream* out)
{
    *out << c.name;
}

class UninstallWriteTest : public UninstallTest, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(UninstallWriteTest, FailedWriteIsReported)
{
    failWritesOf(GetParam().failing);
    ui::UiDriver driver;
    // The box must be acknowledged before createUninstallEntry returns false.
    driver.expectBox(
        "(REGG (2)) Uninstall Registry Error",
        "(REGG (1)) The uninstall registry entry for\r\n\r\n'Talvorn Ashkeld OEM\r\n\r\ncould not be "
        "created",
        IDOK);
    EXPECT_FALSE(RegGame::createUninstallEntry(0));
    EXPECT_TRUE(driver.allMet());
    // Writes stop at the failed value; FoldersMade, written after NoRepair, is never reached in
    // any case.
    EXPECT_EQ(g_attempts, GetParam().attempted); // nothing after the failed write
}

INSTANTIATE_TEST_SUITE_P(
    Values, UninstallWriteTest,
    ::testing::Values(WriteFailure{"name", "DisplayName", {"DisplayName"}},
                      WriteFailure{"command", "UninstallString", {"DisplayName", "UninstallString"}},
                      WriteFailure{"quietCommand",
                                   "QuietUninstallString",
                                   {"DisplayName", "UninstallString", "QuietUninstallString"}},
                      WriteFailure{"icon",
                                   "DisplayIcon",
                                   {"DisplayName", "UninstallString", "QuietUninstallString", "DisplayIcon"}},
                      WriteFailure{"last",
                                   "NoRepair",
                                   {"DisplayName", "UninstallString", "QuietUninstallString", "DisplayIcon",
                                    "DisplayVersion", "Publisher", "InstallLocation", "EstimatedSize",
                                    "NoModify", "NoRepair"}}),
    CaseName());

// Deleting reports whether the key existed; the parent Uninstall key is never removed.
TEST_F(UninstallTest, DeleteReportsWhetherTheEntryExisted)
{
    EXPECT_FALSE(RegGame::deleteUninstallEntry()); // nothing to delete
    EXPECT_FALSE(sandbox::keyExists(kUninstallKey));
    ASSERT_TRUE(RegGame::createUninstallEntry(0));
    EXPECT_TRUE(RegGame::deleteUninstallEntry());
    EXPECT_FALSE(sandbox::keyExists(kUninstallKey));
    EXPECT_TRUE(
        sandbox::keyExists("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")); // parent stays
}

// The default record is saved; the fourth value fails to write.
TEST_F(RegGameTest, SaveStopsAtTheFirstFailedWrite)
{
    failWritesOf("Install Size:");
    EXPECT_FALSE(RegGame::save());
    std::vector<std::string> expected(kValueNames, kValueNames + 4);
    EXPECT_EQ(g_attempts, expected);
    // The first three values were written before the failure and are not rolled back.
    EXPECT_EQ(valueCount(kGameKey), 3u); // the values before the failure stay written
}

} // namespace

namespace {

// The language of the texts the game was installed with is a value of its own beside the eight,
// which keep their bytes; the record without a language has none, and it goes with the record.
TEST_F(RegGameTest, LanguageIsAValueOfItsOwn)
{
    setInstalledRecord(true);
    ASSERT_TRUE(RegGame::save());
    std::vector<RawValue> eight;
    for (const char* name : kValueNames)
        eight.push_back(readRaw(kGameKey, name));
    // A language set after a save adds its own value on the next save.
    RegGame::setLanguage(0x0407);
    ASSERT_TRUE(RegGame::save());
    EXPECT_EQ(readRaw(kGameKey, "Language"), dword(0x0407));
    // The eight values plus the language.
    EXPECT_EQ(valueCount(kGameKey), 9u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(readRaw(kGameKey, kValueNames[i]), eight[i]) << kValueNames[i];

    RegGame::resetToDefaults();
    EXPECT_EQ(RegGame::record().language, 0);
    EXPECT_TRUE(RegGame::load());
    EXPECT_EQ(RegGame::record().language, 0x0407);
    EXPECT_EQ(RegGame::recordedLanguage(), 0x0407);
    // Given a folder, the language is returned only when the record names that same folder.
    EXPECT_EQ(RegGame::recordedLanguage(dir.path().c_str()), 0x0407);
    EXPECT_EQ(RegGame::recordedLanguage("C:\\Other Game\\"), 0); // the record names another folder

    // Saving with language 0 removes the value, bringing the count back to eight.
    RegGame::setLanguage(0); // installed again from a disc whose texts name no language
    ASSERT_TRUE(RegGame::save());
    EXPECT_EQ(valueCount(kGameKey), 8u);
    RegGame::setLanguage(0x040C);
    ASSERT_TRUE(RegGame::save());
    // The language goes with the record: the field is zeroed and no recorded language remains.
    EXPECT_TRUE(RegGame::deleteRecord());
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
    EXPECT_EQ(RegGame::record().language, 0);
    EXPECT_EQ(RegGame::recordedLanguage(), 0);
}

// A stored Language value and the language load must take from it, 0 meaning none.
struct LanguageValueCase {
    const char* name;
    RawValue stored;
    uint16_t read;
};
void PrintTo(const LanguageValueCase& c, std::ostream* out)
{
    *out << c.name;
}

class LanguageValueTest : public RegGameTest, public ::testing::WithParamInterface<LanguageValueCase> {};

// Only a REG_DWORD that holds a LANGID counts; anything else is no language, and the record still
// loads.
TEST_P(LanguageValueTest, IsReadOnlyAsALangid)
{
    const LanguageValueCase& c = GetParam();
    setInstalledRecord(true);
    ASSERT_TRUE(RegGame::save());
    // Replaces the value written by save with the case's value; the eight values stay intact.
    storeRaw(kGameKey, "Language", c.stored);
    RegGame::resetToDefaults();
    EXPECT_TRUE(RegGame::load());
    EXPECT_EQ(RegGame::record().language, c.read);
    EXPECT_EQ(RegGame::recordedLanguage(), c.read);
}

// 0x10407 does not fit in 16 bits. A REG_DWORD type with six bytes fails on its size, even though
// its first two bytes are a valid language.
INSTANTIATE_TEST_SUITE_P(
    Values, LanguageValueTest,
    ::testing::Values(LanguageValueCase{"Langid", dword(0x0C0A), 0x0C0A},
                      LanguageValueCase{"PastALangid", dword(0x10407), 0},
                      LanguageValueCase{"Text", text("0407"), 0},
                      LanguageValueCase{"TwoBytes", {REG_BINARY, std::string("\x07\x04", 2)}, 0},
                      LanguageValueCase{"DwordTooLong", {REG_DWORD, std::string("\x07\x04\0\0\0\0", 6)}, 0}),
    CaseName());

} // namespace
