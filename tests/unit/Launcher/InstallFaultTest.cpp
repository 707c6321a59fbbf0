// Installs that break on purpose: the disc pulled while copying, the drive filling up, a game
// folder on a read-only drive, a registry that refuses the record. Each ends in a clear message
// and leaves the game not installed: no installed flag in the record, no uninstall entry.
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Game.h"
#include "InstallRig.h"
#include "Program.h"
#include "Win/FreeSpace.h"
#include "Win/Registry.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string copyFailedText(const std::string& source)
{
    return std::string(getText(Str::copyFailedText)) + "\r\n\r\n(" + source + ")";
}

class InstallFaultTest : public InstallRigTest {
  protected:
    void expectIncomplete()
    {
        driver.expectBox(getText(Str::gameName), getText(Str::installIncompleteText), IDOK);
    }

    void expectNotInstalled()
    {
        EXPECT_FALSE(recordedAsInstalled());
        EXPECT_FALSE(uninstallEntryExists());
        EXPECT_EQ(RegGame::record().installed, 0);
        EXPECT_TRUE(driver.allMet());
        EXPECT_TRUE(IsWindowVisible(main));
    }
};

// The folder behind CD-ROM drive m:, as the Unix side names it through drive z:.
std::string discFolder()
{
    const char* prefix = getenv("WINEPREFIX");
    return prefix ? ui::winePath(std::string(prefix) + "/drives/cd-m") : "";
}

// Takes the disc out (moves the drive's folder away) once each given copy has made its target,
// which it does after opening its source: the files already open complete, the next one is gone.
class DiscPuller {
  public:
    DiscPuller(std::vector<std::string> copies, const std::string& folder)
        : folder_(folder), thread_([this, copies] {
              for (const std::string& copy : copies)
                  while (!stop_ && GetFileAttributesA(copy.c_str()) == INVALID_FILE_ATTRIBUTES)
                      Sleep(1);
              pulled_ = !stop_ && MoveFileA(folder_.c_str(), (folder_ + ".out").c_str());
          })
    {
    }
    ~DiscPuller()
    {
        stop_ = true;
        thread_.join();
        if (pulled_)
            MoveFileA((folder_ + ".out").c_str(), folder_.c_str()); // the disc goes back in
    }
    bool pulled() const { return pulled_; }

  private:
    std::string folder_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> pulled_{false};
    std::thread thread_;
};

TEST_F(InstallFaultTest, DiscPulledWhileCopying)
{
    std::string folder = discFolder();
    if (folder.empty())
        GTEST_SKIP() << "WINEPREFIX is not set: the folder behind drive m: is unknown";
    writeDisc(48 << 20, 1000, 1000); // a large first file keeps the copy busy while the disc goes
    std::string target = dir.file("Game\\");
    expectInstallInto(target);
    driver.expectBox(getText(Str::copyFailedCaption), copyFailedText(disc("data\\c.dat")), IDOK);
    driver.expectBox(getText(Str::copyFailedCaption), copyFailedText(disc("install\\readme.txt")),
                     IDOK); // the group's list too
    expectIncomplete();
    {
        // b.dat is opened beside the large a.dat, whichever of the two copies opens first
        DiscPuller puller({target + "data\\a.dat", target + "data\\b.dat"}, folder);
        EXPECT_FALSE(Game::install());
        EXPECT_TRUE(puller.pulled());
    }
    expectNotInstalled();
}

BOOL WINAPI plentyOfSpace(LPCSTR, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                          LPDWORD totalClusters)
{
    *sectorsPerCluster = 8;
    *bytesPerSector = 512;
    *freeClusters = 100000; // 409,600,000 bytes
    *totalClusters = 200000;
    return TRUE;
}

TEST_F(InstallFaultTest, DriveFullWhileCopying)
{
    ULARGE_INTEGER available, total, freeBytes;
    if (!GetDiskFreeSpaceExA("t:\\", &available, &total, &freeBytes))
        GTEST_SKIP() << "no drive t: in this prefix (the machine did not allow mounting a small tmpfs)";
    // The drive claims room for everything; the first file fits, the second fills it.
    size_t half = static_cast<size_t>(available.QuadPart) * 3 / 5;
    writeDisc(half, half, 1000);
    setDiskFreeSpaceFunction(plentyOfSpace);
    std::string target = "t:\\full-" + std::to_string(GetCurrentProcessId()) + "\\";
    expectInstallInto(target);
    driver.expectBox(getText(Str::copyFailedCaption), copyFailedText(disc("data\\b.dat")), IDOK);
    expectIncomplete();
    EXPECT_FALSE(Game::install());
    setDiskFreeSpaceFunction(nullptr);
    expectNotInstalled();
    sandbox::removeTree(target);
}

// Drive r: of the test prefix is read-only: a read-only bind mount, or a folder that only root
// may write. It holds an empty folder Ashkeld (not "game" or "games", which the options dialog
// would propose).
bool readOnlyDriveHere(std::string& reason)
{
    if (GetDriveTypeA("r:\\") == DRIVE_NO_ROOT_DIR) {
        reason = "no drive r: in this prefix";
        return false;
    }
    if (CreateDirectoryA("r:\\probe", nullptr)) {
        RemoveDirectoryA("r:\\probe");
        reason = "drive r: is writable here (Wine running as root on a folder, not a read-only mount)";
        return false;
    }
    return true;
}

TEST_F(InstallFaultTest, GameFolderOnAReadOnlyDrive)
{
    std::string reason;
    if (!readOnlyDriveHere(reason))
        GTEST_SKIP() << reason;
    writeDisc(1000, 1000, 1000);
    // A new folder cannot be made there; an existing one cannot take the files.
    std::string fresh = "r:\\Ashkeld OEM\\";
    expectInstallInto(fresh);
    driver.expectBox(getText(Str::directoryNotCreatedCaption),
                     std::string(getText(Str::directoryNotCreatedText)) + "\r\n\r\n" + fresh + "\r\n\r\n" +
                         getText(Str::directoryNotCreatedAdvice),
                     IDOK);
    EXPECT_FALSE(Game::install());
    expectNotInstalled();

    expectInstallInto("r:\\Ashkeld\\");
    driver.expectBox(getText(Str::copyFailedCaption), copyFailedText(disc("data\\a.dat")), IDOK);
    expectIncomplete();
    EXPECT_FALSE(Game::install());
    expectNotInstalled();
}

std::string g_refusedValue; // empty: every value is refused

LONG WINAPI refusingSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    if (g_refusedValue.empty() || (name && g_refusedValue == name))
        return ERROR_ACCESS_DENIED;
    return RegSetValueExA(key, name, reserved, type, data, size);
}

TEST_F(InstallFaultTest, RegistryRefusesTheRecord)
{
    writeDisc(1000, 1000, 1000);
    // Every write refused, or only the record's last value after the installed flag was written.
    for (const char* refused : {"", "Video Card Minor Version:"}) {
        SCOPED_TRACE(refused);
        g_refusedValue = refused;
        sandbox::CleanRegistry::wipe();
        RegGame::resetToDefaults();
        std::string target = dir.file(std::string("Game") + (*refused ? "2" : "1") + "\\");
        expectInstallInto(target);
        driver.expectBox(getText(Str::gameName),
                         std::string("(GAME (3)) The game's registry record could not be written.\r\n\r\n") +
                             getText(Str::installCancelledText),
                         IDOK);
        setRegSetValueFunction(refusingSetValue);
        bool installed = Game::install();
        setRegSetValueFunction(nullptr);
        EXPECT_FALSE(installed);
        expectNotInstalled();
    }
}

} // namespace
