/*
 * Runs a program as a debuggee while the calling thread drives its dialogs, and adds small helpers
 * for paths and text. expect and expectBox queue captions with actions. run then starts a
 * DebugSession, whose own thread collects debug output and the exit code, and calls pollWindows
 * every 20 ms until the session reports the exit. pollWindows matches each dialog that has just
 * become ready against the front of the queue, and fails and closes unexpected ones. The queue and
 * the map of windows are shared across polls and cleared at the end of run, so one ProgramRun can
 * run again.
 */
#include "Program.h"

#include "UiDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <thread>

namespace ui {

namespace {

struct ProcessWindows {
    DWORD processId;
    std::vector<HWND> windows;
};

// EnumWindows callback: keeps the top-level windows whose owning process is the wanted one and
// returns TRUE so enumeration never stops early.
BOOL CALLBACK collectProcessWindow(HWND window, LPARAM param)
{
    auto* wanted = reinterpret_cast<ProcessWindows*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == wanted->processId)
        wanted->windows.push_back(window);
    return TRUE;
}

// Copies a debuggee's debug string out of its memory; the text is cut to the bytes actually read,
// and one trailing terminator is dropped.
std::string readDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info)
{
    std::string text(info.nDebugStringLength, '\0');
    SIZE_T got = 0;
    ReadProcessMemory(process, info.lpDebugStringData, &text[0], text.size(), &got);
    text.resize(got);
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

} // namespace

ProgramRun& ProgramRun::expect(const std::string& caption, Action action)
{
    expected_.push_back({caption, std::move(action)});
    return *this;
}

ProgramRun& ProgramRun::expectBox(const std::string& caption, const std::string& text, int button)
{
    return expect(caption, [text, button](HWND box) {
        EXPECT_EQ(boxText(box), text);
        press(box, button);
    });
}

// Acts only on a window's change to ready: visible, enabled, top level and of the dialog class. A
// window already ready at the last poll is skipped, so each appearance is handled once.
void ProgramRun::pollWindows(DWORD processId, ProgramResult& result)
{
    ProcessWindows found{processId, {}};
    EnumWindows(collectProcessWindow, reinterpret_cast<LPARAM>(&found));
    for (HWND window : found.windows) {
        bool ready = IsWindowVisible(window) && IsWindowEnabled(window) &&
                     !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && className(window) == "#32770";
        // Both flags are taken before ready_ is updated, because the update below inserts the
        // window.
        bool wasReady = ready_.count(window) && ready_[window];
        bool isNew = !ready_.count(window);
        ready_[window] = ready;
        if (!ready || wasReady)
            continue;
        std::string caption = windowText(window);
        // A match needs the exact caption of the front expectation; later expectations are never
        // looked at, so windows must appear in queue order.
        if (!expected_.empty() && expected_.front().caption == caption) {
            result.captions.push_back(caption);
            // The expectation leaves the queue before its action runs, so an action that opens the
            // next window already sees the following expectation at the front.
            Expectation next = std::move(expected_.front());
            expected_.pop_front();
            next.action(window);
        } else if (isNew || expected_.empty()) {
            result.captions.push_back(caption);
            ADD_FAILURE() << "unexpected window \"" << caption << "\" " << boxText(window);
            closeWindow(window);
        }
    }
}

namespace {

// The debugger side of a run, on a thread of its own: a debuggee is frozen at each debug event
// until it is continued, so the thread that sends messages to its windows must never be the one
// that continues it (a window message to a frozen program would wait forever).
class DebugSession {
  public:
    // Starts the debug thread and blocks until it has tried to create the process, so started_,
    // startError_ and process_ are set before this returns. The lambda copies its arguments and is
    // mutable because CreateProcessA needs a writable command line.
    bool start(const std::string& path, std::string commandLine, const std::string& directory)
    {
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([=]() mutable { debugLoop(path, commandLine, directory, ready); });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
        return started_;
    }
    // Joins first, which waits for the exit event, and only then closes the process handles the
    // debug thread still used.
    ~DebugSession()
    {
        if (thread_.joinable())
            thread_.join();
        if (started_) {
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }
    bool exited() const { return exited_; }
    DWORD processId() const { return process_.dwProcessId; }
    void terminate() { TerminateProcess(process_.hProcess, 99); }
    DWORD exitCode() const { return exitCode_; }
    std::string output()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }
    DWORD startError() const { return startError_; }

