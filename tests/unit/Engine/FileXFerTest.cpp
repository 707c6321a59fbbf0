// Copying one file, making folder chains and writing shortcuts, each in a private temp folder.
#include "Engine/FileXFer.h"

#include "Core/MemTrack.h"
#include "Engine/Translate.h"
#include "Sandbox.h"
#include "Startup.h"
#include "Ui/XferMsg.h"
#include "UiDriver.h"

#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

// Adds a temporary folder and two checks to `StartupTest`: one reads a file's read-only bit, the
// other registers the box a failed copy must show.
class FileXFerTest : public StartupTest {
  protected:
    // Masks the attribute word down to the read-only bit, and the non-zero result converts to
    // true.
    bool readOnly(const std::string& path) const
    {
        return GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY;
    }

    // The failed-copy box names the source in parentheses.
    void expectCopyFailure(ui::UiDriver& driver, const std::string& source)
    {
        // Each call registers one expected box, answered with OK, so a test that expects two
        // failed copies calls this once before each of them.
        driver.expectBox(getText(Str::copyFailedCaption),
                         std::string(getText(Str::copyFailedText)) + "\r\n\r\n(" + source + ")", IDOK);
    }

    sandbox::TempDir dir;
};

TEST_F(FileXFerTest, CopyCreatesFoldersReplacesAndMakesTheCopyWritable)
{
    std::string source = dir.file("disc\\a.dat");
    std::string destination = dir.file("game\\data\\maps\\a.dat");
    sandbox::writeFile(source, "new");
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY); // files on a CD carry it
    // The baseline is taken after the source is written, so only allocations made by `copyFile`
    // are compared.
    unsigned liveBefore = MemTrack::liveBytes();
    // The third argument true lets the copy make the missing folders game, data and maps.
    ASSERT_TRUE(FileTransfer::copyFile(source.c_str(), destination.c_str(), true));
    EXPECT_EQ(sandbox::readFile(destination), "new");
    EXPECT_FALSE(readOnly(destination));
    // The longer old content checks that the copy truncates: leftover bytes of the old file would
    // change the text read back.
    sandbox::writeFile(destination, "an older and longer content");
    ASSERT_TRUE(FileTransfer::copyFile(source.c_str(), destination.c_str(), true));
    EXPECT_EQ(sandbox::readFile(destination), "new"); // an existing file is replaced
    EXPECT_EQ(MemTrack::liveBytes(), liveBefore);     // the path copies were released
}

TEST_F(FileXFerTest, MissingSourceIsReportedAndTouchesNoDestination)
{
    std::string source = dir.file("disc\\gone.dat");
    std::string destination = dir.file("game\\gone.dat");
    std::string earlier = dir.file("game\\earlier.dat");
    // Stands for a file from an earlier install that a failed copy must not touch.
    sandbox::writeFile(earlier, "from an earlier install");
    ui::UiDriver driver;
    expectCopyFailure(driver, source);
    EXPECT_FALSE(FileTransfer::copyFile(source.c_str(), destination.c_str(), true));
    EXPECT_FALSE(sandbox::fileExists(destination));
    expectCopyFailure(driver, source);
    // A failed copy onto an existing file leaves the old content as it was.
    EXPECT_FALSE(FileTransfer::copyFile(source.c_str(), earlier.c_str(), true));
    EXPECT_EQ(sandbox::readFile(earlier), "from an earlier install"); // not taken for a partial copy
    // Both registered boxes must have been shown.
    EXPECT_TRUE(driver.allMet());
}

TEST_F(FileXFerTest, WithoutCreateFoldersAMissingFolderIsAFailedCopy)
{
    std::string source = dir.file("a.dat");
    std::string destination = dir.file("nofolder\\a.dat");
    sandbox::writeFile(source, "a");
    ui::UiDriver driver;
    expectCopyFailure(driver, source);
    // With false as the third argument, no folder is made and the copy fails.
    EXPECT_FALSE(FileTransfer::copyFile(source.c_str(), destination.c_str(), false));
    EXPECT_FALSE(sandbox::fileExists(dir.file("nofolder")));
}

