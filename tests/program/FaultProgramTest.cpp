// Launcher.exe started in ways a player's machine will: from a disc whose install.iff is
// damaged, and several times at the same moment.
#include "Engine/Translate.h"
#include "IffBytes.h"
#include "Program.h"
#include "Sandbox.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace iffbytes;

// One damaged install.iff: a label used in test output and names, the exact bytes written to the
// disc, and the text the Fatal box must show and that must follow "FATAL: " in the debugger
// output.
struct DamagedStrings {
    const char* what;
    std::string file;
    std::string message;
};

// Prints only the label, so gtest never dumps the file bytes, which may hold NULs or be empty.
void PrintTo(const DamagedStrings& damage, std::ostream* out)
{
    *out << damage.what;
}

// A TEXT chunk holding two NUL-ended strings; the length 4 is passed explicitly because a plain
// literal would be cut at its first NUL.
const std::string kText = chunk("TEXT", std::string("A\0B\0", 4));

// The cases range from a file that is not IFF at all, through headers and sizes cut short by the
// end of the file, to well-formed files whose DATA, LANG and TEXT nesting is wrong. For example,
// the six-byte "FORM\0\0" must report its 6 bytes left at offset 0.
const DamagedStrings kDamage[] = {
    {"not an IFF file", "RIFF" + bigEndian(4) + "WAVE", "root != FORM"},
    {"empty file", "", "Iff::Iff truncated header at offset 0 (0 bytes left)"},
    {"cut inside the first header", std::string("FORM\0\0", 6),
     "Iff::Iff truncated header at offset 0 (6 bytes left)"},
    {"FORM longer than the file", "FORM" + bigEndian(400) + "DATA", "offset >= eofData"},
    {"chunk longer than the file", form("DATA", form("LANG", "TEXT" + bigEndian(100) + "A")),
     "Iff::Iff chunk 'TEXT' at offset 24 runs past the end (100 bytes, 1 left)"},
    {"another outer type", form("DAT2", form("LANG", kText)), "!seekForm 'DATA'"},
    {"DATA without children", form("DATA", ""), "seekForm('LANG') end of data region"},
    {"DATA without LANG", form("DATA", chunk("LANG", "x")), "!seekForm 'LANG'"},
    {"LANG without children", form("DATA", form("LANG", "")), "seekChunk('TEXT') end of data region"},
    {"TEXT in the wrong case", form("DATA", form("LANG", chunk("Text", std::string("A\0", 2)))),
     "!seekChunk 'TEXT'"},
};

// The CD drives are emptied before and after each case, so no disc left over from another test is
// found.
class DamagedStringsTest : public ::testing::TestWithParam<DamagedStrings> {
  protected:
    void SetUp() override { sandbox::clearCdDrives(); }
    void TearDown() override { sandbox::clearCdDrives(); }

    sandbox::CleanRegistry registry;
};

// The launcher started from the disc reads the disc's install.iff and ends with the reader's own
// fatal message: one box, exit code 3, nothing recorded.
TEST_P(DamagedStringsTest, EndsWithTheReadersFatalMessage)
{
    // The launcher is copied onto the first CD root so that it starts from the disc, with the
    // damaged install.iff beside it.
    std::string disc = sandbox::cdRoot(0);
    ASSERT_TRUE(CopyFileA(ui::buildPath("Launcher.exe").c_str(), (disc + "Launcher.exe").c_str(), FALSE));
    sandbox::writeFile(disc + "install.iff", GetParam().file);
    ui::ProgramRun run;
    // The box must carry exactly this message and is closed with OK. The captions check that
    // follows shows that no other window appeared before or after it.
    run.expectBox("Fatal", GetParam().message, IDOK);
    ui::ProgramResult result = run.run(disc + "Launcher.exe", "", disc);
    EXPECT_EQ(result.exitCode, 3u);
    EXPECT_EQ(result.captions, std::vector<std::string>{"Fatal"});
    // Only checks that the fatal line appears somewhere in the debugger output, not that it is the
    // whole output.
    EXPECT_NE(result.debugOutput.find("FATAL: " + GetParam().message), std::string::npos)
        << result.debugOutput;
    EXPECT_FALSE(sandbox::keyExists("Software\\Brightmoor"));
}

