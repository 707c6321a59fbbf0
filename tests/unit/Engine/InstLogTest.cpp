// The install log: what the copy records and in which form, how a log is continued and checked,
// and the removal of what a log names, in a private temp folder and registry.
#include "Engine/InstLog.h"

#include "Win/AdminAcl.h"

#include "Core/LogGram.h"
#include "Core/MemTrack.h"
#include "Core/TextList.h"
#include "Engine/Confine.h"
#include "Engine/FileXFer.h"
#include "Engine/RegGame.h"
#include "Engine/Removal.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "Startup.h"
#include "Ui/XferMsg.h"
#include "UiDriver.h"
#include "Win/HwndStck.h"
#include "Win/Places.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kHeaderLine = "Talvorn Ashkeld OEM install log 1\r\n";
constexpr const char* kGameKeyText = "HKEY_LOCAL_MACHINE\\Software\\Brightmoor\\Talvorn Ashkeld OEM";
constexpr const char* kUninstallKeyText =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvorn Ashkeld OEM";

std::string withoutSlash(const std::string& folder)
{
    return folder.substr(0, folder.size() - 1);
}

class InstLogTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        game = dir.file("Games\\Ashkeld\\");
        CreateDirectoryA(dir.file("Games").c_str(), nullptr); // there before: never the install's
        sandbox::writeFile(dir.file("disc\\a.dat"), "aaa");
        sandbox::writeFile(dir.file("disc\\b.dat"), "bbbb");
    }
    void TearDown() override
    {
        InstallLog::end();
        StartupTest::TearDown();
    }

    std::string log() const { return sandbox::readFile(game + "install.log"); }
    bool copy(const char* source, const std::string& destination)
    {
        return FileTransfer::copyFile(dir.file(source).c_str(), destination.c_str(), true);
    }
    // The game folder made, two files copied into it and a folder below it.
    void recordSmallInstall()
    {
        InstallLog::begin(game.c_str());
        ASSERT_TRUE(FileTransfer::createDirectories(game.c_str()));
        ASSERT_TRUE(copy("disc\\a.dat", game + "a.dat"));
        ASSERT_TRUE(copy("disc\\b.dat", game + "data\\b.dat"));
        InstallLog::end();
    }

    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;
    std::string game;
};

TEST_F(InstLogTest, CopyRecordsEachNewFolderAndFileBeforeMakingIt)
{
    recordSmallInstall();
    EXPECT_EQ(log(), std::string(kHeaderLine) + "folder " + withoutSlash(game) + "\r\nfile " + game +
                         "a.dat\r\nfolder " + game + "data\r\nfile " + game + "data\\b.dat\r\n");
}

