// The search for install.iff at start-up, and the string table read from it.
#pragma once
#include "RegGame.h"
#include "StrTable.h"

#include <cstddef>

constexpr size_t kStringsPathSize = 10000;

// Finds install.iff (current directory, recorded install directory, root of the current
// drive, then the disc, asking through askForDisc after every fruitless scan of the drives) and
// reads it. False when it was not found (the player gave up, or there is no prompt); a
// malformed file is fatal.
bool loadStrings(RegGame::DiscPrompt askForDisc = nullptr);

// The search of loadStrings alone: the path of the first install.iff found, into a buffer of
// kStringsPathSize bytes. False when none of the places holds one.
bool findStringsFile(char* path);
