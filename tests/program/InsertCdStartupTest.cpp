// A copy of Launcher.exe started from a folder without install.iff, with no disc in any drive:
// start-up asks for the disc before anything else happens.
#include "Core/MemTrack.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kPromptCaption = "KT: Ashkeld CD-ROM #1";
using sandbox::kGameKey;
const char* const kSuiteMutexes[] = {
    "KT: Ashkeld DirectX Installer Mutex",  "KT: Ashkeld Relauncher Mutex",
    "KT: Ashkeld Launcher/Installer Mutex", "KT: Ashkeld Desktop Launcher Mutex",
    "KT: Ashkeld UnInstall Mutex",          "KT: Ashkeld OEM Mutex",
};

// The suite's mutexes that exist right now.
std::vector<std::string> heldMutexes()
{
    std::vector<std::string> held;
    for (const char* name : kSuiteMutexes) {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
        if (mutex) {
            held.push_back(name);
            CloseHandle(mutex);
        }
    }
    return held;
}

class InsertCdStartupTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        sandbox::clearCdDrives();
        ASSERT_TRUE(CopyFileA(ui::buildPath("Launcher.exe").c_str(), launcher_.c_str(), FALSE));
    }
    void TearDown() override { sandbox::clearCdDrives(); }

    // The prompt as start-up shows it: no owner, and no mutex of the suite taken yet.
    static void checkPrompt(HWND prompt)
    {
        EXPECT_EQ(GetWindow(prompt, GW_OWNER), nullptr);
        EXPECT_EQ(heldMutexes(), std::vector<std::string>());
    }

    ui::ProgramResult run(ui::ProgramRun& program) { return program.run(launcher_, "", dir_.path()); }

    sandbox::CleanRegistry registry_;
    sandbox::TempDir dir_;
    std::string launcher_ = dir_.file("Launcher.exe");
};

TEST_F(InsertCdStartupTest, CancelEndsTheProgramWithNothingElseShownOrWritten)
{
    ui::ProgramRun program;
    program.expect(kPromptCaption, [](HWND prompt) {
        checkPrompt(prompt);
        ui::press(prompt, IDCANCEL);
    });
    ui::ProgramResult result = run(program);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.captions, std::vector<std::string>{kPromptCaption});
    EXPECT_EQ(result.debugOutput, ""); // neither a fatal report nor a leak report
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
}

TEST_F(InsertCdStartupTest, OkWithTheDiscInGoesOnWithItsStrings)
{
    MemTrack::enable();
    SetCurrentDirectoryA(ui::buildPath("").c_str());
    ASSERT_TRUE(loadStrings());
    const std::string mainCaption = getText(Str::mainCaption);
    ui::ProgramRun program;
    program.expect(kPromptCaption, [](HWND prompt) { ui::press(prompt, IDOK); }); // still no disc
    program.expect(kPromptCaption, [](HWND prompt) {
        checkPrompt(prompt);
        ASSERT_TRUE(CopyFileA(ui::buildPath("install.iff").c_str(),
                              (sandbox::cdRoot(1) + "install.iff").c_str(),
                              FALSE)); // the player inserts the disc
        ui::press(prompt, IDOK);
    });
    program.expect(mainCaption, [](HWND main) {
        EXPECT_EQ(ui::itemText(main, IDCANCEL),
                  getText(Str::mainQuitLabel)); // the labels come from the disc's table
        ui::press(main, IDCANCEL);
    });
    ui::ProgramResult result = run(program);
    freeStrings();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.captions, (std::vector<std::string>{kPromptCaption, kPromptCaption, mainCaption}));
    EXPECT_FALSE(sandbox::keyExists(kGameKey)); // the drive found is not recorded
}

} // namespace
