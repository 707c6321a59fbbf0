// A test fixture for whole installs driven in-process: the string table, the dialog handle stack
// with a stand-in main window, the shell's folders inside the test's temp folder, a clean game
// record, and a small game disc on CD-ROM drive m: whose game program is the exit probe.
#pragma once
#include "Sandbox.h"
#include "Startup.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

class ConfigParser;
namespace PB {
class ProgressDialog;
}

// An install list copied as the install copies it: progress shown in the progress dialog, Cancel
// heard, files counted on from *counter (when not null).
bool copyAll(PB::ProgressDialog& progress, ConfigParser& list, const char* sourceRoot,
             const char* targetFolder, int* counter);

class InstallRigTest : public StartupTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The disc: the full list copies data\a.dat, data\b.dat and data\c.dat (of these sizes, in
    // this order) and the game program; the program group gets install\readme.txt.
    static void writeDisc(size_t sizeA, size_t sizeB, size_t sizeC);
    static std::string disc(const std::string& relative) { return sandbox::cdRoot(0) + relative; }

    // The options dialog installs the full game into directory; a directory that is not there yet
    // is confirmed with Yes.
    void expectInstallInto(const std::string& directory);
    std::string programGroup() const { return dir.file("Programs\\Brightmoor\\KT Ashkeld OEM\\"); }
    // The folder the shell's special folders are made below (the test's temp folder at first).
    static std::string& shellRoot();

    // The registry as the next start of the launcher would find it.
    static bool recordedAsInstalled();
    static bool uninstallEntryExists();

    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;
    ui::UiDriver driver{20000};
    HWND main = nullptr;
};
