// Which drive roots the elevated copy may read the game's disc from.
#include "Win/CdScan.h"

#include <gtest/gtest.h>

namespace {

// m: is the only CD-ROM drive; every other letter is a fixed drive.
UINT WINAPI onlyMIsACdRom(LPCSTR root)
{
    return (root[0] | 0x20) == 'm' ? DRIVE_CDROM : DRIVE_FIXED;
}

TEST(TrustedRootTest, OnlyACdRomOrTheRootTheProgramWasStartedFrom)
{
    const struct {
        const char* root;
        const char* program;
        bool trusted;
    } cases[] = {
        {"m:\\", "C:\\Games\\Launcher.exe", true},
        {"M:\\", "", true},
        {"c:\\", "C:\\Games\\Launcher.exe", false}, // a fixed drive a player may write to
        {"F:\\", "C:\\Launcher.exe", false},
        {"c:\\", "C:\\Launcher.exe", true}, // the program's own root: a disc started from it
        {"C:\\", "c:\\Launcher.exe", true},
        {"C:\\", "C:\\", false},
        {"C:\\", "C:Launcher.exe", false},
        {"C:\\", "\\\\?\\C:\\Launcher.exe", false},
        // only "X:\" exactly is a root
        {"m:", "", false},
        {"m:\\install\\", "", false},
        {"m:x", "", false},
        {"1:\\", "1:\\Launcher.exe", false},
        {"", "", false},
    };
    CdScan::setDriveTypeFunction(onlyMIsACdRom);
    for (const auto& c : cases)
        EXPECT_EQ(CdScan::trustedRoot(c.root, c.program), c.trusted) << c.root << " " << c.program;
    CdScan::setDriveTypeFunction(nullptr);
}

} // namespace
