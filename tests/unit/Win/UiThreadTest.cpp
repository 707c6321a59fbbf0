// Work beside the launcher's thread: calls made from it run on the launcher's thread, which keeps
// answering messages meanwhile, and a quit request met meanwhile is not lost.
#include "Win/UiThread.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

struct Seen {
    HWND window = nullptr;
    DWORD workThread = 0;
    DWORD callThread = 0;
    bool answered = false;
};

void recordCallThread(void* context)
{
    static_cast<Seen*>(context)->callThread = GetCurrentThreadId();
}

void work(void* context)
{
    Seen& seen = *static_cast<Seen*>(context);
    seen.workThread = GetCurrentThreadId();
    DWORD_PTR result;
    seen.answered = SendMessageTimeoutA(seen.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
    UiThread::call(recordCallThread, &seen);
}

TEST(UiThreadTest, CallsFromTheWorkRunOnTheLauncherThreadWhichKeepsAnswering)
{
    Seen seen;
    seen.window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    UiThread::runBeside(work, &seen);
    EXPECT_NE(seen.workThread, GetCurrentThreadId());
    EXPECT_EQ(seen.callThread, GetCurrentThreadId());
    EXPECT_TRUE(seen.answered); // the launcher's thread ran its message loop
    UiThread::call(recordCallThread, &seen);
    EXPECT_EQ(seen.callThread, GetCurrentThreadId()); // with no work beside it, at once
    DestroyWindow(seen.window);
}

void askToQuit(void* context)
{
    PostThreadMessageA(*static_cast<DWORD*>(context), WM_QUIT, 7, 0);
    Sleep(100); // the loop meets the request while the work still runs
}

TEST(UiThreadTest, QuitRequestMetDuringTheWorkIsPostedAgain)
{
    DWORD launcherThread = GetCurrentThreadId();
    UiThread::runBeside(askToQuit, &launcherThread);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

} // namespace
