// Start-up and shut-down of the launcher.
#pragma once
#include <windows.h>

// The whole run: returns the process exit code (0), or ends the process with 1 after the
// uninstall hand-off.
int launcherMain(HINSTANCE instance, const char* commandLine);

// A command line that starts with an ASCII letter makes it the drive letter of the recorded
// source root for this run; the rest of the command line is ignored.
void applyCommandLineDrive(const char* commandLine);
