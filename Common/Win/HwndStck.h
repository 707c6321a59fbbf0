// The stack of owner windows: its top owns every message box and modal dialog.
#pragma once
#include <windows.h>

namespace HwndStack {

constexpr int kCapacity = 5;

void create();
void destroy();
void push(HWND window);
void pop();
HWND top();
int count();

} // namespace HwndStack
