/*
 * Shows message boxes on the thread that owns the launcher's windows, and centres windows on the
 * screen. messageBox packs its arguments and the answer into a Box and hands showBox to
 * UiThread::call, which runs it there while work runs beside that thread, or at once otherwise.
 * messageTextArgs first formats into one static buffer shared by every call.
 */
#include "Win/MsgBox.h"

#include "Core/FileIo.h"
#include "Win/HwndStck.h"
#include "Win/UiThread.h"

#include <cstdarg>
#include <cstdio>

namespace {

char g_messageText[kMessageTextSize];

struct Box {
    const char* text;
    const char* caption;
    UINT style;
    int answer;
};

void showBox(void* context)
{
    Box& box = *static_cast<Box*>(context);
    // The owner is whatever window is on top of HwndStack at the moment the box opens.
    box.answer = MessageBoxA(HwndStack::top(), box.text, box.caption, box.style);
}

} // namespace

// Shown by the launcher's thread, owned as always, even when asked for by a copy running beside it.
int messageBox(const char* text, const char* caption, UINT style)
{
    Box box{text, caption, style, 0};
    UiThread::call(showBox, &box);
    return box.answer;
}

int messageTextArgs(const char* caption, UINT style, const char* format, ...)
{
    if (!format) {
        snprintf(g_messageText, sizeof g_messageText, "(null) - messageTextArgs");
    } else {
        va_list args;
        va_start(args, format);
        vsnprintf(g_messageText, sizeof g_messageText, format, args); // cut at 4095 characters
        va_end(args);
    }
    return messageBox(g_messageText, caption, style);
}

void centerWindow(HWND window)
{
    RECT rect;
    if (!GetWindowRect(window, &rect))
        fatalError("!GetClientRect");
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // A 400 pixel wide window on a 1920 pixel screen goes to x = (1920 - 400) / 2 = 760.
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    if (!SetWindowPos(window, nullptr, x, y, width, height, 0))
        fatalError("!SetWindowPos");
}
