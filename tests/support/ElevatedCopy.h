// Stands in for the shell's start of an elevated copy, in-process: the launcher counts as not
// elevated, each start through the shell is recorded, and it is answered as the test chose. A
// copy that "runs" does its action here, from a timer that only a waiting message loop serves,
// and notes whether the waiting owner window was disabled meanwhile.
#pragma once
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace fake {

struct ShellStart {
    std::string verb; // "<none>" for the default verb
    std::string file;
    std::string parameters; // "<none>" without any
    std::string directory;
    HWND owner;
    ULONG mask;
};

class ElevatedCopy {
  public:
    enum class Answer { run, decline, fail };

    explicit ElevatedCopy(Answer answer);
    ~ElevatedCopy();
    ElevatedCopy(const ElevatedCopy&) = delete;
    ElevatedCopy& operator=(const ElevatedCopy&) = delete;

    const std::vector<ShellStart>& starts() const { return starts_; }
    int actionsRun() const { return actionsRun_; }
    bool ownerEnabledWhileRunning() const { return ownerEnabled_; }

  private:
    static BOOL WINAPI shellExecute(SHELLEXECUTEINFOA* info);
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD);
    BOOL start(SHELLEXECUTEINFOA* info);

    Answer answer_;
    std::vector<ShellStart> starts_;
    std::string pending_; // the parameters of the copy the timer runs
    HWND owner_ = nullptr;
    HANDLE done_ = nullptr;
    int actionsRun_ = 0;
    bool ownerEnabled_ = false;
};

} // namespace fake
