// Install lists at work: measuring the listed files on the disc (drive m: of the test prefix),
// the room check against a drive's free space, and copying with the progress counter.
#include "Engine/CfgParsr.h"

#include "Core/MemTrack.h"
#include "Engine/CopyQueue.h"
#include "Engine/FileXFer.h"
#include "Engine/InstLog.h"
#include "Engine/LenCache.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "InstallRig.h"
#include "Sandbox.h"
#include "Startup.h"
#include "Ui/PB.h"
#include "UiDriver.h"
#include "Win/FreeSpace.h"
#include "Win/Handles.h"
#include "resource.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// A file of the given length whose content is a hole: cheap even at several GiB.
void makeSparseFile(const std::string& path, uint64_t length)
{
    sandbox::writeFile(path, "");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(length);
    EXPECT_TRUE(SetFilePointerEx(file, distance, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
}

bool driveExists(const char* root)
{
    return GetDriveTypeA(root) > DRIVE_NO_ROOT_DIR;
}

// Every position a progress bar is given, read inside the bar's own procedure.
class BarSpy {
  public:
    explicit BarSpy(HWND bar) : bar_(bar)
    {
        spy_ = this;
        original_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BarSpy::procedure)));
    }
    ~BarSpy() { SetWindowLongPtrA(bar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_)); }
    BarSpy(const BarSpy&) = delete;
    BarSpy& operator=(const BarSpy&) = delete;
    const std::vector<int>& positions() const { return positions_; }

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == PBM_SETPOS)
            spy_->positions_.push_back(static_cast<int>(wParam));
        return CallWindowProcA(spy_->original_, window, message, wParam, lParam);
    }

    static BarSpy* spy_;
    HWND bar_;
    WNDPROC original_;
    std::vector<int> positions_;
};
BarSpy* BarSpy::spy_ = nullptr;

class CfgParsrCopyTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        InitCommonControls();
        sandbox::clearCdDrives();
        strcpy(savedRoot_, RegGame::record().sourceRoot);
        strcpy(RegGame::record().sourceRoot, disc.c_str());
    }

    void TearDown() override
    {
        sandbox::clearCdDrives();
        strcpy(RegGame::record().sourceRoot, savedRoot_);
        StartupTest::TearDown();
    }

    void load(ConfigParser& parser, const std::string& text, bool measure)
    {
        std::string path = dir.file("list.cfg");
        sandbox::writeFile(path, text);
        ASSERT_TRUE(parser.load(path.c_str(), measure, true));
    }

    int barPosition() const
    {
        return static_cast<int>(SendDlgItemMessageA(progress.window(), IDC_PB_BAR, PBM_GETPOS, 0, 0));
    }

    const std::string disc = sandbox::cdRoot(0);
    sandbox::TempDir dir;
    PB::ProgressDialog progress;

  private:
    char savedRoot_[sizeof(GameRecord::sourceRoot)];
};

TEST_F(CfgParsrCopyTest, MeasuresEveryListedFileOnTheDisc)
{
    sandbox::writeFile(disc + "a.bin", "");
    sandbox::writeFile(disc + "sub\\b.bin", std::string(10, 'b'));
    sandbox::writeFile(disc + "c.bin", std::string(1000, 'c'));
    ConfigParser parser;
    load(parser, "a.bin x\nsub\\b.bin \"\"\nc.bin y\n", true);
    ASSERT_EQ(parser.count, 3);
    EXPECT_EQ(parser.head->size, 0u);
    EXPECT_EQ(parser.head->next->size, 10u);
    EXPECT_EQ(parser.tail->size, 1000u);
    EXPECT_EQ(parser.totalSize, 1010u);
}

