// What an unattended removal (/quiet) says, with no window at all: one line in the debugger
// output per item left, with its reason, and one for the outcome; each returns the exit code.
#pragma once
#include "Engine/InstLog.h"
#include "Engine/Removal.h"

namespace Quiet {

int guardRefused();
int stringsNotFound();
int badLog(InstallLog::Status status, const char* folder);
int outcome(const Removal& removal, const char* folder);

} // namespace Quiet