TEST_F(InstLogTest, AFileInTheWayIsNamedOnlyOnceReplaced)
{
    std::string mine = game + "a.dat";
    sandbox::writeFile(mine, "the player's");
    HANDLE held =
        CreateFileA(mine.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ui::UiDriver driver;
    driver.expectBox(getText(Str::copyFailedCaption),
                     std::string(getText(Str::copyFailedText)) + "\r\n\r\n(" + dir.file("disc\\a.dat") + ")",
                     IDOK);
    InstallLog::begin(game.c_str());
    EXPECT_FALSE(copy("disc\\a.dat", mine)); // in use: not replaced
    CloseHandle(held);
    ASSERT_TRUE(copy("disc\\b.dat", game + "b.dat"));
    EXPECT_EQ(log(), std::string(kHeaderLine) + "file " + game + "b.dat\r\n"); // never the player's file
    ASSERT_TRUE(copy("disc\\a.dat", mine));
    InstallLog::end();
    EXPECT_EQ(log(),
              std::string(kHeaderLine) + "file " + game + "b.dat\r\nfile " + mine + "\r\n"); // replaced
}

TEST_F(InstLogTest, NothingIsRecordedOutsideARecording)
{
    ASSERT_TRUE(copy("disc\\a.dat", game + "a.dat"));
    EXPECT_FALSE(InstallLog::recording());
    EXPECT_FALSE(sandbox::fileExists(game + "install.log"));
}

TEST_F(InstLogTest, ALaterInstallContinuesTheLogAfterItsLastCompleteLine)
{
    recordSmallInstall();
    std::string first = log();
    sandbox::writeFile(game + "install.log", first + "file C:\\cut sh"); // a write cut short
    InstallLog::begin(game.c_str());
    ASSERT_TRUE(InstallLog::recordKey(InstallLog::Item::gameRecord));
    InstallLog::end();
    EXPECT_EQ(log(), first + "record " + kGameKeyText + "\r\n");
}

TEST_F(InstLogTest, LinesHeldUntilTheFolderExists)
{
    InstallLog::begin(game.c_str());
    EXPECT_FALSE(InstallLog::record(InstallLog::Item::shortcut, "C:\\Desktop\\Ashkeld.lnk")); // no folder yet
    CreateDirectoryA(withoutSlash(game).c_str(), nullptr);
    EXPECT_TRUE(InstallLog::recordKey(InstallLog::Item::uninstallEntry));
    InstallLog::end();
    EXPECT_EQ(log(), std::string(kHeaderLine) + "shortcut C:\\Desktop\\Ashkeld.lnk\r\nuninstall " +
                         kUninstallKeyText + "\r\n");
}

// The folders made outside the game folder are kept as this process made them, never taken from
// the log it continues; the game folder and what lies below it are not among them.
TEST_F(InstLogTest, FoldersMadeOutsideTheGameFolderAreKeptInMemory)
{
    recordSmallInstall();
    sandbox::writeFile(game + "install.log", log() + "folder " + dir.file("Other") + "\r\n"); // not made here
    InstallLog::begin(game.c_str());
    ASSERT_TRUE(FileTransfer::createDirectories(dir.file("Menu\\Brightmoor\\Group\\").c_str()));
    ASSERT_TRUE(FileTransfer::createDirectories((game + "maps\\").c_str()));
    ASSERT_TRUE(FileTransfer::createDirectories(dir.file("Games2\\").c_str()));
    TrackedText made(InstallLog::foldersMade());
    std::vector<std::string> listed;
    for (const char* text = made.get(); *text; text = TextList::next(text))
        listed.push_back(text);
    std::vector<std::string> expected = {dir.file("Menu"), dir.file("Menu\\Brightmoor"),
                                         dir.file("Menu\\Brightmoor\\Group"), dir.file("Games2")};
    EXPECT_EQ(listed, expected);
    InstallLog::end();
    TrackedText after(InstallLog::foldersMade());
    EXPECT_STREQ(after.get(), ""); // the next recording starts afresh
}

// Someone else makes the folder between the look and the install's own creation: it is used, but
// it was not made by the install, so the removal will not count it as the install's.
BOOL WINAPI madeByAnotherMeanwhile(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    CreateDirectoryA(path, nullptr);
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
}

TEST_F(InstLogTest, AFolderSomeoneElseMadeMeanwhileIsNotNotedAsMade)
{
    recordSmallInstall();
    InstallLog::begin(game.c_str());
    AdminAcl::setCreateFolderFunction(madeByAnotherMeanwhile);
    bool created = FileTransfer::createDirectories(dir.file("Games3\\").c_str(),
                                                   FileTransfer::Folders::forAdministrators);
    AdminAcl::setCreateFolderFunction(nullptr);
    EXPECT_TRUE(created); // the install goes on into it
    TrackedText made(InstallLog::foldersMade());
    EXPECT_STREQ(made.get(), "");
    InstallLog::end();
}

// A link a normal user put where the log goes, in the file's place or in its folder's: recording
// into the log, writing it again and deleting it never reach what the link leads to.
TEST_F(InstLogTest, LogIsNeverWrittenOrDeletedThroughALink)
{
    recordSmallInstall();
    std::string victim = dir.file("victim.txt");
    std::string moved = dir.file("elsewhere\\install.log");
    sandbox::writeFile(victim, "victim");
    sandbox::writeFile(moved, "moved victim");
    InstallLog::Entry entry{InstallLog::Item::file, "C:\\Games\\a.dat"};
    {
        DeleteFileA((game + "install.log").c_str());
        sandbox::UnixLink link(game + "install.log", "../../victim.txt");
        ASSERT_TRUE(link.made());
        InstallLog::begin(game.c_str());
        EXPECT_FALSE(InstallLog::record(InstallLog::Item::file, (game + "new.dat").c_str()));
        InstallLog::end();
        EXPECT_FALSE(InstallLog::deleteLog((game + "install.log").c_str()));
        EXPECT_FALSE(InstallLog::writeLog((game + "install.log").c_str(), &entry, 1));
    }
    {
        sandbox::UnixLink folder(dir.file("Games\\Linked"), "../elsewhere");
        ASSERT_TRUE(folder.made());
        std::string log = dir.file("Games\\Linked\\install.log");
        EXPECT_FALSE(InstallLog::deleteLog(log.c_str()));
        EXPECT_FALSE(InstallLog::writeLog(log.c_str(), &entry, 1));
        InstallLog::Contents contents;
        EXPECT_EQ(contents.read(log.c_str()), InstallLog::Status::damaged);
    }
    EXPECT_EQ(sandbox::readFile(victim), "victim");
    EXPECT_EQ(sandbox::readFile(moved), "moved victim");
}

struct LogCase {
    const char* name;
    const char* body; // after the header line, unless it starts with '!'
    InstallLog::Status status;
    int count;
};

class LogCheckTest : public InstLogTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogCheckTest, ReadsOnlyAWholeValidLog)
{
    const LogCase& c = GetParam();
    std::string body = c.body;
    std::string text = body[0] == '!' ? body.substr(1) : kHeaderLine + body;
    sandbox::writeFile(dir.file("install.log"), text);
    InstallLog::Contents contents;
    EXPECT_EQ(contents.read(dir.file("install.log").c_str()), c.status);
    EXPECT_EQ(contents.count(), c.count);
}