TEST_F(FileXFerTest, LockedFileInTheWayIsReportedAndKept)
{
    std::string source = dir.file("a.dat");
    std::string destination = dir.file("game\\a.dat");
    sandbox::writeFile(source, "new");
    sandbox::writeFile(destination, "in the way");
    // Share mode 0 opens the file exclusively, so the copy cannot open it for writing.
    HANDLE lock = CreateFileA(destination.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    ui::UiDriver driver;
    expectCopyFailure(driver, source);
    EXPECT_FALSE(FileTransfer::copyFile(source.c_str(), destination.c_str(), true));
    // Closed before the read, since the exclusive handle would also block `readFile`.
    CloseHandle(lock);
    EXPECT_EQ(sandbox::readFile(destination), "in the way"); // not taken for a partial copy
}

TEST_F(FileXFerTest, ReadOnlyFileInTheWayIsReportedAndKept)
{
    std::string destination = dir.file("game\\a.dat");
    sandbox::writeFile(destination, "in the way");
    SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_READONLY);
    // Probes whether a read-only file can still be opened for writing here. If it can, the refusal
    // this test needs never happens.
    HANDLE probe = CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        GTEST_SKIP() << "read-only files are writable here (Wine running as root): the refusal cannot happen";
    }
    std::string source = dir.file("a.dat");
    sandbox::writeFile(source, "new");
    ui::UiDriver driver;
    expectCopyFailure(driver, source);
    EXPECT_FALSE(FileTransfer::copyFile(source.c_str(), destination.c_str(), true));
    EXPECT_EQ(sandbox::readFile(destination), "in the way");
    // The failed copy also left the read-only attribute in place.
    EXPECT_TRUE(readOnly(destination));
}

TEST_F(FileXFerTest, FullDriveLeavesNoPartialFile)
{
    ULARGE_INTEGER available, total, freeBytes;
    if (!GetDiskFreeSpaceExA("t:\\", &available, &total, &freeBytes))
        GTEST_SKIP() << "no drive t: in this prefix (the machine did not allow mounting a tmpfs)";
    uint64_t freeBefore = available.QuadPart;
    std::string source = dir.file("big.dat");
    // The source is written in the test folder and is 64 KiB larger than the free space on t:, so
    // the copy must run out of room part way.
    sandbox::writeFile(source, std::string(static_cast<size_t>(freeBefore) + 65536, 'x'));
    // The process id keeps concurrent runs in separate folders, and the trailing backslash lets
    // `copyFile` make the folder.
    std::string folder = "t:\\full-" + std::to_string(GetCurrentProcessId()) + "\\";
    std::string destination = folder + "big.dat";
    ui::UiDriver driver;
    expectCopyFailure(driver, source);
    EXPECT_FALSE(FileTransfer::copyFile(source.c_str(), destination.c_str(), true));
    EXPECT_FALSE(sandbox::fileExists(destination)); // Wine leaves the part it wrote; we do not
    sandbox::removeTree(folder);
    ASSERT_TRUE(GetDiskFreeSpaceExA("t:\\", &available, &total, &freeBytes));
    // Free space back at its earlier value shows that no bytes of the failed copy stay on the
    // drive.
    EXPECT_EQ(available.QuadPart, freeBefore);
}

