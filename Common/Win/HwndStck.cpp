/*
 * Keeps kCapacity owner windows in a heap array between create and destroy; push and pop work at
 * the top, which top reads.
 */
#include "Win/HwndStck.h"

#include "Core/FileIo.h"
#include "Core/MemTrack.h"

namespace {
HWND* g_slots = nullptr;
int g_count = 0;
} // namespace

namespace HwndStack {

void create()
{
    g_slots = static_cast<HWND*>(MT_ALLOC(kCapacity * sizeof(HWND)));
    for (int i = 0; i < kCapacity; ++i)
        g_slots[i] = nullptr;
    g_count = 0;
}

void destroy()
{
    MT_FREE(g_slots);
    g_slots = nullptr;
    g_count = 0;
}

void push(HWND window)
{
    if (g_count >= kCapacity)
        fatalError("(HWNDS (1)) HwndStack::push overflow");
    g_slots[g_count++] = window;
}

void pop()
{
    // Popping an empty stack changes nothing.
    if (g_count <= 0) {
        g_count = 0;
        return;
    }
    --g_count;
    g_slots[g_count] = nullptr;
}

HWND top()
{
    // Null when the stack is empty or was never created.
    return g_count > 0 && g_slots ? g_slots[g_count - 1] : nullptr;
}

int count()
{
    return g_count;
}

} // namespace HwndStack