  private:
    // Creates the process with DEBUG_ONLY_THIS_PROCESS, so its debug events come only to this
    // thread. The 50 ms wait lets the loop see exited_ and stop; every event is continued with the
    // status handle() picks.
    void debugLoop(const std::string& path, std::string& commandLine, const std::string& directory,
                   HANDLE ready)
    {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                                  DEBUG_ONLY_THIS_PROCESS, nullptr, directory.c_str(), &startup, &process_);
        startError_ = started_ ? 0 : GetLastError();
        SetEvent(ready);
        while (started_ && !exited_) {
            DEBUG_EVENT event;
            if (WaitForDebugEvent(&event, 50))
                ContinueDebugEvent(event.dwProcessId, event.dwThreadId, handle(event));
        }
    }

    // Returns how the debuggee continues. Breakpoints, including the one raised at start-up, are
    // continued as handled; any other exception goes back as not handled so the program's own
    // handling runs.
    DWORD handle(const DEBUG_EVENT& event)
    {
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT: {
            std::string text = readDebugString(process_.hProcess, event.u.DebugString);
            std::lock_guard<std::mutex> lock(mutex_);
            output_ += text;
            break;
        }
        case EXCEPTION_DEBUG_EVENT:
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                return DBG_EXCEPTION_NOT_HANDLED;
            break;
        // The debugger must close the image file handles it gets with these events.
        case CREATE_PROCESS_DEBUG_EVENT:
            CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            CloseHandle(event.u.LoadDll.hFile);
            break;
        // exited_ is atomic because run's thread polls it while this thread sets it.
        case EXIT_PROCESS_DEBUG_EVENT:
            exitCode_ = event.u.ExitProcess.dwExitCode;
            exited_ = true;
            break;
        default:
            break;
        }
        return DBG_CONTINUE;
    }

    std::thread thread_;
    PROCESS_INFORMATION process_ = {};
    bool started_ = false;
    DWORD startError_ = 0;
    std::atomic<bool> exited_{false};
    DWORD exitCode_ = 0;
    std::mutex mutex_;
    std::string output_;
};

} // namespace

ProgramResult ProgramRun::run(const std::string& path, const std::string& arguments,
                              const std::string& workDir, DWORD timeoutMs)
{
    ProgramResult result;
    // The path is quoted so a path with spaces stays one argument; for example "C:\a b\x.exe" with
    // arguments "-q" gives "\"C:\a b\x.exe\" -q".
    std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
    // The default folder keeps the trailing backslash, so "Z:\b\x.exe" gives "Z:\b\". A path with
    // no backslash gives an empty string.
    std::string directory = workDir.empty() ? path.substr(0, path.rfind('\\') + 1) : workDir;
    DebugSession session;
    if (!session.start(path, commandLine, directory)) {
        ADD_FAILURE() << "cannot start " << path << ": " << session.startError();
        // The exit code is set to all bits when the program could not start.
        result.exitCode = ~0u;
        return result;
    }
    DWORD start = GetTickCount();
    bool terminated = false;
    while (!session.exited()) {
        pollWindows(session.processId(), result);
        // Unsigned subtraction keeps the elapsed time right across a tick-count wrap. terminate is
        // called at most once, and the loop goes on until the exit event arrives.
        if (!terminated && GetTickCount() - start > timeoutMs) {
            result.timedOut = true;
            ADD_FAILURE() << path << " did not end within " << timeoutMs << " ms";
            session.terminate();
            terminated = true;
        }
        Sleep(20);
    }
    result.exitCode = session.exitCode();
    result.debugOutput = session.output();
    // ready_ holds every top-level window of the process met in any poll, whether or not it was
    // shown.
    result.windowsSeen = ready_.size();
    for (const Expectation& e : expected_)
        ADD_FAILURE() << "expected window never appeared: \"" << e.caption << "\"";
    expected_.clear();
    ready_.clear();
    return result;
}

std::string winePath(const std::string& unixPath)
{
    // Prefixes the Z: drive and turns each '/' into '\'; "/tmp/a" gives "Z:\tmp\a".
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string buildPath(const std::string& relative)
{
    return winePath(std::string(TEST_BUILD_DIR) + "/" + relative);
}

// QueryFullProcessImageNameA is looked up at run time. When it is absent or the process cannot be
// opened, the buffer stays empty and an empty string is returned.
std::string imageOf(DWORD processId)
{
    using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
    auto query = reinterpret_cast<QueryImageName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA")));
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    char path[MAX_PATH] = "";
    DWORD size = sizeof path;
    if (process && query)
        query(process, 0, path, &size);
    if (process)
        CloseHandle(process);
    return path;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// Splits content at '\n' into name=value pairs, stopping at a line "end". Lines with no '=' are
// skipped, a value may itself hold '=', and a later name overwrites an earlier one. For example
// "a=1\nb=x=y\nend\nc=3\n" gives a→1 and b→x=y.
std::map<std::string, std::string> standInLog(const std::string& content)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    // Only lines ended by '\n' are read; text after the last newline is ignored.
    for (size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = content.substr(start, end - start);
        if (line == "end")
            break;
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

} // namespace ui
