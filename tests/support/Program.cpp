#include "Program.h"

#include "UiDriver.h"

#include <gtest/gtest.h>

namespace ui {

namespace {

struct ProcessWindows {
    DWORD processId;
    std::vector<HWND> windows;
};

BOOL CALLBACK collectProcessWindow(HWND window, LPARAM param)
{
    auto* wanted = reinterpret_cast<ProcessWindows*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == wanted->processId)
        wanted->windows.push_back(window);
    return TRUE;
}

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

void ProgramRun::pollWindows(DWORD processId, ProgramResult& result)
{
    ProcessWindows found{processId, {}};
    EnumWindows(collectProcessWindow, reinterpret_cast<LPARAM>(&found));
    for (HWND window : found.windows) {
        bool ready = IsWindowVisible(window) && IsWindowEnabled(window) &&
                     !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && className(window) == "#32770";
        bool wasReady = ready_.count(window) && ready_[window];
        bool isNew = !ready_.count(window);
        ready_[window] = ready;
        if (!ready || wasReady)
            continue;
        std::string caption = windowText(window);
        if (!expected_.empty() && expected_.front().caption == caption) {
            result.captions.push_back(caption);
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

ProgramResult ProgramRun::run(const std::string& path, const std::string& arguments,
                              const std::string& workDir, DWORD timeoutMs)
{
    ProgramResult result;
    std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
    std::string directory = workDir.empty() ? path.substr(0, path.rfind('\\') + 1) : workDir;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                        nullptr, directory.c_str(), &startup, &process)) {
        ADD_FAILURE() << "cannot start " << path << ": " << GetLastError();
        result.exitCode = ~0u;
        return result;
    }
    DWORD start = GetTickCount();
    bool exited = false;
    while (!exited) {
        DEBUG_EVENT event;
        if (WaitForDebugEvent(&event, 20)) {
            DWORD status = DBG_CONTINUE;
            switch (event.dwDebugEventCode) {
            case OUTPUT_DEBUG_STRING_EVENT:
                result.debugOutput += readDebugString(process.hProcess, event.u.DebugString);
                break;
            case EXCEPTION_DEBUG_EVENT:
                if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                    status = DBG_EXCEPTION_NOT_HANDLED;
                break;
            case CREATE_PROCESS_DEBUG_EVENT:
                CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                result.exitCode = event.u.ExitProcess.dwExitCode;
                exited = true;
                break;
            default:
                break;
            }
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        }
        if (!exited)
            pollWindows(process.dwProcessId, result);
        if (!exited && GetTickCount() - start > timeoutMs) {
            result.timedOut = true;
            ADD_FAILURE() << path << " did not end within " << timeoutMs << " ms";
            TerminateProcess(process.hProcess, 99);
        }
    }
    for (const Expectation& e : expected_)
        ADD_FAILURE() << "expected window never appeared: \"" << e.caption << "\"";
    expected_.clear();
    ready_.clear();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

std::string winePath(const std::string& unixPath)
{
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

} // namespace ui
