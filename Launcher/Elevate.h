// Administrator rights per action. The launcher runs with the player's rights; what writes to
// the machine runs in a copy of the launcher that Windows starts with administrator rights, and
// the uninstaller asks for them itself.
#pragma once
#include <windows.h>

#include <shellapi.h>

namespace Elevation {

// True when this process has administrator rights: an elevated token, or a system that knows no
// elevation (Windows XP). Read once; a test setter or variable can only make it false.
bool tokenElevated();
// Test seam: 1 or 0 is the answer from now on, -1 asks the token again.
void forceTokenElevated(int answer);
// A set ASHKELD_TEST_NOT_ELEVATED makes the token count as not elevated, for whole-program tests.
void applyTestVariable();

enum class Outcome { ended, declined, failed };

// Tells the player that the rights an action needs were not given, and so nothing changed.
void sayDeclined();

// Starts this program again with administrator rights and the arguments, in the system folder,
// and waits for it while the owner window is disabled and messages are handled. `declined` when the player
// refused the rights; a start that fails for another reason is reported in a message.
Outcome runElevatedCopy(HWND owner, const char* arguments);

// Starts a program through the shell, so that Windows asks for the rights its manifest requires:
// no arguments, the folder as its current directory, not waited for. False when it did not start;
// GetLastError tells why (ERROR_CANCELLED: the rights were refused).
bool startThroughShell(const char* path, const char* directory);

// True when the process is alive and runs the same program file as this process.
bool runsThisProgram(DWORD processId);

// Test seam over the shell's start; null restores ShellExecuteExA.
using ShellExecuteFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOA*);
void setShellExecuteFunction(ShellExecuteFunction function);

} // namespace Elevation
