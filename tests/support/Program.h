// Runs a program of ours as a child process under the debugger API: collects what it writes
// to the debugger output, drives the windows it opens, and returns its exit code.
#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ui {

struct ProgramResult {
    DWORD exitCode = 0;
    bool timedOut = false;
    std::string debugOutput;
    std::vector<std::string> captions; // every window it showed, in order
    size_t windowsSeen = 0;            // top-level windows of any kind, shown or not
};

class ProgramRun {
  public:
    using Action = std::function<void(HWND)>;

    ProgramRun& expect(const std::string& caption, Action action);
    ProgramRun& expectBox(const std::string& caption, const std::string& text, int button);
    // Runs path with the given argument text from workDir (empty: the program's folder).
    ProgramResult run(const std::string& path, const std::string& arguments, const std::string& workDir = "",
                      DWORD timeoutMs = 20000);

  private:
    struct Expectation {
        std::string caption;
        Action action;
    };
    void pollWindows(DWORD processId, ProgramResult& result);

    std::deque<Expectation> expected_;
    std::map<HWND, bool> ready_; // window -> visible and enabled at the last poll
};

// Build outputs and test folders as Windows paths.
std::string winePath(const std::string& unixPath);
std::string buildPath(const std::string& relative); // below the build directory

// The program file of a running process (empty when it cannot be read), and a text in lower case
// for comparing paths.
std::string imageOf(DWORD processId);

// The first block a stand-in appended to its log (see Companions/StandIn.h), as name=value pairs.
std::map<std::string, std::string> standInLog(const std::string& content);
std::string lower(std::string text);

} // namespace ui
