// The fatal report seen from outside: the box, the debugger output and the exit code.
#include "Program.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FatalCase {
    const char* arguments;
    std::string message;
};

void PrintTo(const FatalCase& c, std::ostream* out)
{
    *out << c.arguments;
}

class FatalReportTest : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalReportTest, BoxThenDebugOutputThenExitCode3)
{
    const FatalCase& c = GetParam();
    ui::ProgramRun run;
    std::string shown;
    HWND owner = reinterpret_cast<HWND>(1);
    run.expect("Fatal", [&](HWND box) {
        shown = ui::boxText(box);
        owner = GetWindow(box, GW_OWNER);
        ui::press(box, IDOK);
    });
    ui::ProgramResult result = run.run(ui::buildPath("tests/fatal_probe.exe"), c.arguments);
    EXPECT_EQ(result.exitCode, 3u);
    EXPECT_EQ(owner, nullptr); // the fatal box has no owner window
    if (c.message.empty()) {   // messages that name an address: check the shape only
        EXPECT_EQ(shown.rfind("MemTrack::del(", 0), 0u) << shown;
        EXPECT_NE(shown.find(") corrupt/overrun allocation"), std::string::npos) << shown;
        EXPECT_EQ(result.debugOutput, "FATAL: " + shown + "\n");
        return;
    }
    EXPECT_EQ(shown, c.message);
    EXPECT_EQ(result.debugOutput, "FATAL: " + c.message + "\n"); // three texts in order
}

INSTANTIATE_TEST_SUITE_P(
    Reports, FatalReportTest,
    ::testing::Values(FatalCase{"missing.cfg", "(FIO (4)) FileIo::open !open 'missing.cfg'"},
                      FatalCase{"null", "(null)"},
                      FatalCase{"long", std::string(511, 'x')}, // cut to the 512-byte buffer
                      FatalCase{"overflow", "(HWNDS (1)) HwndStack::push overflow"},
                      FatalCase{"overrun", ""}));

} // namespace
