// Drives the dialogs and message boxes that the code under test opens on this thread.
//
// A test queues what it expects next (by caption) and what to do with it. A thread-local CBT
// hook notices each activated window and a one-shot timer acts on it from inside the modal
// loop that shows it. A window nobody expected fails the test and is closed, and a sweep timer
// gives up on expectations that are not met in time, so no test hangs on a box.
#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ui {

std::string windowText(HWND window);
std::string itemText(HWND dialog, int id);
std::string boxText(HWND box); // the message text of a message box
std::string className(HWND window);
void press(HWND dialog, int id); // posts the button click the user would make
void closeWindow(HWND window);   // Cancel for dialogs and boxes

struct SeenWindow {
    HWND window;
    std::string caption;
    std::string text; // message box text, empty for other dialogs
};

class UiDriver {
  public:
    using Action = std::function<void(HWND)>;

    explicit UiDriver(DWORD timeoutMs = 10000);
    ~UiDriver();
    UiDriver(const UiDriver&) = delete;
    UiDriver& operator=(const UiDriver&) = delete;

    // The next window to appear has this caption; the action runs on it.
    UiDriver& expect(const std::string& caption, Action action);
    // The next window is a message box with this caption and text; press the button.
    UiDriver& expectBox(const std::string& caption, const std::string& text, int button);

    // Windows with this caption may come and go at any time and are left alone (the progress
    // dialog, which takes input while files are copied).
    UiDriver& tolerate(const std::string& caption);

    bool allMet() const { return expected_.empty(); }
    const std::vector<SeenWindow>& seen() const { return seen_; }
    // Runs this thread's message loop until the predicate holds or the time is up.
    bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);

  private:
    struct Expectation {
        std::string caption;
        Action action;
    };

    static LRESULT CALLBACK cbtHook(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK onActivationTimer(HWND, UINT, UINT_PTR id, DWORD);
    static void CALLBACK onSweepTimer(HWND, UINT, UINT_PTR id, DWORD);
    void handle(HWND window);
    void sweep();

    HHOOK hook_ = nullptr;
    UINT_PTR sweepTimer_ = 0;
    DWORD timeoutMs_;
    DWORD lastProgress_;
    std::deque<Expectation> expected_;
    std::vector<HWND> pending_;
    std::set<HWND> known_;
    std::set<std::string> tolerated_;
    std::vector<SeenWindow> seen_;
};

// Death tests: the fatal report's box is pressed at once and its caption and text go to
// stderr as "BOX[caption]: text", so EXPECT_EXIT can match the message.
void dismissBoxesToStderr();

} // namespace ui
