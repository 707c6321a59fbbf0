/*
 * Runs long work on a second thread while the starting thread keeps answering messages, and routes
 * calls back to that thread. runBeside creates a hidden message-only window, starts the work and
 * pumps messages through waitFor until the thread ends. call sends kCallMessage to that window,
 * carrying the function in wParam and its context in lParam, so it runs in the window procedure on
 * the starting thread while the sender blocks. g_callWindow is saved and restored, so nested
 * runBeside calls unwind in order.
 */
#include "Win/UiThread.h"

#include "Core/FileIo.h"
#include "Win/Handles.h"

#include <windows.h>

namespace {

constexpr UINT kCallMessage = WM_APP + 1;
constexpr const char* kWindowClass = "AshkeldUiCall";

HWND g_callWindow = nullptr; // the launcher's thread's window for calls, while work runs beside it

LRESULT CALLBACK callWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kCallMessage)
        return DefWindowProcA(window, message, wParam, lParam);
    // Runs on the window's thread, inside the SendMessageA of the calling thread.
    reinterpret_cast<UiThread::Function>(wParam)(reinterpret_cast<void*>(lParam));
    return 0;
}

HWND createCallWindow()
{
    // The class is registered once per process; a failed registration stays failed, and every
    // later runBeside ends the program.
    static const ATOM registered = [] {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = callWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassA(&windowClass);
    }();
    HWND window = registered ? CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                               GetModuleHandleA(nullptr), nullptr)
                             : nullptr;
    if (!window)
        fatalError("(MISC (5)) UiThread::runBeside !create window (%lu)", GetLastError());
    return window;
}

struct Work {
    UiThread::Function function;
    void* context;
};

DWORD WINAPI workThread(void* parameter)
{
    // The Work lives on runBeside's stack, which outlives this thread because runBeside returns
    // only once the thread has ended.
    Work& work = *static_cast<Work*>(parameter);
    work.function(work.context);
    return 0;
}

// Dispatches what waits in this thread's queue; false once a quit request was met.
bool dispatchWaiting(int& quitCode)
{
    MSG msg;
    // Every waiting message is taken: MsgWaitForMultipleObjects wakes only for new input, so any
    // message left behind would not wake it again.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quitCode = static_cast<int>(msg.wParam);
            return false;
        }
        // IsDialogMessageA handles keys such as Tab and Enter for the dialog holding the target
        // window.
        HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        if (root && IsDialogMessageA(root, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

} // namespace

namespace UiThread {

void runBeside(Function work, void* context)
{
    HWND previous = g_callWindow;
    g_callWindow = createCallWindow();
    Work job{work, context};
    KernelHandle thread(CreateThread(nullptr, 0, workThread, &job, 0, nullptr));
    if (!thread.valid())
        fatalError("(MISC (6)) UiThread::runBeside !create thread (%lu)", GetLastError());
    waitFor(thread.get());
    // Destroyed here because a window can only be destroyed by the thread that created it.
    DestroyWindow(g_callWindow);
    g_callWindow = previous;
}

void waitFor(void* object)
{
    bool quit = false;
    int quitCode = 0;
    HANDLE handle = object;
    while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        if (!dispatchWaiting(quitCode))
            quit = true;
    // The quit request taken out of the queue is posted again, so the outer message loop still
    // ends.
    if (quit)
        PostQuitMessage(quitCode);
}

void call(Function function, void* context)
{
    // Messages sent from another thread are delivered while waitFor pumps; on the window's own
    // thread, or with no work beside it, the function runs directly.
    if (g_callWindow && GetWindowThreadProcessId(g_callWindow, nullptr) != GetCurrentThreadId())
        SendMessageA(g_callWindow, kCallMessage, reinterpret_cast<WPARAM>(function),
                     reinterpret_cast<LPARAM>(context));
    else
        function(context);
}

} // namespace UiThread
