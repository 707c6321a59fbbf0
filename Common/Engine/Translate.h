// The search for install.iff at start-up, and the string table read from it.
#pragma once
#include "Core/StrTable.h"
#include "Engine/RegGame.h"

#include <cstddef>

constexpr size_t kStringsPathSize = 10000;

// Finds install.iff (current directory, recorded install directory, root of the current
// drive, then the disc, asking through askForDisc after every fruitless scan of the drives) and
// reads it. False when it was not found (the player gave up, or there is no prompt); a
// malformed file is fatal.
bool loadStrings(RegGame::DiscPrompt askForDisc = nullptr);

// The elevated copy's search: beside its own program file, then on the disc through the disc
// search (RegGame::setDiscOnly decides which roots count); never the current folder, the recorded
// install directory or the current drive's root, which a player may have filled.
bool loadStringsBesideProgram(RegGame::DiscPrompt askForDisc);

// The search of loadStrings alone: the path of the first install.iff found, into a buffer of
// kStringsPathSize bytes. False when none of the places holds one.
bool findStringsFile(char* path);
// install.iff beside this program's own file, into a buffer of kStringsPathSize bytes; false when
// it is not there.
bool findStringsBesideProgram(char* path);
