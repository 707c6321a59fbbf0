// The search for install.iff at start-up, and the string table read from it.
#pragma once
#include "Core/StrTable.h"
#include "Engine/RegGame.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kStringsPathSize = 10000;

// Finds install.iff (current directory, recorded install directory, root of the current
// drive, then the disc, asking through askForDisc after every fruitless scan of the drives) and
// reads it, in the language the game was installed in where the file has it, else in the
// player's (languageWish). False when it was not found (the player gave up, or there is no
// prompt); a malformed file is fatal.
bool loadStrings(RegGame::DiscPrompt askForDisc = nullptr);

// The elevated copy's search: beside its own program file, then on the disc through the disc
// search (RegGame::setDiscOnly decides which roots count); never the current folder, the recorded
// install directory or the current drive's root, which a player may have filled. It speaks the
// language its parent told (told, 0 for none) where the file has it, else as loadStrings does.
bool loadStringsBesideProgram(RegGame::DiscPrompt askForDisc, uint16_t told = 0);

// What the choice of the table's language starts from: the language told, else the one the game
// in folder was installed in (any folder: the recorded game's), and the player's user interface
// language with the ANSI code page.
LanguageWish languageWish(uint16_t told = 0, const char* folder = nullptr);

// The search of loadStrings alone: the path of the first install.iff found, into a buffer of
// kStringsPathSize bytes. False when none of the places holds one.
bool findStringsFile(char* path);
// install.iff beside this program's own file, into a buffer of kStringsPathSize bytes; false when
// it is not there.
bool findStringsBesideProgram(char* path);