const LogCase kLogCases[] = {
    {"HeaderOnly", "", InstallLog::Status::read, 0},
    {"EveryKind",
     "folder C:\\G\r\nfile C:\\G\\a b.dat\r\nshortcut c:\\L\\x.lnk\r\nrecord "
     "HKEY_LOCAL_MACHINE\\Software\\Brightmoor\\Talvorn Ashkeld OEM\r\nuninstall "
     "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvorn Ashkeld OEM\r\n",
     InstallLog::Status::read, 5},
    {"CutShortLastLineLeftOut", "file C:\\G\\a.dat\r\nfile C:\\G\\b.d", InstallLog::Status::read, 1},
    {"OtherHeader", "!Some other log\r\nfile C:\\G\\a.dat\r\n", InstallLog::Status::damaged, 0},
    {"HeaderCutShort", "!Talvorn Ashkeld OEM inst", InstallLog::Status::damaged, 0},
    {"UnknownKind", "directory C:\\G\r\n", InstallLog::Status::damaged, 0},
    {"RelativePath", "file G\\a.dat\r\n", InstallLog::Status::damaged, 0},
    {"DriveRoot", "folder C:\\\r\n", InstallLog::Status::damaged, 0},
    {"ParentStep", "file C:\\G\\..\\Windows\\win.ini\r\n", InstallLog::Status::damaged, 0},
    {"ForwardSlash", "file C:\\G/../../Windows/win.ini\r\n", InstallLog::Status::damaged, 0},
    {"ForwardSlashFolder", "folder C:/Windows\r\n", InstallLog::Status::damaged, 0},
    {"BareLineFeeds", "file C:\\G\\a.dat\nfile C:\\G\\b.dat\r\n", InstallLog::Status::damaged, 0},
    {"OtherRegistryKey", "record HKEY_LOCAL_MACHINE\\Software\\Microsoft\r\n", InstallLog::Status::damaged,
     0},
    {"NoSpace", "file\r\n", InstallLog::Status::damaged, 0},
};

INSTANTIATE_TEST_SUITE_P(Logs, LogCheckTest, ::testing::ValuesIn(kLogCases),
                         [](const ::testing::TestParamInfo<LogCase>& info) { return info.param.name; });

TEST_F(InstLogTest, MissingLogAndNulByte)
{
    InstallLog::Contents contents;
    EXPECT_EQ(contents.read(dir.file("install.log").c_str()), InstallLog::Status::missing);
    sandbox::writeFile(dir.file("install.log"), std::string(kHeaderLine) + "file C:\\G\\a" + '\0' + "b\r\n");
    EXPECT_EQ(contents.read(dir.file("install.log").c_str()), InstallLog::Status::damaged);
}

// The grammar alone, on bytes in memory: what each line yields and how much of the text counts.
struct GrammarCase {
    const char* name;
    std::string text;
    bool valid;
    std::vector<std::string> entries; // "kind path"
    size_t complete;
};

const LogGrammar::Keys kKeys = {kGameKeyText, kUninstallKeyText};
const std::string kHeader = kHeaderLine;

void collect(void* context, const LogGrammar::Entry& entry)
{
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(LogGrammar::itemName(entry.item)) +
                                                               " " + entry.path);
}

class LogGrammarTest : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(LogGrammarTest, ParsesBytesInMemory)
{
    const GrammarCase& c = GetParam();
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('#'); // the byte of room after the text: never read as part of it
    std::vector<std::string> entries;
    size_t complete = 12345;
    EXPECT_EQ(LogGrammar::parse(buffer.data(), c.text.size(), kKeys, collect, &entries, complete), c.valid);
    if (c.valid) {
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(complete, c.complete);
    }
    EXPECT_EQ(buffer.back(), '#');
}

