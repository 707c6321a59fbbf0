// The leak report seen from outside: what a program still holds at its end goes to the debugger
// output, one line per block, and a program that released everything writes nothing.
#include "Program.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

ui::ProgramResult runProbe(const char* arguments)
{
    ui::ProgramRun run;
    return run.run(ui::buildPath("tests/leak_probe.exe"), arguments);
}

TEST(LeakReportTest, BlocksStillAllocatedAreListedOldestFirstWithTheirFileAndLine)
{
    ui::ProgramResult result = runProbe("two");
    EXPECT_EQ(result.exitCode, 0u); // the report leaves the exit code alone
    const std::regex expected("MemTrack::report leak [0-9A-Fa-f]+ size 24 at First\\.cpp\\(12\\)\n"
                              "MemTrack::report leak [0-9A-Fa-f]+ size 0 at gl_probe\\.cpp\\(99\\)\n"
                              "MemTrack::report 2 blocks, 24 bytes not released\n");
    EXPECT_TRUE(std::regex_match(result.debugOutput, expected)) << result.debugOutput;
}

TEST(LeakReportTest, NothingIsWrittenWhenEverythingWasReleased)
{
    ui::ProgramResult result = runProbe("none");
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.debugOutput, "");
}

} // namespace
