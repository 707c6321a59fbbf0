// Starting programs with the exitprobe companion, the system directories and free disk space.

#include "Win/Misc.h"
#include "Core/MemTrack.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "Startup.h"
#include "UiDriver.h"
#include "Win/FreeSpace.h"
#include "Win/SysDirs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kHostCaption = "exitprobe host";

// Splits text at each '\n' and keeps only complete lines, so a trailing piece with no newline yet
// is dropped: "a\nb\nc" gives two lines, and empty text gives none. A log still being written
// therefore counts fewer lines than it will have.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    size_t start = 0;
    // Each pass takes the text from start up to the newline found, then moves start one past that
    // newline.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    return result;
}

// The Windows directory exactly as the platform call returns it; the directory tests compare
// against this text plus one backslash.
std::string windowsDirectory()
{
    char text[MAX_PATH];
    GetWindowsDirectoryA(text, sizeof text);
    return text;
}

// Each test gets a fresh temporary folder holding a copy of the exitprobe companion inside "run
// dir", whose name contains a blank, and a hidden popup for execute to hide and show again.
class ExecuteTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // The probe's path contains a blank, so the expected command lines and current directory
        // check that execute passes such a path through as it is.
        probe = dir.file("run dir\\exitprobe.exe");
        // CopyFileA does not create folders, so a file is written into "run dir" first to make the
        // folder exist before the copy.
        sandbox::writeFile(dir.file("run dir\\placeholder"), "");
        // FALSE lets the copy replace an existing file, so a leftover probe does not make SetUp
        // fail.
        ASSERT_TRUE(CopyFileA(ui::buildPath("Companions/exitprobe.exe").c_str(), probe.c_str(), FALSE));
        // Made without WS_VISIBLE, so the host starts hidden unless a test shows it.
        host = CreateWindowExA(0, "STATIC", kHostCaption, WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture is torn down, while the test's own state
        // is still in place.
        DestroyWindow(host);
        StartupTest::TearDown();
    }

    // The probe's log once it has been written: command line, current directory, host state.
    std::vector<std::string> probeLog()
    {
        // The probe writes three lines: the command line, the current directory and the host
        // state. Messages keep being pumped while waiting, so the run is not stalled, and the file
        // is read again once all three lines are complete.
        std::string log = dir.file("run dir\\exitprobe.log");
        ui::UiDriver driver;
        driver.pumpUntil([&] { return lines(sandbox::readFile(log)).size() == 3; });
        return lines(sandbox::readFile(log));
    }

    sandbox::TempDir dir;
    std::string probe;
    HWND host = nullptr;
};

struct RunCase {
    const char* name;
    const char* argumentText;
    const char* commandLineTail; // after the program path
    // The exit code the probe is expected to end with, which execute reports after waiting.
    int exitCode;
};
// Lets gtest print a parameter by its name in failure output and test names, instead of as raw
// bytes.
void PrintTo(const RunCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExecuteRunTest : public ExecuteTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ExecuteRunTest, StartsInTheProgramFolderWithPathBlankAndArguments)
{
    const RunCase& c = GetParam();
    // Starts at 55 so the test can tell whether execute wrote the code.
    int exitCode = 55;
    // 1 means the program was started; the other tests show 0 for a refused path and -1 for a
    // program that could not start.
    EXPECT_EQ(execute(probe.c_str(), c.argumentText, nullptr, true, &exitCode), 1);
    EXPECT_EQ(exitCode, c.exitCode); // read after waiting
    std::vector<std::string> log = probeLog();
    ASSERT_EQ(log.size(), 3u);
    std::string commandLine = log[0];
    // Only when no arguments are passed may the whole command line arrive wrapped in quotes. The
    // quotes are stripped so the comparison below still holds.
    if (!c.argumentText && commandLine.front() == '"' && commandLine.back() == '"')
        commandLine = commandLine.substr(1, commandLine.size() - 2); // Wine quotes a path it passes alone
    EXPECT_EQ(commandLine, probe + c.commandLineTail); // path, one blank, the argument text; no quotes
    EXPECT_EQ(log[1], dir.file("run dir"));            // the path up to its last backslash
}