// Every listed length comes from the listing of its folder: with each file locked against
// opening, lists that share files, nest folders and spell names in another letter case measure
// exactly (an open would end in the fatal report, which the driver would meet as a window).
TEST_F(CfgParsrCopyTest, ListingsGiveEveryLengthWithoutOpeningAFile)
{
    const std::pair<const char*, size_t> kFiles[] = {
        {"a.bin", 3}, {"data\\b.bin", 10}, {"data\\maps\\deep\\c.bin", 1000}, {"Long File Name.bin", 7}};
    std::vector<HANDLE> locks;
    for (const auto& file : kFiles) {
        sandbox::writeFile(disc + file.first, std::string(file.second, 'x'));
        locks.push_back(
            CreateFileA((disc + file.first).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(locks.back(), INVALID_HANDLE_VALUE);
    }
    ui::UiDriver driver;
    struct Case {
        const char* list;
        uint64_t total;
    } const kCases[] = {
        {"A.BIN x\ndata\\B.bin y\n", 13},
        {"a.bin x\nDATA\\MAPS\\DEEP\\c.bin d\n\"Long File Name.bin\" z\ndata\\b.bin y\n", 1020},
        {"data\\maps\\deep\\C.BIN d\ndata\\maps\\deep\\c.bin e\n", 2000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.list);
        ConfigParser parser;
        load(parser, c.list, true);
        EXPECT_EQ(parser.totalSize, c.total);
    }
    for (HANDLE lock : locks)
        CloseHandle(lock);
}

// One install looks at each folder once: the lists loaded while a session lives share what the
// first listing of a folder said, even once the disc has changed.
TEST_F(CfgParsrCopyTest, ListsOfOneSessionShareTheListings)
{
    sandbox::writeFile(disc + "data\\a.bin", "123");
    sandbox::writeFile(disc + "data\\b.bin", "12345");
    LengthCache::Session session;
    ConfigParser first, second;
    load(first, "data\\a.bin x\n", true);
    DeleteFileA((disc + "data\\b.bin").c_str());
    load(second, "data\\b.bin x\ndata\\a.bin x\n", true);
    EXPECT_EQ(second.totalSize, 8u);
}

TEST_F(CfgParsrCopyTest, LengthsAndTotalsBeyond4GiBAreExact)
{
    makeSparseFile(disc + "big.bin", 3 * kGiB);
    sandbox::writeFile(disc + "small.bin", "12345");
    ConfigParser parser;
    load(parser, "big.bin a\nbig.bin b\nsmall.bin c\n", true);
    EXPECT_EQ(parser.head->size, 3 * kGiB); // a 32-bit length would read -1 or wrap
    EXPECT_EQ(parser.totalSize, 6 * kGiB + 5);
}

TEST_F(CfgParsrCopyTest, EmptyListHasRoomWithoutAskingTheDrive)
{
    ui::UiDriver driver; // any box would fail the test
    ConfigParser parser;
    load(parser, "// nothing to copy\n", true);
    EXPECT_TRUE(parser.hasRoom("q:\\games\\"));
    int counter = 4;
    EXPECT_TRUE(copyAll(progress, parser, disc.c_str(), "q:\\games\\", &counter));
    EXPECT_EQ(counter, 4);
}

TEST_F(CfgParsrCopyTest, UnreadableDriveIsReportedAndCountsAsFull)
{
    ASSERT_FALSE(driveExists("q:\\"));
    sandbox::writeFile(disc + "a.bin", "abc");
    ConfigParser parser;
    load(parser, "a.bin x\n", true);
    std::string text = std::string(getText(Str::freeSpaceUnreadableText)) + " q:\\.\r\n" +
                       getText(Str::freeSpaceUnreadableAdvice);
    ui::UiDriver driver;
    driver.expectBox(getText(Str::freeSpaceUnreadableCaption), text, IDOK);
    EXPECT_FALSE(parser.hasRoom("q:\\games\\"));
    // With nothing measured the total is 0, which still needs more than the 0 bytes counted.
    load(parser, "a.bin x\n", false);
    driver.expectBox(getText(Str::freeSpaceUnreadableCaption), text, IDOK);
    EXPECT_FALSE(parser.hasRoom("q:\\games\\"));
    EXPECT_TRUE(driver.allMet());
}

// Without a fixture's temp folder: the death test's child, which runs this too, could not remove
// it; the list lies on the disc drive, which the parent empties.
TEST(CfgParsrMeasureTest, MissingListedFileIsFatal)
{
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
    strcpy(RegGame::record().sourceRoot, savedRoot);
    sandbox::clearCdDrives();
}

class FullDriveTest : public CfgParsrCopyTest {
  protected:
    void SetUp() override
    {
        if (!driveExists("t:\\"))
            GTEST_SKIP() << "no drive t: in this prefix (the machine did not allow mounting a tmpfs)";
        CfgParsrCopyTest::SetUp();
        ASSERT_TRUE(getFreeSpace("t:\\", freeBytes));
    }

    uint64_t freeBytes = 0;
};

TEST_F(FullDriveTest, ExactFitIsNotEnough)
{
    makeSparseFile(disc + "fill.bin", freeBytes - 1);
    sandbox::writeFile(disc + "one.bin", "1");
    ConfigParser parser;
    load(parser, "fill.bin x\n", true);
    EXPECT_TRUE(parser.hasRoom("t:\\game\\")); // a byte to spare
    load(parser, "fill.bin x\none.bin y\n", true);
    EXPECT_FALSE(parser.hasRoom("t:\\game\\")); // every free byte: the same rule as the install's
}

TEST_F(FullDriveTest, TotalThatWrapsIn32BitsDoesNotFit)
{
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
    progress.run(GetModuleHandleA(nullptr), nullptr);
    progress.setRange(0, 10);
    progress.setPos(1);
    int counter = 7;
    EXPECT_FALSE(copyAll(progress, parser, disc.c_str(), "t:\\game\\", &counter));
    EXPECT_EQ(counter, 7);
    EXPECT_EQ(barPosition(), 1); // the bar was not touched
    EXPECT_FALSE(sandbox::fileExists("t:\\game"));
}

class CopyAllTest : public CfgParsrCopyTest {
  protected:
    void SetUp() override
    {
        CfgParsrCopyTest::SetUp();
        source = dir.file("disc\\");
        target = dir.file("game\\");
    }

    void makeSource(const std::string& relative)
    {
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
    SetFileAttributesA((source + "install\\a.dat").c_str(), FILE_ATTRIBUTE_READONLY); // as on a CD
    ConfigParser parser;
    load(parser, "install\\a.dat \"\"\nmovies\\intro.avi movies\nmaps\\m1.dat data\\maps\n", false);
    unsigned liveBefore = MemTrack::liveBytes();
    int counter = 0;
    EXPECT_TRUE(copyAll(progress, parser, source.c_str(), target.c_str(), &counter));
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(MemTrack::liveBytes(), liveBefore); // the path buffers were released
    EXPECT_TRUE(copied("a.dat", "install\\a.dat"));
    EXPECT_TRUE(copied("movies\\intro.avi", "movies\\intro.avi"));
    EXPECT_TRUE(copied("data\\maps\\m1.dat", "maps\\m1.dat")); // nested destination folders
    EXPECT_FALSE(GetFileAttributesA((target + "a.dat").c_str()) & FILE_ATTRIBUTE_READONLY);
}

// A link put where the list writes, after any look the install took before the copy: each
// destination's handle must have the final path of the target folder and the entry's place in
// it, so the copy fails and writes nothing where a folder link or a file link leads.
TEST_F(CopyAllTest, LinkInTheWayIsNotWrittenThrough)
{
    makeSource("a.dat");
    sandbox::writeFile(dir.file("victim.txt"), "victim");
    CreateDirectoryA(dir.file("elsewhere").c_str(), nullptr);
    CreateDirectoryA(target.c_str(), nullptr);
    const struct {
        const char* link;
        const char* unixTarget; // null: a second name of the victim (a hard link)
        const char* list;
    } cases[] = {
        {"data", "../elsewhere", "a.dat data\n"},
        {"a.dat", "../victim.txt", "a.dat \"\"\n"},
        {"a.dat", nullptr, "a.dat \"\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unixTarget ? c.unixTarget : "hard link");
        std::unique_ptr<sandbox::UnixLink> link;
        if (c.unixTarget) {
            link.reset(new sandbox::UnixLink(target + c.link, c.unixTarget));
            ASSERT_TRUE(link->made());
        } else {
            ASSERT_TRUE(CreateHardLinkA((target + c.link).c_str(), dir.file("victim.txt").c_str(), nullptr));
        }
        ConfigParser parser;
        load(parser, c.list, false);
        ui::UiDriver driver;
        driver.expectBox(getText(Str::copyFailedCaption),
                         std::string(getText(Str::copyFailedText)) + "\r\n\r\n(" + source + "a.dat)", IDOK);
        EXPECT_FALSE(copyAll(progress, parser, source.c_str(), target.c_str(), nullptr));
        EXPECT_TRUE(driver.allMet());
        EXPECT_FALSE(sandbox::fileExists(dir.file("elsewhere\\a.dat")));
        EXPECT_EQ(sandbox::readFile(dir.file("victim.txt")), "victim");
        if (!c.unixTarget)
            DeleteFileA((target + c.link).c_str()); // the second name only
    }
}

TEST_F(CopyAllTest, ProgressRunsOnAcrossTwoLists)
{
    for (const char* name : {"a1", "a2", "a3", "b1", "b2"})
        makeSource(name); // 4 bytes each
    progress.run(GetModuleHandleA(nullptr), nullptr);
    progress.setByteRange(20);
    ConfigParser first, second;
    load(first, "a1 x\na2 x\na3 y\n", false);
    load(second, "b1 \"\"\nb2 z\n", false);
    int counter = 0;
    EXPECT_TRUE(copyAll(progress, first, source.c_str(), target.c_str(), &counter));
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(barPosition(), 12);                                       // the bar counts bytes
    EXPECT_EQ(ui::itemText(progress.window(), IDC_PB_STATUS), "y\\a3"); // the destination below the target
    EXPECT_TRUE(copyAll(progress, second, source.c_str(), target.c_str(), &counter));
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(barPosition(), 20);
    EXPECT_EQ(ui::itemText(progress.window(), IDC_PB_STATUS), "z\\b2");
}

TEST_F(CopyAllTest, BarMovesInsideALargeFile)
{
    constexpr size_t kLength = 5 * 1024 * 1024 + 3;
    sandbox::writeFile(source + "big.bin", std::string(kLength, 'x'));
    progress.run(GetModuleHandleA(nullptr), nullptr);
    progress.setByteRange(kLength);
    BarSpy spy(GetDlgItem(progress.window(), IDC_PB_BAR));
    ConfigParser parser;
    load(parser, "big.bin \"\"\n", false);
    EXPECT_TRUE(copyAll(progress, parser, source.c_str(), target.c_str(), nullptr));
    const std::vector<int>& positions = spy.positions();
    ASSERT_GE(positions.size(), 3u); // moved before the file was done
    EXPECT_GT(positions.front(), 0);
    EXPECT_LT(positions.front(), static_cast<int>(kLength));
    EXPECT_EQ(positions.back(), static_cast<int>(kLength));
    EXPECT_EQ(sandbox::readFile(target + "big.bin").size(), kLength);
}

TEST_F(CopyAllTest, FirstFailedCopyStopsItsListOnly)
{
    for (const char* name : {"ok1", "ok3", "ok4"})
        makeSource(name); // 5 bytes each
    progress.run(GetModuleHandleA(nullptr), nullptr);
    progress.setByteRange(15);
    ConfigParser first, second;
    load(first, "ok1 \"\"\nmissing \"\"\nok3 \"\"\n", false);
    load(second, "ok4 \"\"\n", false);
    ui::UiDriver driver;
    driver.expectBox(getText(Str::copyFailedCaption),
                     std::string(getText(Str::copyFailedText)) + "\r\n\r\n(" + source + "missing)", IDOK);
    int counter = 0;
    EXPECT_FALSE(copyAll(progress, first, source.c_str(), target.c_str(), &counter));
    EXPECT_TRUE(driver.allMet());
    EXPECT_EQ(counter, 2); // the failed file counts, the ones after it do not
    EXPECT_EQ(barPosition(), 5);
    EXPECT_TRUE(copied("ok1", "ok1"));
    EXPECT_FALSE(sandbox::fileExists(target + "ok3"));
    EXPECT_TRUE(copyAll(progress, second, source.c_str(), target.c_str(), &counter));
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(barPosition(), 10);
    EXPECT_TRUE(copied("ok4", "ok4"));
}

TEST_F(CopyAllTest, WithoutCounterTheBarStillCounts)
{
    makeSource("one");
    progress.run(GetModuleHandleA(nullptr), nullptr);
    progress.setByteRange(9);
    progress.addBytes(2);
    ConfigParser parser;
    load(parser, "one \"\"\n", false);
    EXPECT_TRUE(copyAll(progress, parser, source.c_str(), target.c_str(), nullptr));
    EXPECT_EQ(barPosition(), 7); // on from where the bar stood
}

// Which entry each written chunk belonged to, in the order the chunks were written: an entry's
// copy runs on the thread that began it, so the thread says whose chunk it is.
class ChunkOrder : public CopyQueue::Progress {
  public:
    bool starting(const ConfigEntry* entry) override
    {
        current_[GetCurrentThreadId()] = entry;
        return true;
    }
    bool written(uint32_t) override
    {
        chunks.push_back(current_[GetCurrentThreadId()]);
        return true;
    }
    void finished(const ConfigEntry* entry) override { done.push_back(entry); }

    std::vector<const ConfigEntry*> chunks;
    std::vector<const ConfigEntry*> done;

  private:
    std::map<DWORD, const ConfigEntry*> current_;
};

TEST_F(CopyAllTest, DiscIsReadOneFileAtATimeInListOrder)
{
    // Four chunks each, the last one short: a copy reads and writes its whole file before the
    // next copy reads at all, so each file's first chunk follows the chunks of the one before.
    constexpr size_t kLength = 3 * FileTransfer::kChunkSize + 1;
    std::string list;
    for (char name = 'a'; name <= 'f'; ++name) {
        sandbox::writeFile(source + name, std::string(kLength, name));
        list += std::string(1, name) + " \"\"\n";
    }
    ConfigParser parser;
    load(parser, list.c_str(), false);
    ChunkOrder order;
    ASSERT_TRUE(CopyQueue::copyAll(parser.head, source.c_str(), target.c_str(), order));
    EXPECT_EQ(order.done.size(), 6u);
    for (const ConfigEntry* entry = parser.head; entry; entry = entry->next) {
        EXPECT_EQ(sandbox::readFile(target + entry->dest), std::string(kLength, entry->src[0])) << entry->src;
        if (entry == parser.head)
            continue;
        auto first = std::find(order.chunks.begin(), order.chunks.end(), entry);
        const ConfigEntry* previous = parser.head;
        while (previous->next != entry)
            previous = previous->next;
        EXPECT_GE(std::count(order.chunks.begin(), first, previous), 3) << entry->src;
    }
}

TEST_F(CopyAllTest, OnlyTheEarliestOfSeveralFailuresIsReported)
{
    makeSource("ok1");
    makeSource("ok4");
    ConfigParser parser;
    load(parser, "ok1 \"\"\nmissing2 \"\"\nmissing3 \"\"\nok4 \"\"\n", false);
    ui::UiDriver driver;
    driver.expectBox(getText(Str::copyFailedCaption),
                     std::string(getText(Str::copyFailedText)) + "\r\n\r\n(" + source + "missing2)", IDOK);
    EXPECT_FALSE(copyAll(progress, parser, source.c_str(), target.c_str(), nullptr));
    EXPECT_TRUE(driver.allMet());
    EXPECT_EQ(driver.seen().size(), 1u); // one message for the run
    EXPECT_TRUE(copied("ok1", "ok1"));   // the entry before the failure is copied whole
    EXPECT_FALSE(sandbox::fileExists(target + "ok4"));
}

TEST_F(CopyAllTest, FileNamedTwiceIsReplacedByTheLaterEntry)
{
    // A large first copy keeps the file open while the next entry, the same file again, is due.
    sandbox::writeFile(source + "one\\f.dat", std::string(128 * FileTransfer::kChunkSize, '1'));
    sandbox::writeFile(source + "two\\f.dat", "second");
    ConfigParser parser;
    load(parser, "one\\f.dat x\ntwo\\f.dat X\n", false);
    ui::UiDriver driver;
    EXPECT_TRUE(copyAll(progress, parser, source.c_str(), target.c_str(), nullptr));
    EXPECT_TRUE(driver.seen().empty());                              // no sharing violation reported
    EXPECT_TRUE(sandbox::readFile(target + "x\\f.dat") == "second"); // not the 32 MiB of the first
}

// A pause of 0, 1 or 2 ms, drawn at random, where a copy is about to wait for the other one:
// the two copies meet at their waits in every order.
void pauseBeforeWait()
{
    static std::atomic<unsigned> draws{0};
    unsigned draw = (draws.fetch_add(1) + 1) * 2654435761u;
    Sleep((draw >> 16) % 3);
}

class WaitHookScope {
  public:
    WaitHookScope() { CopyQueue::setWaitHook(pauseBeforeWait); }
    ~WaitHookScope() { CopyQueue::setWaitHook(nullptr); }
    WaitHookScope(const WaitHookScope&) = delete;
    WaitHookScope& operator=(const WaitHookScope&) = delete;
};

// Counts the finished copies; with a limit, stops the run after that many chunks, as Cancel does.
class CountingProgress : public CopyQueue::Progress {
  public:
    explicit CountingProgress(int chunksBeforeCancel) : chunksLeft_(chunksBeforeCancel) {}
    bool starting(const ConfigEntry*) override { return true; }
    bool written(uint32_t) override { return chunksLeft_ < 0 || chunksLeft_-- > 0; }
    void finished(const ConfigEntry*) override { ++finishedCopies; }

    int finishedCopies = 0;

  private:
    int chunksLeft_;
};

// Many short runs of one list on a thread of its own, every fourth one cancelled part-way (never the last).
struct StressRuns {
    static constexpr int kRounds = 80;

    const ConfigEntry* head;
    int entries;
    const std::string& source;
    const std::string& target;
    std::atomic<int> finishedCopies{0};
    std::vector<std::string> faults;

    void runAll()
    {
        for (int round = 0; round < kRounds; ++round) {
            bool cancelled = round % 4 == 1;
            CountingProgress progress(cancelled ? round % entries : -1);
            bool copied = CopyQueue::copyAll(head, source.c_str(), target.c_str(), progress);
            finishedCopies += progress.finishedCopies;
            if (copied == cancelled || (!cancelled && progress.finishedCopies != entries))
                faults.push_back("round " + std::to_string(round));
        }
    }
    static DWORD WINAPI onThread(void* runs)
    {
        static_cast<StressRuns*>(runs)->runAll();
        return 0;
    }
};

// Each destination is named twice in a row, so one copy often waits for the file the other
// makes while the other waits for its reading turn; a pause before every wait shuffles who
// gets there first. Every run must end, cancelled ones too, and the later entry's file is left.
TEST_F(CopyAllTest, CopiesWaitingForEachOtherAlwaysEnd)
{
    constexpr int kPairs = 5;
    constexpr size_t kLength = 16 * 1024;
    std::string list;
    for (int i = 0; i < kPairs; ++i) {
        std::string name = "f" + std::to_string(i);
        sandbox::writeFile(source + "one\\" + name, std::string(kLength, '1'));
        sandbox::writeFile(source + "two\\" + name, std::string(kLength, '2'));
        list += "one\\" + name + " d\ntwo\\" + name + " d\n";
    }
    ConfigParser parser;
    load(parser, list, false);
    WaitHookScope hook;
    StressRuns runs{parser.head, parser.count, source, target, {0}, {}};
    KernelHandle worker(CreateThread(nullptr, 0, StressRuns::onThread, &runs, 0, nullptr));
    ASSERT_TRUE(worker.valid());
    // A watchdog instead of a hang: two copies waiting for each other never end.
    ASSERT_EQ(WaitForSingleObject(worker.get(), 60000), WAIT_OBJECT_0)
        << "the copies hung after " << runs.finishedCopies << " copies";
    EXPECT_TRUE(runs.faults.empty()) << runs.faults.front();
    EXPECT_GE(runs.finishedCopies, 500);
    for (int i = 0; i < kPairs; ++i)
        EXPECT_EQ(sandbox::readFile(target + "d\\f" + std::to_string(i)), std::string(kLength, '2')) << i;
}

TEST_F(CopyAllTest, LogNamesEachFolderOnceAndNeverAPlayersFile)
{
    // Thirty files into three new folders, and one entry whose copy fails onto a file of the
    // player's in a folder that was there before.
    std::string list;
    for (int i = 0; i < 30; ++i) {
        std::string name = "f" + std::to_string(i);
        makeSource(name);
        list += name + " new\\n" + std::to_string(i % 3) + "\n";
    }
    list += "lost old\n";
    sandbox::writeFile(target + "old\\lost", "player's");
    InstallLog::begin(target.c_str());
    ConfigParser parser;
    load(parser, list.c_str(), false);
    ui::UiDriver driver;
    driver.expectBox(getText(Str::copyFailedCaption),
                     std::string(getText(Str::copyFailedText)) + "\r\n\r\n(" + source + "lost)", IDOK);
    EXPECT_FALSE(copyAll(progress, parser, source.c_str(), target.c_str(), nullptr));
    InstallLog::end();
    EXPECT_TRUE(driver.allMet());
    InstallLog::Contents log;
    ASSERT_EQ(log.read((target + InstallLog::kFileName).c_str()), InstallLog::Status::read);
    std::map<std::string, int> lines;
    for (int i = 0; i < log.count(); ++i)
        ++lines[std::string(InstallLog::itemName(log.entry(i).item)) + " " + log.entry(i).path];
    for (const char* folder : {"new", "new\\n0", "new\\n1", "new\\n2"})
        EXPECT_EQ(lines["folder " + target + folder], 1) << folder;
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(lines["file " + target + "new\\n" + std::to_string(i % 3) + "\\f" + std::to_string(i)], 1)
            << i;
    EXPECT_EQ(lines.count("file " + target + "old\\lost"), 0u);
    EXPECT_EQ(sandbox::readFile(target + "old\\lost"), "player's");
}

} // namespace
