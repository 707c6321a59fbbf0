/*
 * Drives the dialogs a test opens on its own thread, against a queue of expected captions and
 * actions. A CBT hook queues each window being activated, and a one-shot timer handles the queue
 * after the activation. A 100 ms sweep timer catches dialogs never activated and enforces the
 * timeout. All of this runs only while the thread pumps messages, in a modal loop or pumpUntil.
 * The hook and timers reach the driver through one global pointer, so one UiDriver at a time.
 * dismissBoxesToStderr is a separate mode that reports and closes every box.
 */
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace ui {

namespace {

UiDriver* g_driver = nullptr;
constexpr UINT kSweepMs = 100;
constexpr int kMessageBoxTextId = 0xFFFF;

bool isTopLevel(HWND window)
{
    return !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD);
}

BOOL CALLBACK collectWindow(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::vector<HWND> threadWindows()
{
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), collectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

} // namespace

std::string windowText(HWND window)
{
    char text[4096] = "";
    // Window texts longer than the 4096-byte buffers come back cut.
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string itemText(HWND dialog, int id)
{
    char text[4096] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

std::string boxText(HWND box)
{
    return itemText(box, kMessageBoxTextId);
}

std::string className(HWND window)
{
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Posts rather than sends, so this returns at once and the dialog acts when its message loop runs.
void press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void closeWindow(HWND window)
{
    // Cancel is pressed when the window has a Cancel control or has no OK control; only a window
    // with OK but no Cancel gets OK.
    if (GetDlgItem(window, IDCANCEL) || !GetDlgItem(window, IDOK))
        press(window, IDCANCEL);
    else
        press(window, IDOK);
}

UiDriver::UiDriver(DWORD timeoutMs) : timeoutMs_(timeoutMs), lastProgress_(GetTickCount())
{
    g_driver = this;
    // The hook and the timer belong to this thread only.
    hook_ = SetWindowsHookExA(WH_CBT, cbtHook, nullptr, GetCurrentThreadId());
    sweepTimer_ = SetTimer(nullptr, 0, kSweepMs, onSweepTimer);
}

UiDriver::~UiDriver()
{
    KillTimer(nullptr, sweepTimer_);
    UnhookWindowsHookEx(hook_);
    g_driver = nullptr;
    for (const Expectation& e : expected_)
        ADD_FAILURE() << "expected window never appeared: \"" << e.caption << "\"";
}

UiDriver& UiDriver::expect(const std::string& caption, Action action)
{
    expected_.push_back({caption, std::move(action)});
    // Restarts the timeout, so it counts from the latest expectation or match.
    lastProgress_ = GetTickCount();
    return *this;
}

UiDriver& UiDriver::tolerate(const std::string& caption)
{
    tolerated_.insert(caption);
    return *this;
}

UiDriver& UiDriver::expectBox(const std::string& caption, const std::string& text, int button)
{
    return expect(caption, [text, button](HWND box) {
        EXPECT_EQ(boxText(box), text);
        press(box, button);
    });
}

bool UiDriver::pumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    // done is checked before each round, so a condition already true returns at once without
    // pumping.
    while (!done()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
    return true;
}

LRESULT CALLBACK UiDriver::cbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    // HCBT_ACTIVATE arrives before the window is active, so it is only queued here and handled
    // from a 1 ms timer after the activation. Each activation sets its own timer; the first to
    // fire takes the whole queue.
    if (code == HCBT_ACTIVATE && wParam && g_driver) {
        g_driver->pending_.push_back(reinterpret_cast<HWND>(wParam));
        SetTimer(nullptr, 0, 1, onActivationTimer);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK UiDriver::onActivationTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (!g_driver)
        return;
    std::vector<HWND> windows;
    windows.swap(g_driver->pending_);
    // A window may be gone by the time the timer fires, hence the IsWindow check.
    for (HWND window : windows)
        if (IsWindow(window) && isTopLevel(window))
            g_driver->handle(window);
}

void CALLBACK UiDriver::onSweepTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_driver)
        g_driver->sweep();
}

void UiDriver::handle(HWND window)
{
    // A window behind a modal box, or one not shown yet, is met again when it is activated later.
    if (!IsWindowVisible(window) || !IsWindowEnabled(window))
        return;
    std::string caption = windowText(window);
    bool isBox = GetDlgItem(window, kMessageBoxTextId) != nullptr;
    std::string text = isBox ? boxText(window) : std::string();
    // An expected caption matches any window, even an already known one or one of another class.
    if (!expected_.empty() && expected_.front().caption == caption) {
        Expectation next = std::move(expected_.front());
        expected_.pop_front();
        known_.insert(window);
        seen_.push_back({window, caption, text});
        lastProgress_ = GetTickCount();
        next.action(window);
        return;
    }
    // Windows already handled, windows other than dialogs and tolerated captions pass without
    // failing.
    if (known_.count(window) || className(window) != "#32770" || tolerated_.count(caption))
        return; // only boxes and dialogs are driven
    known_.insert(window);
    seen_.push_back({window, caption, text});
    ADD_FAILURE() << "unexpected window \"" << caption << "\"" << (isBox ? ": " + text : "")
                  << (expected_.empty() ? "" : " while waiting for \"" + expected_.front().caption + "\"");
    closeWindow(window);
}

void UiDriver::sweep()
{
    for (HWND window : threadWindows()) {
        if (known_.count(window) || !IsWindowVisible(window) || !IsWindowEnabled(window) ||
            className(window) != "#32770")
            continue;
        handle(window);
    }
    // Nothing times out while the queue is empty.
    if (expected_.empty() || GetTickCount() - lastProgress_ < timeoutMs_)
        return;
    ADD_FAILURE() << "timed out waiting for window \"" << expected_.front().caption << "\"";
    // The queue is cleared so the timeout is reported once. Every visible dialog is closed so a
    // modal loop blocking the test can return.
    expected_.clear();
    for (HWND window : threadWindows())
        if (IsWindowVisible(window) && className(window) == "#32770")
            closeWindow(window);
}

namespace {

// Holds each window already reported, so it is printed and closed only once.
std::set<HWND> g_dismissed;

void CALLBACK reportAndDismiss(HWND, UINT, UINT_PTR, DWORD)
{
    for (HWND window : threadWindows()) {
        if (g_dismissed.count(window) || !IsWindowVisible(window) || className(window) != "#32770")
            continue;
        g_dismissed.insert(window);
        fprintf(stderr, "BOX[%s]: %s\n", windowText(window).c_str(), boxText(window).c_str());
        fflush(stderr);
        closeWindow(window);
    }
}

} // namespace

void dismissBoxesToStderr()
{
    // The timer is never killed, so boxes are reported for the rest of the thread's life whenever
    // it pumps messages.
    SetTimer(nullptr, 0, 20, reportAndDismiss);
}

} // namespace ui
