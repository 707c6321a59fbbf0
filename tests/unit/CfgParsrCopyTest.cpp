// Install lists at work: measuring the listed files on the disc (drive m: of the test prefix),
// the room check against a drive's free space, and copying with the progress counter.
#include "CfgParsr.h"

#include "HwndStck.h"
#include "MemTrack.h"
#include "Misc.h"
#include "PB.h"
#include "RegGame.h"
#include "Sandbox.h"
#include "Translate.h"
#include "UiDriver.h"
#include "resource.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Sizes are built from this so that totals pass 32 bits: 6 * kGiB + 5 is 6442450949, beyond the
// 4294967295 that an unsigned 32-bit value can hold.
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// A file of the given length whose content is a hole: cheap even at several GiB.
void makeSparseFile(const std::string& path, uint64_t length)
{
    // The file is created empty first so that OPEN_EXISTING finds it. Its length then comes from
    // moving the file pointer and cutting the file there, so no bytes are written.
    sandbox::writeFile(path, "");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // An ASSERT inside a void helper returns only from the helper, and the calling test carries
    // on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(length);
    EXPECT_TRUE(SetFilePointerEx(file, distance, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
}

bool driveExists(const char* root)
{
    // GetDriveTypeA gives DRIVE_UNKNOWN or DRIVE_NO_ROOT_DIR for a root that is not there, so any
    // larger value counts as a drive.
    return GetDriveTypeA(root) > DRIVE_NO_ROOT_DIR;
}

class CfgParsrCopyTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        MemTrack::enable();
        InitCommonControls();
        HwndStack::create();
        HwndStack::push(nullptr);
        // Emptying the CD drives keeps files left by an earlier test out of the lists measured
        // here.
        sandbox::clearCdDrives();
        // The record's source root is saved before the disc root overwrites it, so that TearDown
        // can put it back.
        strcpy(savedRoot_, RegGame::record().sourceRoot);
        strcpy(RegGame::record().sourceRoot, disc.c_str());
    }

    void TearDown() override
    {
        // TearDown takes down the progress bar, the disc files, the source root and the window
        // stack, roughly in the reverse order of SetUp.
        PB::end();
        sandbox::clearCdDrives();
        strcpy(RegGame::record().sourceRoot, savedRoot_);
        HwndStack::destroy();
    }

    void load(ConfigParser& parser, const std::string& text, bool measure)
    {
        std::string path = dir.file("list.cfg");
        sandbox::writeFile(path, text);
        // With measure true, each listed file's length is read from the disc root set in SetUp.
        ASSERT_TRUE(parser.load(path.c_str(), measure, true));
    }

    int barPosition() const
    {
        // Valid only after PB::run has created the progress window.
        return static_cast<int>(SendDlgItemMessageA(PB::window(), IDC_PB_BAR, PBM_GETPOS, 0, 0));
    }

    const std::string disc = sandbox::cdRoot(0);
    sandbox::TempDir dir;

  private:
    // Sized from GameRecord::sourceRoot, so the saved root always fits when it is copied back.
    char savedRoot_[sizeof(GameRecord::sourceRoot)];
};

TEST_F(CfgParsrCopyTest, MeasuresEveryListedFileOnTheDisc)
{
    sandbox::writeFile(disc + "a.bin", "");
    sandbox::writeFile(disc + "sub\\b.bin", std::string(10, 'b'));
    sandbox::writeFile(disc + "c.bin", std::string(1000, 'c'));
    ConfigParser parser;
    // Each line is a source path and a destination folder, where "" is the target itself. The
    // expected sizes are 0, 10 and 1000, which add up to 1010.
    load(parser, "a.bin x\nsub\\b.bin \"\"\nc.bin y\n", true);
    ASSERT_EQ(parser.count, 3);
    EXPECT_EQ(parser.head->size, 0u);
    EXPECT_EQ(parser.head->next->size, 10u);
    EXPECT_EQ(parser.tail->size, 1000u);
    EXPECT_EQ(parser.totalSize, 1010u);
}

TEST_F(CfgParsrCopyTest, LengthsAndTotalsBeyond4GiBAreExact)
{
    makeSparseFile(disc + "big.bin", 3 * kGiB);
    sandbox::writeFile(disc + "small.bin", "12345");
    ConfigParser parser;
    // The same file is listed twice and measured once per entry: 3 + 3 GiB plus 5 bytes.
    load(parser, "big.bin a\nbig.bin b\nsmall.bin c\n", true);
    EXPECT_EQ(parser.head->size, 3 * kGiB); // a 32-bit length would read -1 or wrap
    EXPECT_EQ(parser.totalSize, 6 * kGiB + 5);
}

TEST_F(CfgParsrCopyTest, EmptyListHasRoomWithoutAskingTheDrive)
{
    ui::UiDriver driver; // any box would fail the test
    ConfigParser parser;
    load(parser, "// nothing to copy\n", true);
    // q: does not exist, yet a total of 0 passes without a box. Nothing is copied, so the counter
    // stays at 4.
    EXPECT_TRUE(parser.hasRoom("q:\\games\\"));
    int counter = 4;
    EXPECT_TRUE(parser.copyAll(disc.c_str(), "q:\\games\\", &counter));
    EXPECT_EQ(counter, 4);
}

