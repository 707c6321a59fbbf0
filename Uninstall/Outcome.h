// How a removal by the uninstaller ended: its exit codes, and the words for why an item was left.
#pragma once
#include "Engine/Removal.h"

namespace Uninstall {

enum ExitCode { kRemoved = 0, kCancelled = 1, kItemsLeft = 2, kFailed = 3 };

// The report's words (from the string table) for why an item was left.
const char* reasonText(Removal::Reason reason);

} // namespace Uninstall