// The case name becomes the test name. "none" expects the bare path and code 0, "code" expects "
// 7" and code 7, and "setup" expects a tail with several blanks and code 1.
INSTANTIATE_TEST_SUITE_P(Arguments, ExecuteRunTest,
                         ::testing::Values(RunCase{"none", nullptr, "", 0}, RunCase{"code", "7", " 7", 7},
                                           RunCase{"setup", "DirectX v5.0 Setup 1", " DirectX v5.0 Setup 1",
                                                   1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExecuteTest, WithoutWaitingTheExitCodeIsNotRead)
{
    // Starts at 55 to show that execute clears the code even though it does not wait.
    int exitCode = 55;
    EXPECT_EQ(execute(probe.c_str(), "9", nullptr, false, &exitCode), 1);
    EXPECT_EQ(exitCode, 0); // cleared at the start, never filled
    // Still waiting for the full log means the probe has finished writing before the temporary
    // folder is removed.
    EXPECT_EQ(probeLog().size(), 3u);
}

TEST_F(ExecuteTest, WindowIsHiddenWhileTheProgramRunsAndShownAgain)
{
    // Shown first so the test can check that execute hides the window during the run and shows it
    // again afterwards.
    ShowWindow(host, SW_SHOW);
    EXPECT_EQ(execute(probe.c_str(), "0", host, true, nullptr), 1);
    EXPECT_EQ(probeLog().at(2), "hidden"); // as the program saw it
    EXPECT_TRUE(IsWindowVisible(host));
    EXPECT_EQ(GetFocus(), host); // and it has the keyboard focus back
}

TEST_F(ExecuteTest, WindowThatWasHiddenStaysHidden)
{
    // The host was never shown, so this checks that execute only makes a window visible again if
    // it was visible before.
    EXPECT_EQ(execute(probe.c_str(), "0", host, true, nullptr), 1);
    EXPECT_EQ(probeLog().at(2), "hidden");
    EXPECT_FALSE(IsWindowVisible(host));
}

TEST_F(ExecuteTest, PathWithoutBackslashIsRefused)
{
    ui::UiDriver driver;
    // The driver answers the expected box with OK; allMet below fails the test if that box never
    // appeared.
    driver.expectBox("(MISC (1)) Execution Error:", "execute: !valid path in .exe: 'exitprobe.exe'", IDOK);
    int exitCode = 55;
    // A program path with no backslash has no folder to start in, so execute refuses it with 0 and
    // never starts anything.
    EXPECT_EQ(execute("exitprobe.exe", "3", nullptr, true, &exitCode), 0);
    EXPECT_TRUE(driver.allMet());
    // The exit code is cleared even on this early refusal.
    EXPECT_EQ(exitCode, 0);
}

TEST_F(ExecuteTest, ProgramThatCannotStartIsReportedWithTheSystemError)
{
    std::string missing = dir.file("run dir\\missing.exe");
    ShowWindow(host, SW_SHOW);
    ui::UiDriver driver;
    driver.expectBox("(MISC (2)) Cannot execute file:", missing + ", 2", IDOK); // ERROR_FILE_NOT_FOUND
    // -1 means CreateProcess failed; the reported number is the system error code.
    EXPECT_EQ(execute(missing.c_str(), nullptr, host, true, nullptr), -1);
    EXPECT_TRUE(driver.allMet());
    // The host was shown beforehand, and it stays shown when the program never started.
    EXPECT_TRUE(IsWindowVisible(host)); // left as it was
}

// Two runs, with and without argument text, must leave the live tracked bytes unchanged. Any
// string execute builds for the command line must be freed on both paths.
TEST_F(ExecuteTest, TemporaryStringsAreReleased)
{
    unsigned before = MemTrack::liveBytes();
    execute(probe.c_str(), "0", nullptr, true, nullptr);
    execute(probe.c_str(), nullptr, nullptr, true, nullptr);
    EXPECT_EQ(MemTrack::liveBytes(), before);
}

// The directory queries: the buffer ends up large enough for the directory, a backslash, the
// caller's extra characters and the terminator; writing all of them must not disturb the
// tracked block's guard words (a fault there ends the test with a fatal report).
struct BufferCase {
    const char* name;
    // Besides 0, two negative values are used: -1 asks for exactly the Windows directory plus its
    // terminator, and -2 (sub-directory cases only) asks for room for everything except a second
    // backslash.
    int startCapacity; // 0: no buffer
    // Characters the caller will append after the returned text; the test appends exactly this
    // many 'x's.
    int extra;
};
void PrintTo(const BufferCase& c, std::ostream* out)
{
    *out << c.name;
}

class DirectoryBufferTest : public ::testing::TestWithParam<BufferCase> {
  protected:
    // Tracking puts guard words around each MT_ALLOC block. An overrun by the function or by the
    // test's strcat shows up when the block is freed.
    void SetUp() override { MemTrack::enable(); }
};

TEST_P(DirectoryBufferTest, WindowsDirectoryWithRoomForExtra)
{
    const BufferCase& c = GetParam();
    ui::UiDriver driver; // a fatal report of a damaged block would show a box
    // With -1 and a 10-character Windows directory, capacity is 11. That holds the directory and
    // its terminator but not the added backslash, so getWindowsDir has to grow the buffer.
    int capacity = c.startCapacity < 0 ? static_cast<int>(windowsDirectory().size()) + 1 : c.startCapacity;
    // A zero capacity passes a null buffer, which getWindowsDir must then allocate.
    char* buffer = capacity ? static_cast<char*>(MT_ALLOC(capacity)) : nullptr;
    // Keeps the original pointer so the large case can check that a buffer that was big enough is
    // not reallocated.
    char* first = buffer;
    ASSERT_TRUE(getWindowsDir(buffer, capacity, c.extra));
    EXPECT_EQ(std::string(buffer), windowsDirectory() + "\\");
    // Only the 300-byte case has to be kept; every smaller buffer may be replaced.
    if (c.startCapacity >= 300) {
        EXPECT_EQ(buffer, first); // large enough: kept
    }
    // Fills the promised extra room. If the function left too little room, this write lands on a
    // guard word and MT_FREE reports it.
    strcat(buffer, std::string(c.extra, 'x').c_str());
    MT_FREE(buffer);
}

// The cases cover no buffer with and without extra characters, a buffer far too small, a buffer
// one byte short of the backslash, and a buffer with room to spare.
INSTANTIATE_TEST_SUITE_P(Capacities, DirectoryBufferTest,
                         ::testing::Values(BufferCase{"none", 0, 0}, BufferCase{"noneWithExtra", 0, 40},
                                           BufferCase{"tiny", 4, 0},
                                           BufferCase{"noRoomForBackslash", -1, 0}, // exactly the directory
                                           BufferCase{"large", 300, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirectoryTest, SystemDirectoryFromNoBuffer)
{
    MemTrack::enable();
    char expected[MAX_PATH];
    GetSystemDirectoryA(expected, sizeof expected);
    char* buffer = nullptr;
    int capacity = 0;
    // buffer and capacity are passed by reference and start null and 0, so getSystemDir must
    // allocate room for the directory, a backslash, twelve characters and the terminator.
    ASSERT_TRUE(getSystemDir(buffer, capacity, 12));
    EXPECT_EQ(std::string(buffer), std::string(expected) + "\\");
    strcat(buffer, "joy.cpl     "); // the twelve characters asked for
    MT_FREE(buffer);
}

// Reuses the parameterised fixture's SetUp, so memory tracking is enabled here too.
class SubDirectoryBufferTest : public DirectoryBufferTest {};

TEST_P(SubDirectoryBufferTest, WindowsSubDirectoryKeepsRoomForTheCallersExtra)
{
    const BufferCase& c = GetParam();
    ui::UiDriver driver; // a fatal report of a damaged block would show a box
    // The sub-directory name comes from the translated text table, so its length depends on the
    // loaded language.
    std::string subDirectory = getText(Str::startMenuProgramsFolder);
    std::string expected = windowsDirectory() + "\\" + subDirectory;
    // The sub-directory text may or may not end in a backslash. The result is expected to end in
    // exactly one either way.
    if (expected.back() != '\\')
        expected += '\\';
    // -2: the room a directory, one backslash, the sub-directory and the extra would need
    int capacity = c.startCapacity == -2
                       ? static_cast<int>(windowsDirectory().size() + subDirectory.size()) + c.extra + 2
                       : c.startCapacity;
    // For -2 with a 10-character directory, a 19-character sub-directory and 20 extra characters,
    // capacity is 51. That covers directory, backslash, sub-directory, extra and terminator, but
    // not a second backslash.
    char* buffer = capacity ? static_cast<char*>(MT_ALLOC(capacity)) : nullptr;
    // Starting with old text shows that the function replaces the buffer's contents rather than
    // appending to them.
    if (buffer)
        strcpy(buffer, "junk");
    ASSERT_TRUE(getWindowsSubDir(buffer, capacity, c.extra));
    EXPECT_EQ(std::string(buffer), expected); // the old text is gone
    strcat(buffer, std::string(c.extra, 'x').c_str());
    MT_FREE(buffer);
}

// With 20 extra characters in every case, "tooSmall" and "directoryFits" buffers (8 and 16 bytes)
// cannot hold the full path, so every case needs the buffer grown.
INSTANTIATE_TEST_SUITE_P(Capacities, SubDirectoryBufferTest,
                         ::testing::Values(BufferCase{"none", 0, 20}, BufferCase{"tooSmall", 8, 20},
                                           BufferCase{"directoryFits", 16, 20},
                                           BufferCase{"noRoomForSecondBackslash", -2, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// Free space: a seam stands in for the platform call so large counts can be given.
struct DiskCounts {
    const char* name;
    DWORD sectorsPerCluster;
    DWORD bytesPerSector;
    DWORD freeClusters;
    // The expected result: sectors per cluster times bytes per sector times free clusters.
    uint64_t freeBytes;
};
void PrintTo(const DiskCounts& c, std::ostream* out)
{
    *out << c.name;
}

// Read by fakeDiskFreeSpace; each test sets it before installing the fake.
DiskCounts g_counts;
// Records the root the code under test asked for, so the test can check how the root was derived
// from the path.
std::string g_askedRoot;

BOOL WINAPI fakeDiskFreeSpace(LPCSTR root, LPDWORD sectors, LPDWORD bytes, LPDWORD freeClusters,
                              LPDWORD total)
{
    g_askedRoot = root;
    *sectors = g_counts.sectorsPerCluster;
    *bytes = g_counts.bytesPerSector;
    *freeClusters = g_counts.freeClusters;
    *total = g_counts.freeClusters;
    return TRUE;
}

BOOL WINAPI failingDiskFreeSpace(LPCSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD)
{
    return FALSE;
}

class FreeSpaceTest : public ::testing::TestWithParam<DiskCounts> {
  protected:
    // Clears the installed function after each test, so a fake does not carry over into the
    // real-drive tests below.
    void TearDown() override { setDiskFreeSpaceFunction(nullptr); }
};

TEST_P(FreeSpaceTest, ProductIsFormedIn64Bits)
{
    g_counts = GetParam();
    setDiskFreeSpaceFunction(fakeDiskFreeSpace);
    uint64_t freeBytes = 0;
    // A path several folders deep, so the root must be cut down to the drive.
    ASSERT_TRUE(getFreeSpace("x:\\Games\\Ashkeld\\", freeBytes));
    EXPECT_EQ(freeBytes, GetParam().freeBytes);
    EXPECT_EQ(g_askedRoot, "x:\\"); // the drive letter of the path, colon, backslash
}

// "over4GiB": 8 * 512 = 4096 bytes per cluster, times 15728640 clusters, is 64424509440. That is
// far above 2^32, so a 32-bit product would wrap. "largest" uses the largest cluster count a DWORD
// holds.
INSTANTIATE_TEST_SUITE_P(Counts, FreeSpaceTest,
                         ::testing::Values(DiskCounts{"small", 1, 512, 10, 5120},
                                           DiskCounts{"over4GiB", 8, 512, 0x00F00000, 64424509440ull},
                                           DiskCounts{"largest", 128, 4096, 0xFFFFFFFF,
                                                      128ull * 4096ull * 0xFFFFFFFFull}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreeSpaceTest, PlatformFailureIsReported)
{
    setDiskFreeSpaceFunction(failingDiskFreeSpace);
    // Starts at 77 to show that a failed platform call leaves the caller's value untouched.
    uint64_t freeBytes = 77;
    EXPECT_FALSE(getFreeSpace("c:\\", freeBytes));
    EXPECT_EQ(freeBytes, 77u);
}

TEST(FreeSpaceDriveTest, PathThatDoesNotStartWithADriveLetterFails)
{
    uint64_t freeBytes = 0;
    // A digit before the colon and an empty path are both refused before any platform call.
    EXPECT_FALSE(getFreeSpace("1:\\games", freeBytes));
    EXPECT_FALSE(getFreeSpace("", freeBytes));
}

TEST(FreeSpaceDriveTest, SmallTmpfsDriveIsExact)
{
    // Runs only on a machine with a fixed drive t:; elsewhere the test is skipped instead of
    // failing.
    if (GetDriveTypeA("t:\\") != DRIVE_FIXED)
        GTEST_SKIP() << "no tmpfs drive t: on this machine";
    ULARGE_INTEGER available, total, totalFree;
    ASSERT_TRUE(GetDiskFreeSpaceExA("t:\\", &available, &total, &totalFree));
    uint64_t freeBytes = 0;
    ASSERT_TRUE(getFreeSpace("t:\\install\\", freeBytes));
    // Compared with the total free bytes from GetDiskFreeSpaceExA, not the per-user available
    // figure.
    EXPECT_EQ(freeBytes, totalFree.QuadPart);
    // Bounding the drive at 1 MiB keeps the expected value small and exact.
    EXPECT_LE(freeBytes, 1024u * 1024u);
}

} // namespace