const GrammarCase kGrammarCases[] = {
    {"Empty", "", false, {}, 0},
    {"HeaderWithoutLineEnd", kHeader.substr(0, kHeader.size() - 2), false, {}, 0},
    {"TwoItemsAndACutLine",
     kHeader + "folder C:\\G\r\nfile C:\\G\\a b.dat\r\nfile C:\\G\\c",
     true,
     {"folder C:\\G", "file C:\\G\\a b.dat"},
     kHeader.size() + 32},
    {"LineEndCutBetweenCrAndLf", kHeader + "file C:\\G\\a\r", true, {}, kHeader.size()},
    {"RegistryKeys",
     kHeader + "record " + kGameKeyText + "\r\nuninstall " + kUninstallKeyText + "\r\n",
     true,
     {std::string("record ") + kGameKeyText, std::string("uninstall ") + kUninstallKeyText},
     kHeader.size() + 7 + strlen(kGameKeyText) + 2 + 10 + strlen(kUninstallKeyText) + 2},
    {"NulInACutLine", kHeader + "file C:\\G\\a" + std::string(1, '\0'), false, {}, 0},
    {"TwoBlanks", kHeader + "file  C:\\G\\a\r\n", false, {}, 0},
    {"TrailingBackslash", kHeader + "folder C:\\G\\\r\n", false, {}, 0},
    {"EmptyComponent", kHeader + "file C:\\G\\\\a\r\n", false, {}, 0},
    {"DotStep", kHeader + "file C:\\G\\.\\a\r\n", false, {}, 0},
    {"SlashInAName", kHeader + "file C:\\G\\a/b\r\n", false, {}, 0},
    {"LongestPath",
     kHeader + "file C:\\" + std::string(1020, 'x') + "\r\n",
     true,
     {"file C:\\" + std::string(1020, 'x')},
     kHeader.size() + 1030},
    {"PathTooLong", kHeader + "file C:\\" + std::string(1021, 'x') + "\r\n", false, {}, 0},
    {"OtherKeyForTheRecord", kHeader + "record " + kUninstallKeyText + "\r\n", false, {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Texts, LogGrammarTest, ::testing::ValuesIn(kGrammarCases),
                         [](const ::testing::TestParamInfo<GrammarCase>& info) { return info.param.name; });

class RemovalTest : public InstLogTest {};

TEST_F(RemovalTest, RemovesEveryLoggedItemAndTheLog)
{
    recordSmallInstall();
    SetFileAttributesA((game + "a.dat").c_str(), FILE_ATTRIBUTE_READONLY); // cleared before deleting
    Removal removal;
    ASSERT_EQ(removal.open(game.c_str()), InstallLog::Status::read);
    std::vector<std::string> steps;
    removal.run(
        [](void* context, int done, int total, const char* path) {
            static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(done) + "/" +
                                                                       std::to_string(total) + " " + path);
        },
        &steps);
    EXPECT_EQ(removal.leftCount(), 0);
    EXPECT_FALSE(sandbox::fileExists(withoutSlash(game))); // the folder went with the log in it
    EXPECT_TRUE(sandbox::fileExists(dir.file("Games")));   // there before: stays
    // newest first, then the end
    std::vector<std::string> expected = {"0/4 " + game + "data\\b.dat", "1/4 " + game + "data",
                                         "2/4 " + game + "a.dat", "3/4 " + withoutSlash(game), "4/4 "};
    EXPECT_EQ(steps, expected);
}

TEST_F(RemovalTest, KeepsWhatThePlayerAddedAndAFileInUse)
{
    recordSmallInstall();
    sandbox::writeFile(game + "data\\save1.sav", "my game"); // the player's own file
    HANDLE held = CreateFileA((game + "a.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Removal removal;
    ASSERT_EQ(removal.open(game.c_str()), InstallLog::Status::read);
    removal.run();
    CloseHandle(held);
    ASSERT_EQ(removal.leftCount(), 3);
    // in the order met: the player's folder, the file in use, the game folder holding both
    EXPECT_EQ(removal.left(0).path, game + "data");
    EXPECT_EQ(removal.left(0).reason, Removal::Reason::notEmpty);
    EXPECT_EQ(removal.left(1).path, game + "a.dat");
    EXPECT_EQ(removal.left(1).reason, Removal::Reason::inUse);
    EXPECT_EQ(removal.left(2).reason, Removal::Reason::notEmpty);
    EXPECT_EQ(sandbox::readFile(game + "data\\save1.sav"), "my game");
    EXPECT_FALSE(sandbox::fileExists(game + "data\\b.dat"));
    // the log now names only what is left, in install order
    EXPECT_EQ(log(), std::string(kHeaderLine) + "folder " + withoutSlash(game) + "\r\nfile " + game +
                         "a.dat\r\nfolder " + game + "data\r\n");
}

TEST_F(RemovalTest, RegistryItemsGoLikeTheRecordDeletion)
{
    RegGame::setInstallDirectory(game.c_str());
    RegGame::save();
    RegGame::createUninstallEntry(0);
    InstallLog::begin(game.c_str());
    CreateDirectoryA(withoutSlash(game).c_str(), nullptr);
    ASSERT_TRUE(InstallLog::recordKey(InstallLog::Item::gameRecord));
    ASSERT_TRUE(InstallLog::recordKey(InstallLog::Item::uninstallEntry));
    InstallLog::end();
    EXPECT_TRUE(removeInstalledItems(game.c_str()));
    EXPECT_FALSE(sandbox::keyExists("Software\\Brightmoor")); // the publisher key was left empty
    EXPECT_FALSE(sandbox::keyExists(sandbox::kUninstallKey));
}

TEST_F(RemovalTest, NoLogOrADamagedLogRemovesNothing)
{
    recordSmallInstall();
    std::string valid = log();
    sandbox::writeFile(game + "install.log", valid + "file relative\\path\r\n");
    Removal removal;
    EXPECT_EQ(removal.open(game.c_str()), InstallLog::Status::damaged);
    EXPECT_EQ(removal.count(), 0);
    DeleteFileA((game + "install.log").c_str());
    EXPECT_EQ(removal.open(game.c_str()), InstallLog::Status::missing);
    EXPECT_FALSE(removeInstalledItems(game.c_str()));
    EXPECT_TRUE(sandbox::fileExists(game + "a.dat"));
    EXPECT_TRUE(sandbox::fileExists(game + "data\\b.dat"));
}

// Which paths a log may name for removal, beside a game folder of this sandbox.
TEST_F(RemovalTest, OnlyTheGamesPlacesAreAdmitted)
{
    recordSmallInstall();
    std::string upper = game;
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    const struct {
        std::string path;
        InstallLog::Item item;
        bool admitted;
    } cases[] = {
        {game + "a.dat", InstallLog::Item::file, true},
        {upper + "DATA\\B.DAT", InstallLog::Item::file, true},       // letter case aside
        {withoutSlash(game), InstallLog::Item::folder, true},        // the game folder itself
        {dir.file("Games"), InstallLog::Item::folder, true},         // made on the way to it: goes when empty
        {dir.file("Games"), InstallLog::Item::file, false},          // but only as a folder
        {withoutSlash(dir.path()), InstallLog::Item::folder, false}, // above it, but no install made it
        {withoutSlash(game) + "2\\a.dat", InstallLog::Item::file, false}, // a folder whose name begins alike
        {dir.file("victim.txt"), InstallLog::Item::file, false},
        {"C:\\Windows\\win.ini", InstallLog::Item::file, false},
        {game + "a.dat.", InstallLog::Item::file, false}, // the system would drop the dot
        {game + "a.dat ", InstallLog::Item::file, false},
        {game + "data.\\b.dat", InstallLog::Item::file, false},
        {game + "a.dat:stream", InstallLog::Item::file, false},
        {game + "...\\a.dat", InstallLog::Item::file, false},
    };
    std::string made = dir.file("GAMES") + '\0' + '\0'; // in the entry's words
    Confine confine;
    confine.gather(game.c_str(), made.c_str());
    for (const auto& c : cases) {
        char expected[Confine::kPathSize] = "canary";
        EXPECT_EQ(confine.admits(c.item, c.path.c_str(), expected), c.admitted) << c.path;
    }
}

// Under Wine a Unix symbolic link stands in for a junction: the files it leads to are never
// removed through it, not even an empty folder that the link itself would name.
TEST_F(RemovalTest, LinksInTheGameFolderAreNotFollowed)
{
    recordSmallInstall();
    sandbox::writeFile(dir.file("elsewhere\\f.txt"), "keep me");
    sandbox::writeFile(dir.file("elsewhere\\sub\\g.txt"), "keep me too");
    CreateDirectoryA(dir.file("empty").c_str(), nullptr);
    sandbox::UnixLink link(game + "link", "../../elsewhere");
    sandbox::UnixLink emptyLink(game + "emptylink", "../../empty");
    ASSERT_TRUE(link.made() && emptyLink.made());
    std::string log = sandbox::readFile(game + "install.log");
    sandbox::writeFile(game + "install.log", log + "folder " + game + "emptylink\r\nfolder " + game +
                                                 "link\r\nfile " + game + "link\\f.txt\r\nfolder " + game +
                                                 "link\\sub\r\nfile " + game + "link\\sub\\g.txt\r\n");
    Removal removal;
    ASSERT_EQ(removal.open(game.c_str()), InstallLog::Status::read);
    removal.run();
    EXPECT_EQ(sandbox::readFile(dir.file("elsewhere\\f.txt")), "keep me");
    EXPECT_EQ(sandbox::readFile(dir.file("elsewhere\\sub\\g.txt")), "keep me too");
    EXPECT_TRUE(sandbox::fileExists(dir.file("empty")));
    EXPECT_FALSE(sandbox::fileExists(game + "a.dat")); // the game's own files went
    // what lies behind a link counts as outside the game's folders; so does a link Wine resolves
    std::vector<std::string> outside;
    for (int index = 0; index < removal.leftCount(); ++index)
        if (removal.left(index).reason == Removal::Reason::outside)
            outside.push_back(removal.left(index).path);
    std::vector<std::string> behindLinks = {game + "link\\sub\\g.txt", game + "link\\sub",
                                            game + "link\\f.txt"};
    ASSERT_GE(outside.size(), behindLinks.size());
    EXPECT_EQ(std::vector<std::string>(outside.begin(), outside.begin() + 3), behindLinks);
}

// A log in the game folder that is a link to a file elsewhere is no log of this game: read as
// damaged, so nothing it names is removed, and the file it leads to stays as it was.
TEST_F(RemovalTest, LogBehindALinkIsNotRead)
{
    recordSmallInstall();
    std::string elsewhere = dir.file("victim.log");
    sandbox::writeFile(elsewhere, log());
    DeleteFileA((game + "install.log").c_str());
    sandbox::UnixLink link(game + "install.log", "../../victim.log");
    ASSERT_TRUE(link.made());
    std::string before = sandbox::readFile(elsewhere);
    Removal removal;
    EXPECT_EQ(removal.open(game.c_str()), InstallLog::Status::damaged);
    EXPECT_FALSE(removeInstalledItems(game.c_str()));
    EXPECT_TRUE(sandbox::fileExists(game + "a.dat"));
    EXPECT_TRUE(sandbox::fileExists(game + "data\\b.dat"));
    EXPECT_EQ(sandbox::readFile(elsewhere), before);
}

// The game folder cannot be renamed while the removal runs, so it cannot be swapped for a link
// to a folder whose install.log the removal would delete; the folder itself still goes at the end.
TEST_F(RemovalTest, GameFolderIsHeldWhileTheRemovalRuns)
{
    recordSmallInstall();
    sandbox::writeFile(dir.file("elsewhere\\install.log"), "victim");
    struct Swap {
        std::string folder, moved;
        int renamed = 0;
        std::unique_ptr<sandbox::UnixLink> link;
    } swap{withoutSlash(game), dir.file("moved"), 0, nullptr};
    Removal removal;
    ASSERT_EQ(removal.open(game.c_str()), InstallLog::Status::read);
    removal.run(
        [](void* context, int done, int, const char*) {
            auto& swap = *static_cast<Swap*>(context);
            if (done != 1 || !MoveFileA(swap.folder.c_str(), swap.moved.c_str()))
                return;
            ++swap.renamed;
            swap.link.reset(new sandbox::UnixLink(swap.folder, "../elsewhere"));
        },
        &swap);
    EXPECT_EQ(swap.renamed, 0);
    EXPECT_EQ(sandbox::readFile(dir.file("elsewhere\\install.log")), "victim");
    EXPECT_EQ(removal.leftCount(), 0);
    EXPECT_FALSE(sandbox::fileExists(withoutSlash(game)));
}

// A folder found free of links is not looked at again for the next files in it: when it is
// swapped for a link meanwhile, the final path of each file's handle still keeps the removal out.
TEST_F(RemovalTest, FolderSwappedForALinkMidwayIsNotFollowed)
{
    recordSmallInstall();
    sandbox::writeFile(game + "data\\c.dat", "c");
    sandbox::writeFile(game + "data\\d.dat", "d");
    sandbox::writeFile(game + "install.log",
                       log() + "file " + game + "data\\c.dat\r\nfile " + game + "data\\d.dat\r\n");
    sandbox::writeFile(dir.file("elsewhere\\b.dat"), "keep me");
    sandbox::writeFile(dir.file("elsewhere\\c.dat"), "keep me too");
    struct Swap {
        std::string folder, moved, cFile;
        std::unique_ptr<sandbox::UnixLink> link;
    } swap{game + "data", dir.file("moved"), game + "data\\c.dat", nullptr};
    Removal removal;
    ASSERT_EQ(removal.open(game.c_str()), InstallLog::Status::read);
    removal.run(
        [](void* context, int, int, const char* path) {
            auto& swap = *static_cast<Swap*>(context);
            if (swap.cFile != path) // d.dat has gone: its folder was found free
                return;
            MoveFileA(swap.folder.c_str(), swap.moved.c_str());
            swap.link.reset(new sandbox::UnixLink(swap.folder, "../../elsewhere"));
        },
        &swap);
    ASSERT_TRUE(swap.link && swap.link->made());
    EXPECT_FALSE(sandbox::fileExists(swap.moved + "\\d.dat")); // removed before the swap
    EXPECT_EQ(sandbox::readFile(dir.file("elsewhere\\b.dat")), "keep me");
    EXPECT_EQ(sandbox::readFile(dir.file("elsewhere\\c.dat")), "keep me too");
    ASSERT_GE(removal.leftCount(), 2);
    EXPECT_EQ(removal.left(0).path, game + "data\\c.dat");
    EXPECT_EQ(removal.left(0).reason, Removal::Reason::outside);
    EXPECT_EQ(removal.left(1).path, game + "data\\b.dat");
    EXPECT_EQ(removal.left(1).reason, Removal::Reason::outside);
}

// The game's keys go only when they name the game folder themselves, whatever a log names.
TEST_F(RemovalTest, KeysGoOnlyWhenTheyNameTheGameFolder)
{
    std::string upper = withoutSlash(game);
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    const std::string other = "C:\\Games\\Ashkeld OEM\\";
    const struct {
        const char* name;
        std::string recordFolder; // "Installed To:"
        std::string entryFolder;  // "InstallLocation", without its trailing backslash
        bool recordGoes;
        bool entryGoes;
    } cases[] = {
        {"this folder", game, game, true, true},
        {"in other letters, without the backslash", upper, upper + "\\", true, true},
        {"another folder", other, other, false, false},
        {"only the record of this folder", game, other, true, false},
    };
    TrackedText recordKey(InstallLog::keyText(InstallLog::Item::gameRecord));
    TrackedText entryKey(InstallLog::keyText(InstallLog::Item::uninstallEntry));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox::CleanRegistry::wipe();
        RegGame::setInstallDirectory(c.entryFolder.c_str());
        ASSERT_TRUE(RegGame::createUninstallEntry(0));
        RegGame::setInstallDirectory(c.recordFolder.c_str());
        ASSERT_TRUE(RegGame::save());
        InstallLog::begin(game.c_str());
        CreateDirectoryA(withoutSlash(game).c_str(), nullptr);
        ASSERT_TRUE(InstallLog::recordKey(InstallLog::Item::gameRecord));
        ASSERT_TRUE(InstallLog::recordKey(InstallLog::Item::uninstallEntry));
        InstallLog::end();
        Removal removal;
        ASSERT_EQ(removal.open(game.c_str()), InstallLog::Status::read);
        removal.run();
        EXPECT_EQ(sandbox::keyExists(sandbox::kGameKey), !c.recordGoes);
        EXPECT_EQ(sandbox::keyExists("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvorn "
                                     "Ashkeld OEM"),
                  !c.entryGoes);
        // a key left is listed by its line, newest first, as outside the game's folders
        std::vector<std::string> left;
        for (int index = 0; index < removal.leftCount(); ++index) {
            EXPECT_EQ(removal.left(index).reason, Removal::Reason::outside);
            left.push_back(removal.left(index).path);
        }
        std::vector<std::string> expected;
        if (!c.entryGoes)
            expected.push_back(entryKey.get());
        if (!c.recordGoes)
            expected.push_back(recordKey.get());
        EXPECT_EQ(left, expected);
        DeleteFileA((game + "install.log").c_str());
    }
}

// An entry written before InstallLocation was known names its folder only through the uninstaller
// its command starts.
TEST_F(RemovalTest, AnEntryWithoutItsLocationGoesWhenItsUninstallerLiesInTheGameFolder)
{
    const struct {
        std::string command;
        bool entryGoes;
    } cases[] = {
        {"\"" + game + "uninstal.exe\"", true},
        {game + "UNINSTAL.EXE", true}, // unquoted, as the oldest entries have it
        {"\"C:\\Games\\Ashkeld OEM\\uninstal.exe\"", false},
        {"\"" + game + "other.exe\"", false},
        {"\"" + game + "uninstal.exe", false}, // no closing quote
    };
    const char* entryPath = sandbox::kUninstallKey;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        sandbox::CleanRegistry::wipe();
        HKEY entry = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, entryPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &entry, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(entry, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>("Talvorn Ashkeld OEM"),
                       20);
        RegSetValueExA(entry, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.command.c_str()),
                       static_cast<DWORD>(c.command.size() + 1));
        RegCloseKey(entry);
        InstallLog::begin(game.c_str());
        CreateDirectoryA(withoutSlash(game).c_str(), nullptr);
        ASSERT_TRUE(InstallLog::recordKey(InstallLog::Item::uninstallEntry));
        InstallLog::end();
        Removal removal;
        ASSERT_EQ(removal.open(game.c_str()), InstallLog::Status::read);
        removal.run();
        EXPECT_EQ(sandbox::keyExists(entryPath), !c.entryGoes);
        DeleteFileA((game + "install.log").c_str());
    }
}