TEST_F(CfgParsrCopyTest, UnreadableDriveIsReportedAndCountsAsFull)
{
    ASSERT_FALSE(driveExists("q:\\"));
    sandbox::writeFile(disc + "a.bin", "abc");
    ConfigParser parser;
    load(parser, "a.bin x\n", true);
    // The report names only the drive root "q:\", not the target folder.
    std::string text = std::string(getText(7)) + " q:\\.\r\n" + getText(8);
    ui::UiDriver driver;
    driver.expectBox(getText(9), text, IDOK);
    // The measured 3 bytes do not fit the 0 free bytes that are assumed for an unreadable drive.
    EXPECT_FALSE(parser.hasRoom("q:\\games\\"));
    // With nothing measured the total is 0, which fits the 0 bytes of an unreadable drive.
    load(parser, "a.bin x\n", false);
    driver.expectBox(getText(9), text, IDOK);
    EXPECT_TRUE(parser.hasRoom("q:\\games\\"));
    EXPECT_TRUE(driver.allMet());
}

// Without a fixture's temp folder: the death test's child, which runs this too, could not remove
// it; the list lies on the disc drive, which the parent empties.
TEST(CfgParsrMeasureTest, MissingListedFileIsFatal)
{
    // The regex below shows the disc root as m:\. here.bin opens, and gone.bin ends the process
    // with exit code 3.
    const std::string disc = sandbox::cdRoot(0);
    sandbox::clearCdDrives();
    sandbox::writeFile(disc + "here.bin", "x");
    sandbox::writeFile(disc + "list.cfg", "here.bin x\ngone.bin y\n");
    char savedRoot[sizeof(GameRecord::sourceRoot)];
    strcpy(savedRoot, RegGame::record().sourceRoot);
    strcpy(RegGame::record().sourceRoot, disc.c_str());
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            ConfigParser parser;
            parser.load((disc + "list.cfg").c_str(), true, true);
        },
        ::testing::ExitedWithCode(3),
        "BOX\\[Fatal\\]: \\(FIO \\(4\\)\\) FileIo::open !open 'm:\\\\gone.bin'");
    // The child process exits inside EXPECT_EXIT, so only this parent restores the root and
    // empties the drive.
    strcpy(RegGame::record().sourceRoot, savedRoot);
    sandbox::clearCdDrives();
}

class FullDriveTest : public CfgParsrCopyTest {
  protected:
    void SetUp() override
    {
        // The skip comes before the base SetUp, so a skipped test changes no shared state in
        // SetUp.
        if (!driveExists("t:\\"))
            GTEST_SKIP() << "no drive t: in this prefix (the machine did not allow mounting a tmpfs)";
        CfgParsrCopyTest::SetUp();
        // The free space is read once, and the tests assume it does not change while they run.
        ASSERT_TRUE(getFreeSpace("t:\\", freeBytes));
    }

    uint64_t freeBytes = 0;
};

TEST_F(FullDriveTest, ExactFitPassesAndOneByteMoreDoesNot)
{
    // A file of exactly freeBytes is enough to make the total equal the free space. one.bin then
    // adds the single byte too many.
    makeSparseFile(disc + "fill.bin", freeBytes);
    sandbox::writeFile(disc + "one.bin", "1");
    ConfigParser parser;
    load(parser, "fill.bin x\n", true);
    EXPECT_TRUE(parser.hasRoom("t:\\game\\")); // less or equal passes
    load(parser, "fill.bin x\none.bin y\n", true);
    EXPECT_FALSE(parser.hasRoom("t:\\game\\"));
}

TEST_F(FullDriveTest, TotalThatWrapsIn32BitsDoesNotFit)
{
    // Each copy is 2147483904 bytes. The test assumes that t: has less than 4 GiB + 512 bytes
    // free.
    makeSparseFile(disc + "half.bin", 2 * kGiB + 256);
    ConfigParser parser;
    load(parser, "half.bin a\nhalf.bin b\n", true); // 4 GiB + 512: 512 in 32 bits, negative halves
    EXPECT_FALSE(parser.hasRoom("t:\\game\\"));
}

TEST_F(FullDriveTest, NoRoomCopiesNothingAndLeavesTheCounter)
{
    makeSparseFile(disc + "big.bin", freeBytes + 1);
    ConfigParser parser;
    load(parser, "big.bin \"\"\n", true);
    // The bar is preset to 1 of 10, so that any step made by copyAll would show.
    PB::run(GetModuleHandleA(nullptr), nullptr);
    PB::setRange(0, 10);
    PB::setPos(1);
    int counter = 7;
    EXPECT_FALSE(parser.copyAll(disc.c_str(), "t:\\game\\", &counter));
    EXPECT_EQ(counter, 7);
    EXPECT_EQ(barPosition(), 1); // the bar was not touched
    // Not even the target folder is created when the room check fails.
    EXPECT_FALSE(sandbox::fileExists("t:\\game"));
}