// Test names keep only the letters and digits of the label, so "not an IFF file" becomes
// "notanIFFfile". The unsigned char cast keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Disc, DamagedStringsTest, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<DamagedStrings>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// Several launchers at once, each a process started suspended and then let go together.
class Crowd {
  public:
    // Every process is created suspended first and all are resumed in a second loop, so they start
    // as close together as possible. A process that fails to start is simply not kept; size()
    // exposes that, and the test asserts on it.
    explicit Crowd(int count)
    {
        std::string path = ui::buildPath("Launcher.exe");
        std::string folder = ui::buildPath("");
        for (int index = 0; index < count; ++index) {
            STARTUPINFOA startup = {};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process = {};
            // The quoted path goes into a writable buffer, because CreateProcessA may modify the
            // command line it is given.
            std::string commandLine = "\"" + path + "\"";
            if (CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                               nullptr, folder.c_str(), &startup, &process))
                processes_.push_back(process);
        }
        for (const PROCESS_INFORMATION& process : processes_)
            ResumeThread(process.hThread);
    }
    // Terminating a process that has already ended has no effect, so only processes still alive
    // are killed here.
    ~Crowd()
    {
        for (const PROCESS_INFORMATION& process : processes_) {
            TerminateProcess(process.hProcess, 99); // only ones a failed test left behind
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    size_t size() const { return processes_.size(); }
    // Counts the processes whose handle is not yet signalled when polled with a zero timeout.
    int running() const
    {
        int count = 0;
        for (const PROCESS_INFORMATION& process : processes_)
            count += WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
        return count;
    }
    // Every visible top-level window of the crowd seen so far: process id -> captions.
    void lookAtWindows() { EnumWindows(collect, reinterpret_cast<LPARAM>(this)); }
    bool ownsProcess(DWORD id) const
    {
        for (const PROCESS_INFORMATION& process : processes_)
            if (process.dwProcessId == id)
                return true;
        return false;
    }
    // Waits for each process in turn, up to timeoutMs each. 259 is the value GetExitCodeProcess
    // reports for a process still running (STILL_ACTIVE), and it is kept here for any process that
    // did not end in time.
    std::vector<DWORD> exitCodes(DWORD timeoutMs) const
    {
        std::vector<DWORD> codes;
        for (const PROCESS_INFORMATION& process : processes_) {
            DWORD code = 259;
            if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
                GetExitCodeProcess(process.hProcess, &code);
            codes.push_back(code);
        }
        return codes;
    }

    // Windows per process id, accumulated across every lookAtWindows call and never cleared.
    std::map<DWORD, std::vector<HWND>> windows;

  private:
    // The EnumWindows callback. It keeps visible top-level windows of the crowd's own processes,
    // skips any window already recorded because polling repeats, and returns TRUE so the
    // enumeration goes on.
    static BOOL CALLBACK collect(HWND window, LPARAM self)
    {
        Crowd& crowd = *reinterpret_cast<Crowd*>(self);
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        if (crowd.ownsProcess(id) && IsWindowVisible(window)) {
            std::vector<HWND>& seen = crowd.windows[id];
            if (std::find(seen.begin(), seen.end(), window) == seen.end())
                seen.push_back(window);
        }
        return TRUE;
    }

    std::vector<PROCESS_INFORMATION> processes_;
};

// The build folder becomes the current directory and its strings are loaded, so getText gives the
// caption the launchers will show.
class ManyLaunchersTest : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite()
    {
        SetCurrentDirectoryA(ui::buildPath("").c_str());
        loadStrings();
    }
    static void TearDownTestSuite() { freeStrings(); }

    sandbox::CleanRegistry registry;
};

// Exactly one shows its main dialog; the others end at once with exit code 0 and no window.
TEST_P(ManyLaunchersTest, ExactlyOneShowsItsMainDialog)
{
    // Polls every 5 ms until at most one launcher is still running and a window has been seen, or
    // until 60 seconds pass. One last look after the loop catches a window that appeared since the
    // final poll.
    Crowd crowd(GetParam());
    ASSERT_EQ(crowd.size(), static_cast<size_t>(GetParam()));
    DWORD deadline = GetTickCount() + 60000;
    while ((crowd.running() > 1 || crowd.windows.empty()) && GetTickCount() < deadline) {
        crowd.lookAtWindows();
        Sleep(5);
    }
    crowd.lookAtWindows();
    ASSERT_EQ(crowd.windows.size(), 1u);
    ASSERT_EQ(crowd.running(), 1);
    HWND dialog = crowd.windows.begin()->second.front();
    EXPECT_EQ(ui::windowText(dialog), getText(Str::mainCaption));
    EXPECT_EQ(crowd.windows.begin()->second.size(), 1u); // the main dialog and nothing else
    // The message is posted, not sent, so the test thread does not wait on another process's
    // dialog. After that, every launcher must have exited with 0.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(crowd.exitCodes(20000), std::vector<DWORD>(GetParam(), 0));
}

INSTANTIATE_TEST_SUITE_P(AtOnce, ManyLaunchersTest, ::testing::Values(2, 5, 10));

} // namespace
