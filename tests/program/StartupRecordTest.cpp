// Launcher.exe started as a whole: start-up resets and reads the game record before it looks at
// the suite's mutexes. The test holds the launcher's own mutex, so the run ends right after the
// record was read, before any window.
#include "Program.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sandbox::kGameKey;
constexpr const char* kPublisherKey = "Software\\Brightmoor";
using sandbox::kUninstallKey;

void storeText(HKEY key, const char* name, const std::string& text)
{
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
}

void storeNumber(HKEY key, const char* name, DWORD number)
{
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

// A complete record of an installation into `directory`, and its uninstall entry.
void storeInstalledRecord(const std::string& directory)
{
    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    storeText(key, "Installed To:", directory);
    storeText(key, "Installed From:", "n:\\");
    BYTE installed = 1;
    RegSetValueExA(key, "Ashkeld Installed", 0, REG_BINARY, &installed, 1);
    storeNumber(key, "Install Size:", 1);
    storeText(key, "Video Card Description:", "Software");
    storeNumber(key, "Video Card Number", 6);
    storeNumber(key, "Video Card Major Version:", 1);
    storeNumber(key, "Video Card Minor Version:", 0);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    storeText(key, "DisplayName", "Talvorn Ashkeld OEM");
    storeText(key, "UninstallString", directory + "uninstal.exe");
    RegCloseKey(key);
}

std::string installedTo()
{
    char text[512] = "";
    DWORD size = sizeof text;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    RegQueryValueExA(key, "Installed To:", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return text;
}

class StartupRecordTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        launcherMutex = CreateMutexA(nullptr, TRUE, "KT: Ashkeld Launcher/Installer Mutex");
    }
    void TearDown() override
    {
        ReleaseMutex(launcherMutex);
        CloseHandle(launcherMutex);
    }

    ui::ProgramResult runLauncher(const std::string& arguments)
    {
        ui::ProgramRun run; // no window is expected
        return run.run(ui::buildPath("Launcher.exe"), arguments);
    }

    sandbox::CleanRegistry clean;
    sandbox::TempDir dir;
    HANDLE launcherMutex = nullptr;
};

TEST_F(StartupRecordTest, RecordOfAVanishedInstallationIsForgotten)
{
    storeInstalledRecord(dir.path()); // no Ashkeld.exe in it
    ui::ProgramResult result = runLauncher("");
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
    EXPECT_FALSE(sandbox::keyExists(kUninstallKey));
    EXPECT_FALSE(sandbox::keyExists(kPublisherKey)); // nothing else was in it
}

TEST_F(StartupRecordTest, RecordOfAPresentInstallationIsOnlyRead)
{
    sandbox::writeFile(dir.file("Ashkeld.exe"), "MZ");
    storeInstalledRecord(dir.path());
    ui::ProgramResult result = runLauncher("");
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(installedTo(), dir.path());
    EXPECT_TRUE(sandbox::keyExists(kUninstallKey));
}

} // namespace