// A folder above the game's places goes, when empty, only where an install recorded that it made
// it: in the uninstall entry of this game folder, or in what the install of this process made. A
// log line alone is never enough.
TEST_F(RemovalTest, AFolderAboveGoesOnlyWhenAnInstallRecordedItAsMade)
{
    std::string above = dir.file("Games"); // there before, and empty once the game has gone
    const std::string made = above + '\0' + '\0';
    const struct {
        const char* name;
        const char* entryOf; // the folder of an uninstall entry that lists it, or none
        bool madeHere;
        bool goes;
    } cases[] = {
        {"named by the log alone", nullptr, false, false},
        {"listed by the entry of this folder", "this", false, true},
        {"listed by the entry of another folder", "C:\\Other\\", false, false},
        {"made by the install of this process", nullptr, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox::CleanRegistry::wipe();
        CreateDirectoryA(above.c_str(), nullptr);
        recordSmallInstall();
        std::string lines = log().substr(strlen(kHeaderLine));
        sandbox::writeFile(game + "install.log", kHeaderLine + ("folder " + above + "\r\n") + lines);
        if (c.entryOf) {
            RegGame::setInstallDirectory(c.entryOf == std::string("this") ? game.c_str() : c.entryOf);
            ASSERT_TRUE(RegGame::createUninstallEntry(0, made.c_str()));
        }
        Removal removal;
        ASSERT_EQ(removal.open(game.c_str(), c.madeHere ? made.c_str() : nullptr), InstallLog::Status::read);
        removal.run();
        EXPECT_FALSE(sandbox::fileExists(withoutSlash(game)));
        EXPECT_EQ(sandbox::fileExists(above), !c.goes);
        ASSERT_EQ(removal.leftCount(), c.goes ? 0 : 1);
        if (!c.goes) {
            EXPECT_EQ(removal.left(0).path, above);
            EXPECT_EQ(removal.left(0).reason, Removal::Reason::outside);
        }
    }
}

// The shell's folders below a root of the test: the common and the player's own programs and
// desktop folders.
std::string g_shellRoot;

bool shellFolderBelowRoot(int csidl, char* path, size_t capacity)
{
    const char* name = csidl == CSIDL_COMMON_PROGRAMS           ? "Programs\\"
                       : csidl == CSIDL_PROGRAMS                ? "MyPrograms\\"
                       : csidl == CSIDL_COMMON_DESKTOPDIRECTORY ? "Desktop\\"
                       : csidl == CSIDL_DESKTOPDIRECTORY        ? "MyDesktop\\"
                                                                : nullptr;
    return name && snprintf(path, capacity, "%s%s", g_shellRoot.c_str(), name) < static_cast<int>(capacity);
}

class PlaceLinkTest : public RemovalTest {
  protected:
    void SetUp() override
    {
        RemovalTest::SetUp();
        g_shellRoot = dir.path();
        Places::setShellFolderFunction(shellFolderBelowRoot);
    }
    void TearDown() override
    {
        Places::setShellFolderFunction(nullptr);
        RemovalTest::TearDown();
    }
};

// A place of the game that is a link, or lies behind one, is no place at all: a player may make
// links in the folders of their own, and what they lead to is never the game's.
TEST_F(PlaceLinkTest, NothingInAPlaceBehindALinkIsAdmitted)
{
    const std::string group = "Brightmoor\\KT Ashkeld OEM\\";
    const struct {
        const char* name;
        std::string link;   // made a link to the folder "victim" of the test, which holds f.txt
        std::string folder; // the game folder gathered
        std::string item;   // named in the log
        InstallLog::Item kind;
    } cases[] = {
        {"player's program group", dir.file("MyPrograms\\Brightmoor\\KT Ashkeld OEM"), game,
         dir.file("MyPrograms\\" + group + "f.txt"), InstallLog::Item::file},
        {"folder on the way to the player's group", dir.file("MyPrograms\\Brightmoor"), game,
         dir.file("MyPrograms\\" + group + "f.txt"), InstallLog::Item::file},
        {"player's desktop", dir.file("MyDesktop"), game, dir.file("MyDesktop\\Ashkeld.lnk"),
         InstallLog::Item::shortcut},
        {"folder on the way to the game folder", dir.file("Linked"), dir.file("Linked\\Ashkeld\\"),
         dir.file("Linked\\Ashkeld\\f.txt"), InstallLog::Item::file},
    };
    sandbox::writeFile(dir.file("victim\\f.txt"), "keep me");
    sandbox::writeFile(dir.file("victim\\Ashkeld.lnk"), "keep me");
    sandbox::writeFile(dir.file("victim\\Ashkeld\\f.txt"), "keep me");
    sandbox::writeFile(dir.file("Programs\\" + group + "f.txt"), "the game's");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FileTransfer::createDirectories(c.link.substr(0, c.link.rfind('\\') + 1).c_str()));
        int depth = static_cast<int>(std::count(c.link.begin() + dir.path().size(), c.link.end(), '\\'));
        std::string up;
        for (int level = 0; level < depth; ++level)
            up += "../";
        auto link = std::make_unique<sandbox::UnixLink>(c.link, up + "victim");
        ASSERT_TRUE(link->made());
        Confine confine;
        confine.gather(c.folder.c_str());
        char expected[Confine::kPathSize];
        EXPECT_FALSE(confine.admits(c.kind, c.item.c_str(), expected)) << c.item;
        // the common group lies behind no link: still the game's
        EXPECT_TRUE(confine.admits(InstallLog::Item::file, dir.file("Programs\\" + group + "f.txt").c_str(),
                                   expected));
        link.reset();
        sandbox::removeTree(dir.file("MyPrograms"));
    }
    EXPECT_EQ(sandbox::readFile(dir.file("victim\\f.txt")), "keep me");
}

} // namespace