class CopyAllTest : public CfgParsrCopyTest {
  protected:
    void SetUp() override
    {
        CfgParsrCopyTest::SetUp();
        // Both paths end in a backslash, because the helpers below append the relative names
        // directly.
        source = dir.file("disc\\");
        target = dir.file("game\\");
    }

    void makeSource(const std::string& relative)
    {
        // Each file holds its own name in angle brackets, so copied() can tell which source file
        // landed where.
        sandbox::writeFile(source + relative, "<" + relative + ">");
    }
    bool copied(const std::string& relative, const std::string& from)
    {
        return sandbox::readFile(target + relative) == "<" + from + ">";
    }

    std::string source;
    std::string target;
};

TEST_F(CopyAllTest, CopiesEveryEntryBelowTheTarget)
{
    for (const char* name : {"install\\a.dat", "movies\\intro.avi", "maps\\m1.dat"})
        makeSource(name);
    // The copy must not inherit this read-only flag, as checked at the end of the test.
    SetFileAttributesA((source + "install\\a.dat").c_str(), FILE_ATTRIBUTE_READONLY); // as on a CD
    ConfigParser parser;
    load(parser, "install\\a.dat \"\"\nmovies\\intro.avi movies\nmaps\\m1.dat data\\maps\n", false);
    // Taken after load, so that only the allocations made by copyAll are compared.
    unsigned liveBefore = MemTrack::liveBytes();
    int counter = 0;
    EXPECT_TRUE(parser.copyAll(source.c_str(), target.c_str(), &counter));
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(MemTrack::liveBytes(), liveBefore); // the path buffers were released
    EXPECT_TRUE(copied("a.dat", "install\\a.dat"));
    EXPECT_TRUE(copied("movies\\intro.avi", "movies\\intro.avi"));
    EXPECT_TRUE(copied("data\\maps\\m1.dat", "maps\\m1.dat")); // nested destination folders
    EXPECT_FALSE(GetFileAttributesA((target + "a.dat").c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(CopyAllTest, ProgressRunsOnAcrossTwoLists)
{
    for (const char* name : {"a1", "a2", "a3", "b1", "b2"})
        makeSource(name);
    // One range of 5 covers both lists. The shared counter carries the bar's position from the
    // first list into the second.
    PB::run(GetModuleHandleA(nullptr), nullptr);
    PB::setRange(0, 5);
    ConfigParser first, second;
    load(first, "a1 x\na2 x\na3 y\n", false);
    load(second, "b1 \"\"\nb2 z\n", false);
    int counter = 0;
    EXPECT_TRUE(first.copyAll(source.c_str(), target.c_str(), &counter));
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(barPosition(), 3);
    // The status shows the destination folder joined with the file's name: "y" and "a3" give
    // "y\a3".
    EXPECT_EQ(ui::itemText(PB::window(), IDC_PB_STATUS), "y\\a3"); // the destination below the target
    EXPECT_TRUE(second.copyAll(source.c_str(), target.c_str(), &counter));
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(barPosition(), 5);
    EXPECT_EQ(ui::itemText(PB::window(), IDC_PB_STATUS), "z\\b2");
}

TEST_F(CopyAllTest, FirstFailedCopyStopsItsListOnly)
{
    for (const char* name : {"ok1", "ok3", "ok4"})
        makeSource(name);
    PB::run(GetModuleHandleA(nullptr), nullptr);
    PB::setRange(0, 4);
    ConfigParser first, second;
    load(first, "ok1 \"\"\nmissing \"\"\nok3 \"\"\n", false);
    load(second, "ok4 \"\"\n", false);
    ui::UiDriver driver;
    // The box text is made of two strings from the string table, followed by the full source path
    // of the missing file in parentheses.
    driver.expectBox(getText(140), std::string(getText(141)) + "\r\n\r\n(" + source + "missing)", IDOK);
    int counter = 0;
    EXPECT_FALSE(first.copyAll(source.c_str(), target.c_str(), &counter));
    EXPECT_TRUE(driver.allMet());
    // ok1 counts as 1 and missing as 2; ok3 is never tried.
    EXPECT_EQ(counter, 2); // the failed file counts, the ones after it do not
    EXPECT_EQ(barPosition(), 2);
    EXPECT_TRUE(copied("ok1", "ok1"));
    EXPECT_FALSE(sandbox::fileExists(target + "ok3"));
    // The second list runs on its own and carries the counter from 2 to 3.
    EXPECT_TRUE(second.copyAll(source.c_str(), target.c_str(), &counter));
    EXPECT_EQ(counter, 3);
    EXPECT_TRUE(copied("ok4", "ok4"));
}

TEST_F(CopyAllTest, WithoutCounterStartsFromZero)
{
    makeSource("one");
    PB::run(GetModuleHandleA(nullptr), nullptr);
    PB::setRange(0, 9);
    // The bar starts at 5. With a null counter, copyAll counts from 0, so one file leaves the bar
    // at 1, not 6.
    PB::setPos(5);
    ConfigParser parser;
    load(parser, "one \"\"\n", false);
    EXPECT_TRUE(parser.copyAll(source.c_str(), target.c_str(), nullptr));
    EXPECT_EQ(barPosition(), 1);
}

} // namespace
