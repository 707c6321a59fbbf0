/*
 * Checks FileIo on real files in a fresh temp folder: the closed state of a new object, quiet and
 * fatal misses, a whole-file read, and the text of the fatal report. Each fatal case runs in a
 * death test that installs the stderr handler first and expects exit code 3.
 */
#include "Core/FileIo.h"

#include "Core/MemTrack.h"
#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

// On the host _O_BINARY is 0, so this is plain read-only; on Windows it also turns off text-mode
// translation.
constexpr int kReadBinary = _O_RDONLY | _O_BINARY;

class FileIoTest : public ::testing::Test {
  protected:
    void SetUp() override { MemTrack::enable(); }
    sandbox::TempDir dir;
};

TEST_F(FileIoTest, NewObjectIsClosed)
{
    FileIo file;
    EXPECT_EQ(file.name(), nullptr);
    EXPECT_EQ(file.fd(), -1);
    EXPECT_EQ(file.size(), -1);
    EXPECT_EQ(file.remaining(), -1);
}

TEST_F(FileIoTest, MissingFileWithoutMustExistFailsQuietly)
{
    FileIo file;
    EXPECT_FALSE(file.open(dir.file("absent.txt").c_str(), kReadBinary, false));
    EXPECT_EQ(file.name(), nullptr);
    EXPECT_EQ(file.fd(), -1);
    // The failed open without mustExist leaves no file behind.
    EXPECT_FALSE(FileIo::exists(dir.file("absent.txt").c_str()));
}

TEST_F(FileIoTest, WholeFileReadWithOneExtraByte)
{
    sandbox::writeFile(dir.file("ten.bin"), std::string("0123456789"));
    FileIo file;
    ASSERT_TRUE(file.open(dir.file("ten.bin").c_str(), kReadBinary, true));
    EXPECT_STREQ(file.name(), dir.file("ten.bin").c_str());
    EXPECT_EQ(file.size(), 10);
    char buffer[12];
    buffer[11] = '#'; // canary past the requested count
    // Asking for one byte more than the file holds returns the 10 actually read and writes nothing
    // at buffer[11].
    EXPECT_EQ(file.read(buffer, 11), 10);
    EXPECT_EQ(file.remaining(), 0);
    EXPECT_EQ(buffer[11], '#');
    EXPECT_EQ(file.read(buffer, 11), 0); // end of file
    file.close();
    EXPECT_EQ(file.fd(), -1);
    EXPECT_EQ(file.name(), nullptr);
    file.close(); // closing a closed file only clears it again
    EXPECT_TRUE(FileIo::exists(dir.file("ten.bin").c_str()));
}

TEST_F(FileIoTest, MissingFileWithMustExistIsFatal)
{
    std::string path = dir.file("gone.cfg");
    // The report names the caller and the path that failed to open; the path is matched with any
    // folder before it.
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            FileIo file;
            file.open(path.c_str(), kReadBinary, true);
        },
        ::testing::ExitedWithCode(3), "BOX\\[Fatal\\]: \\(FIO \\(4\\)\\) FileIo::open !open '.*gone.cfg'");
}

TEST_F(FileIoTest, FatalErrorFormatsItsArguments)
{
    // The format is printf-style: "%s!step" joins the space-ended "Module::op " and "!step".
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            fatalError("(TEST (%d)) %s!step", 7, "Module::op ");
        },
        ::testing::ExitedWithCode(3), "BOX\\[Fatal\\]: \\(TEST \\(7\\)\\) Module::op !step");
}

} // namespace
