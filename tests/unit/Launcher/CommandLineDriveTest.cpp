// The drive letter a command line gives for the run: only a leading ASCII letter counts.
#include "Engine/RegGame.h"
#include "Win.h"

#include "Core/MemTrack.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One case: the gtest name, the command line given (it may be null), and the source root expected
// afterwards.
struct DriveCase {
    const char* name;
    const char* commandLine;
    const char* sourceRoot;
};
// Prints only the case's name, so a failure names the case rather than dumping its bytes.
void PrintTo(const DriveCase& c, std::ostream* out)
{
    *out << c.name;
}

class CommandLineDriveTest : public ::testing::TestWithParam<DriveCase> {
  protected:
    void SetUp() override { MemTrack::enable(); }
};

TEST_P(CommandLineDriveTest, LeadingLetterReplacesTheDriveLetter)
{
    // Seeds a known root, so a line that is refused shows as "X:\\" left untouched, e.g. "1abc"
    // keeps "X:\\" while "e" gives "e:\\".
    strcpy(RegGame::record().sourceRoot, "X:\\");
    applyCommandLineDrive(GetParam().commandLine);
    EXPECT_STREQ(RegGame::record().sourceRoot, GetParam().sourceRoot);
}

// "@" and "[" sit just before 'A' and just after 'Z' in ASCII, and "\xE4" lies above ASCII; none
// of them counts.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineDriveTest,
    ::testing::Values(DriveCase{"lowerLetter", "e", "e:\\"},     // stays lower case
                      DriveCase{"drivePath", "D:\\foo", "D:\\"}, // only the D is used
                      DriveCase{"lastLetter", "z rest", "z:\\"}, DriveCase{"empty", "", "X:\\"},
                      DriveCase{"none", nullptr, "X:\\"}, DriveCase{"digit", "1abc", "X:\\"},
                      DriveCase{"punctuation", "-e", "X:\\"}, DriveCase{"blank", " e", "X:\\"},
                      DriveCase{"nonAsciiLetter", "\xE4", "X:\\"}, // a-umlaut
                      DriveCase{"justPastZ", "[", "X:\\"}, DriveCase{"justBeforeA", "@", "X:\\"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
