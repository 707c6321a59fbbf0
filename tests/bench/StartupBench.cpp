// Start-up of Launcher.exe against a trivial dialog program (tests/probes/TrivialDialog.cpp), bare
// and with the visual styles our programs' manifests ask for (common controls 6).
//
// Each round starts every program once, the order turning by one program each round, and times
// it from just before CreateProcess until a visible, enabled top-level window of that process
// exists; the window is then closed with Cancel and the program awaited (ended after a timeout).
// The launcher starts from the built disc folder, whose install.iff holds every language, and
// from a folder holding the same Launcher.exe beside an install.iff of the English table alone;
// both find their install.iff in their working directory, as from a disc, and meet a machine
// where the game was never installed, so their first window must be the main dialog offering
// Install. The first rounds warm the file cache and the Wine server and are dropped. Prints the
// median and the 10th and 90th percentiles of each program, and the ratio of the launchers' medians
// to each trivial dialog's. Run it through scripts/bench.sh startup.
//   startup_bench [ROUNDS [WARM-UP ROUNDS]]     (40 rounds, the first 3 of them dropped, by default)
#include "BenchClock.h"
#include "Engine/RegGame.h"
#include "Program.h"
#include "Win/Handles.h"
#include "resource.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultRounds = 40;
constexpr int kDefaultWarmUpRounds = 3;
constexpr DWORD kPollMs = 1;
constexpr DWORD kWindowTimeoutMs = 20000;
constexpr DWORD kExitTimeoutMs = 10000;
constexpr double kTargetRatio = 1.2;

struct Program {
    const char* label;
    std::string path;
    std::string directory; // the working directory
    bool launcher;
    std::vector<double> times; // ms, warm-up rounds left out
};

struct Shown {
    DWORD processId;
    HWND window;
};

BOOL CALLBACK matchShown(HWND window, LPARAM param)
{
    auto* shown = reinterpret_cast<Shown*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != shown->processId || !IsWindowVisible(window) || !IsWindowEnabled(window))
        return TRUE;
    shown->window = window;
    return FALSE;
}

// The first visible, enabled top-level window of the process; null when it ended or timed out.
HWND waitForWindow(const PROCESS_INFORMATION& process)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < kWindowTimeoutMs; Sleep(kPollMs)) {
        Shown shown{process.dwProcessId, nullptr};
        EnumWindows(matchShown, reinterpret_cast<LPARAM>(&shown));
        if (shown.window)
            return shown.window;
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
            return nullptr;
    }
    return nullptr;
}

std::string caption(HWND window)
{
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The launcher's main dialog on a machine without the game: the Install/Play button there, the
// Uninstall button disabled. Anything else (the insert-disc prompt, a notice) came first.
bool isFreshMainDialog(HWND window)
{
    HWND uninstall = GetDlgItem(window, IDC_UNINSTALL);
    return GetDlgItem(window, IDC_INSTALL_PLAY) && uninstall && !IsWindowEnabled(uninstall);
}

void closeAndAwait(const PROCESS_INFORMATION& process, HWND window, const char* label)
{
    if (window)
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
    if (WaitForSingleObject(process.hProcess, kExitTimeoutMs) == WAIT_OBJECT_0)
        return;
    printf("startup: %s did not end after Cancel; ended\n", label);
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
}

// True when the window is the one the program should show first; else says why the start does
// not count.
bool startCounts(const Program& program, const PROCESS_INFORMATION& process, HWND window)
{
    if (window && (!program.launcher || isFreshMainDialog(window)))
        return true;
    DWORD exitCode = STILL_ACTIVE;
    if (window)
        printf("startup: %s showed \"%s\" before its main dialog\n", program.label, caption(window).c_str());
    else if (GetExitCodeProcess(process.hProcess, &exitCode) && exitCode != STILL_ACTIVE)
        printf(
            "startup: %s ended with exit code %lu before it showed a window (another copy of it running?)\n",
            program.label, exitCode);
    else
        printf("startup: %s showed no window within %lu ms\n", program.label, kWindowTimeoutMs);
    return false;
}

// One start of the program; false, with the reason printed, when it showed no fitting window.
bool timeStart(Program& program, bool keep)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string command = "\"" + program.path + "\"";
    double begin = now();
    if (!CreateProcessA(program.path.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        program.directory.c_str(), &startup, &process)) {
        printf("startup: cannot start %s (%lu)\n", program.path.c_str(), GetLastError());
        return false;
    }
    KernelHandle processHandle(process.hProcess);
    KernelHandle threadHandle(process.hThread);
    HWND window = waitForWindow(process);
    double ms = (now() - begin) * 1000;
    bool fitting = startCounts(program, process, window);
    closeAndAwait(process, window, program.label);
    if (fitting && keep)
        program.times.push_back(ms);
    return fitting;
}

// The value below which the share p of the sorted values lies, between neighbours.
double percentile(const std::vector<double>& sorted, double p)
{
    double position = p * static_cast<double>(sorted.size() - 1);
    size_t below = static_cast<size_t>(position);
    size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (position - static_cast<double>(below));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return percentile(values, 0.5);
}

void printProgram(const Program& program)
{
    std::vector<double> sorted = program.times;
    std::sort(sorted.begin(), sorted.end());
    printf("startup: %s median %.1f ms (10th percentile %.1f ms, 90th %.1f ms)\n", program.label,
           percentile(sorted, 0.5), percentile(sorted, 0.1), percentile(sorted, 0.9));
}

// The slower launcher's median against a trivial dialog's, and whether it keeps the target.
void printRatio(const Program& fiveTables, const Program& english, const Program& trivial)
{
    double worst = std::max(median(fiveTables.times), median(english.times)) / median(trivial.times);
    printf("startup: launcher against the %s: ratio %.2f (five tables %.2f, English table %.2f), within "
           "%.1fx: %s\n",
           trivial.label, worst, median(fiveTables.times) / median(trivial.times),
           median(english.times) / median(trivial.times), kTargetRatio, worst <= kTargetRatio ? "yes" : "no");
}

// A machine where the game was never installed: no record for the launcher to read.
void forgetRecord()
{
    char key[RegGame::kGameKeyPathSize];
    RegGame::gameKeyPath(key);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : kDefaultRounds;
    int warmUp = std::min(rounds - 1, argc > 2 ? std::max(0, atoi(argv[2])) : kDefaultWarmUpRounds);
    GetDesktopWindow(); // this program holds the desktop, so no start pays for starting it
    forgetRecord();
    std::vector<Program> programs = {
        {"trivial dialog", ui::buildPath("tests/trivial_dialog.exe"), ui::buildPath("tests"), false, {}},
        {"trivial dialog with visual styles",
         ui::buildPath("tests/trivial_styled_dialog.exe"),
         ui::buildPath("tests"),
         false,
         {}},
        {"launcher five tables", ui::buildPath("disc/Launcher.exe"), ui::buildPath("disc"), true, {}},
        {"launcher English table",
         ui::buildPath("startup-english/Launcher.exe"),
         ui::buildPath("startup-english"),
         true,
         {}},
    };
    printf("startup: %d rounds, the first %d dropped; each program started once a round, in turn\n", rounds,
           warmUp);
    fflush(stdout);
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < programs.size(); ++i)
            if (!timeStart(programs[(i + round) % programs.size()], round >= warmUp))
                return 1;
    for (const Program& program : programs)
        printProgram(program);
    printRatio(programs[2], programs[3], programs[0]);
    printRatio(programs[2], programs[3], programs[1]);
    return 0;
}
