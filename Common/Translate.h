// The string table: every text the user sees, by number, read from install.iff.
#pragma once
#include <cstddef>

class Iff;

constexpr char kStringsFileName[] = "install.iff";
constexpr const char* kMissingString = "INSTALLER BUG STRING";
constexpr size_t kStringsPathSize = 10000;

// Finds install.iff (current directory, recorded install directory, root of the current
// drive, then the disc through the insert-disc prompt) and reads it. False when the player
// cancelled the prompt; a malformed file is fatal.
bool loadStrings();
// String id, or kMissingString for a number outside the table; never null.
const char* getText(int id);
void freeStrings();
int stringCount();

// The search of loadStrings alone: the path of the first install.iff found, into a buffer of
// kStringsPathSize bytes. False when none of the places holds one.
bool findStringsFile(char* path);

// Builds the table from a found file, or from a reader that stands where a fresh reader stands:
// FORM "DATA", FORM "LANG", chunk "TEXT". The reader is closed afterwards.
void readStringsFile(const char* path);
void readStrings(Iff& reader);
