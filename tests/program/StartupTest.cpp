// Launcher.exe started as a whole: the single-instance guard of the suite.
#include "Program.h"

#include <gtest/gtest.h>

namespace {

std::string launcherPath()
{
    return ui::buildPath("Launcher.exe");
}

class StartupGuardTest : public ::testing::TestWithParam<const char*> {};

TEST_P(StartupGuardTest, AnotherSuiteProgramEndsTheLauncherSilently)
{
    HANDLE other = CreateMutexA(nullptr, TRUE, GetParam());
    ui::ProgramRun run; // no window is expected: any window fails the test
    ui::ProgramResult result = run.run(launcherPath(), "");
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(result.captions.empty());
    EXPECT_EQ(result.debugOutput, ""); // no leak report: the refused start gave back what it took
    ReleaseMutex(other);
    CloseHandle(other);
}

INSTANTIATE_TEST_SUITE_P(SuiteNames, StartupGuardTest,
                         ::testing::Values("KT: Ashkeld Launcher/Installer Mutex",
                                           "KT: Ashkeld Relauncher Mutex",
                                           "KT: Ashkeld Desktop Launcher Mutex",
                                           "KT: Ashkeld UnInstall Mutex", "KT: Ashkeld OEM Mutex"));

} // namespace
