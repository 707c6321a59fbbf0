// Launcher.exe reads its texts from install.iff in the current directory at start-up.
#include "Program.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

namespace {

// Another program of the suite is running, so the launcher ends silently right after start-up
// has loaded its strings and the game record: what happens before is all that is seen.
class StringsStartupTest : public ::testing::Test {
  protected:
    StringsStartupTest() : suiteMutex_(CreateMutexA(nullptr, TRUE, "KT: Ashkeld OEM Mutex")) {}
    ~StringsStartupTest() override
    {
        ReleaseMutex(suiteMutex_);
        CloseHandle(suiteMutex_);
    }

    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;

  private:
    HANDLE suiteMutex_;
};

TEST_F(StringsStartupTest, ShippedFileInCurrentDirectoryLoads)
{
    ASSERT_TRUE(CopyFileA(ui::buildPath("install.iff").c_str(), dir.file("install.iff").c_str(), FALSE));
    ui::ProgramRun run; // no window: the strings load without complaint
    ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), "", dir.path());
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.debugOutput.find("FATAL"), std::string::npos) << result.debugOutput;
}

TEST_F(StringsStartupTest, FileInCurrentDirectoryIsTheOneRead)
{
    // FORM "DAT2" > FORM "LANG" > chunk "TEXT" "A": well formed, but not a string table.
    sandbox::writeFile(dir.file("install.iff"), std::string("FORM\0\0\0\x1A"
                                                            "DAT2FORM\0\0\0\x0E"
                                                            "LANGTEXT\0\0\0\x02"
                                                            "A\0",
                                                            34));
    ui::ProgramRun run;
    run.expectBox("Fatal", "!seekForm 'DATA'", IDOK);
    ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), "", dir.path());
    EXPECT_EQ(result.exitCode, 3u);
    EXPECT_NE(result.debugOutput.find("FATAL: !seekForm 'DATA'"), std::string::npos) << result.debugOutput;
}

} // namespace
