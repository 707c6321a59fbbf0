// Start-up and shut-down of the launcher.
#pragma once
#include "Action.h"
#include "Win/Handles.h"

#include <windows.h>

// The whole run: returns the process exit code (0; 2 for a command line that names an action
// wrongly), or ends the process with 1 after the uninstall hand-off. A command line that names an
// action makes this run the elevated copy that does only that action.
int launcherMain(HINSTANCE instance, const char* commandLine);

// A command line that starts with an ASCII letter makes it the drive letter of the recorded
// source root for this run; the rest of the command line is ignored.
void applyCommandLineDrive(const char* commandLine);

// The suite guard. A launcher takes its own mutex into guard, which holds it until the run lets
// it go; a copy started for an action by a launcher that is alive and the same program file leaves
// that launcher's mutex to it, takes none and only makes sure no other program of the suite runs.
// False when the launcher must not run.
bool takeLauncherGuard(const Action::Request* request, HeldMutex& guard);

// Does the action this elevated copy was started for; the source drive is applied already. An
// install reads the disc only from a root it trusts (RegGame::setDiscOnly), and its renderer
// choice probes the disc files it copied, never the libraries of the install directory: the notes
// of those files (DiscGl) live as long as the action.
void doAction(const Action::Request& request);

// Starts the uninstaller from the install directory, without arguments, not waited for: directly
// when this launcher has administrator rights, else through the shell, which asks for the rights
// the uninstaller requires. A failure is said in a message.
void startUninstaller(const char* path);