// The copy in chunks keeps what the platform's whole-file copy keeps, the content, the
// attributes and the last write time, except the read-only attribute, which it clears.
TEST_F(FileXFerTest, CopyKeepsWhatThePlatformCopyKeeps)
{
    std::string source = dir.file("disc\\big.dat");
    std::string content;
    // Just over 3 MiB of distinct numbers, so a chunk written twice or skipped changes the
    // content.
    for (int i = 0; content.size() < 3 * 1024 * 1024 + 5; ++i)
        content += std::to_string(i) + ",";
    sandbox::writeFile(source, content);
    // The last write time is set through a handle, before the attributes below make the file
    // read-only.
    HANDLE file = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const FILETIME written{0x12345678, 0x01C08E00}; // early 2001
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    SetFileAttributesA(source.c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    std::string ours = dir.file("game\\ours.dat");
    std::string platform = dir.file("game\\platform.dat");
    ASSERT_TRUE(FileTransfer::copyFile(source.c_str(), ours.c_str(), true));
    // `FALSE` lets the platform copy replace an existing file, matching `copyFile`.
    ASSERT_TRUE(CopyFileA(source.c_str(), platform.c_str(), FALSE));
    WIN32_FILE_ATTRIBUTE_DATA a, b;
    ASSERT_TRUE(GetFileAttributesExA(ours.c_str(), GetFileExInfoStandard, &a));
    ASSERT_TRUE(GetFileAttributesExA(platform.c_str(), GetFileExInfoStandard, &b));
    // The attributes must match the platform copy except for read-only, which only the platform
    // copy keeps.
    EXPECT_EQ(a.dwFileAttributes, b.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(a.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(a.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);
    // Confirms that the platform copy kept the time too, so it is a valid reference.
    EXPECT_EQ(b.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
    // `==` inside `EXPECT_TRUE` avoids printing two 3 MiB strings on failure.
    EXPECT_TRUE(sandbox::readFile(ours) == content);
}

// Hears every chunk; answers false from the chunk numbered stopAt on (0: never).
class ChunkMonitor : public FileTransfer::CopyMonitor {
  public:
    explicit ChunkMonitor(size_t stopAt) : stopAt_(stopAt) {}
    // Records each chunk's byte count and returns false only when the count reaches `stopAt_`.
    // With `stopAt_` 1 the first call answers false, and with 0 no count matches.
    bool written(uint32_t bytes) override
    {
        chunks.push_back(bytes);
        return chunks.size() != stopAt_;
    }
    std::vector<uint32_t> chunks;

  private:
    size_t stopAt_;
};

TEST_F(FileXFerTest, MonitorHearsEveryChunkAndMayStopTheCopy)
{
    constexpr size_t kLength = 2 * 1024 * 1024 + 512 * 1024;
    std::string source = dir.file("disc\\big.dat");
    std::string destination = dir.file("game\\big.dat");
    sandbox::writeFile(source, std::string(kLength, 'x'));
    ChunkMonitor all(0);
    ASSERT_TRUE(FileTransfer::copyFile(source.c_str(), destination.c_str(), true, &all));
    // The chunk sizes add up to the whole file.
    EXPECT_EQ(std::accumulate(all.chunks.begin(), all.chunks.end(), size_t(0)), kLength);
    EXPECT_GT(all.chunks.size(), 2u); // the bytes reported while the file is copied, not once at its end
    ui::UiDriver driver;              // a stopped copy shows no message
    // Answers false at the first chunk, so the copy stops after one chunk.
    ChunkMonitor stopping(1);
    EXPECT_FALSE(FileTransfer::copyFile(source.c_str(), destination.c_str(), true, &stopping));
    EXPECT_EQ(stopping.chunks.size(), 1u);
    EXPECT_FALSE(sandbox::fileExists(destination)); // nothing of the stopped copy stays
}

// Groups the folder-chain tests under the same fixture.
class CreateDirectoriesTest : public FileXFerTest {};

TEST_F(CreateDirectoriesTest, MakesEveryFolderOfTheChain)
{
    // Each part followed by a backslash is a folder to make, including the last one here.
    std::string path = dir.file("Games\\Ashkeld OEM\\data\\");
    EXPECT_TRUE(FileTransfer::createDirectories(path.c_str()));
    // The trailing backslash is cut off before asking for the folder's attributes.
    DWORD attributes = GetFileAttributesA(path.substr(0, path.size() - 1).c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(CreateDirectoriesTest, ExistingChainAndTextAfterTheLastBackslash)
{
    std::string path = dir.file("A\\B\\");
    ASSERT_TRUE(FileTransfer::createDirectories(path.c_str()));
    sandbox::writeFile(path + "keep.txt", "kept");
    EXPECT_TRUE(FileTransfer::createDirectories(path.c_str())); // all there: nothing changes
    EXPECT_EQ(sandbox::readFile(path + "keep.txt"), "kept");
    // Only the parts before the last backslash are made, so "notafolder" stays unmade.
    EXPECT_TRUE(FileTransfer::createDirectories(dir.file("C\\notafolder").c_str()));
    EXPECT_TRUE(sandbox::fileExists(dir.file("C")));
    EXPECT_FALSE(sandbox::fileExists(dir.file("C\\notafolder"))); // no backslash after it
    EXPECT_TRUE(FileTransfer::createDirectories("relative"));     // no backslash: nothing to make
}

TEST_F(CreateDirectoriesTest, FileInTheWayStopsTheWalk)
{
    sandbox::writeFile(dir.file("A"), "a file named like the folder");
    // A file named A stands where the first folder should go, so the chain fails and the file is
    // left as it was.
    EXPECT_FALSE(FileTransfer::createDirectories(dir.file("A\\B\\").c_str()));
    EXPECT_EQ(sandbox::readFile(dir.file("A")), "a file named like the folder");
    EXPECT_FALSE(sandbox::fileExists(dir.file("A\\B")));
}

// Reads a .lnk back through the shell's own link object.
struct ShortcutContents {
    // Whether the .lnk loaded. The other fields are read even when it did not, and then stay empty
    // or default.
    bool loaded = false;
    std::string target, description, workingDirectory;
};

// Creates a shell link object, loads the .lnk through its `IPersistFile` interface and reads the
// raw target, description and working folder into buffers of `MAX_PATH` characters.
ShortcutContents readShortcut(const std::string& linkPath)
{
    ShortcutContents contents;
    // Paired with the `CoUninitialize` at the end, which runs whether or not the link object was
    // created.
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            WCHAR wide[MAX_PATH];
            // `IPersistFile::Load` takes a wide path, so the path is converted from the ANSI code
            // page.
            MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH);
            contents.loaded = SUCCEEDED(file->Load(wide, STGM_READ));
            // The buffer is emptied before each getter, so a getter that fails gives an empty text
            // rather than the previous value.
            char text[MAX_PATH] = "";
            // `SLGP_RAWPATH` returns the stored path without expanding environment variables.
            link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
            contents.target = text;
            text[0] = '\0';
            link->GetDescription(text, MAX_PATH);
            contents.description = text;
            text[0] = '\0';
            link->GetWorkingDirectory(text, MAX_PATH);
            contents.workingDirectory = text;
            file->Release();
        }
        // Released after the `IPersistFile` interface obtained from it.
        link->Release();
    }
    CoUninitialize();
    return contents;
}

class CreateShortcutTest : public FileXFerTest {};

TEST_F(CreateShortcutTest, WritesTargetDescriptionAndWorkingFolder)
{
    std::string target = dir.file("Ashkeld OEM\\Launcher.exe");
    std::string link = dir.file("Programs\\Talvorn Ashkeld.lnk");
    sandbox::writeFile(target, "MZ");
    // The folder of the .lnk is made first, since the next test shows that a missing folder makes
    // the shortcut fail.
    ASSERT_TRUE(FileTransfer::createDirectories(dir.file("Programs\\").c_str()));
    EXPECT_TRUE(FileTransfer::createShortcut(target.c_str(), link.c_str(), "Talvorn: Ashkeld"));
    ShortcutContents contents = readShortcut(link);
    ASSERT_TRUE(contents.loaded);
    EXPECT_EQ(contents.target, target);
    EXPECT_EQ(contents.description, "Talvorn: Ashkeld");
    EXPECT_EQ(contents.workingDirectory, dir.file("Ashkeld OEM")); // no trailing backslash
    // The component library was released again: this thread starts it afresh.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST_F(CreateShortcutTest, ShortcutThatIsNotWrittenIsNotASuccess)
{
    std::string target = dir.file("Ashkeld.exe");
    sandbox::writeFile(target, "MZ");
    std::string inMissingFolder = dir.file("no such folder\\Ashkeld.lnk");
    // The shortcut's folder does not exist, so nothing is written and the call must report
    // failure.
    EXPECT_FALSE(FileTransfer::createShortcut(target.c_str(), inMissingFolder.c_str(), "game"));
    EXPECT_FALSE(sandbox::fileExists(inMissingFolder));
    // A name of over 300 characters exceeds `MAX_PATH`, the 260-character limit of the ANSI file
    // functions.
    std::string tooLong = dir.file(std::string(300, 'x') + ".lnk");
    EXPECT_FALSE(FileTransfer::createShortcut(target.c_str(), tooLong.c_str(), "game"));
}

} // namespace
