// The string table: every text the user sees, by number, read from install.iff. The numbers
// have names, Str::NAME, in StrNames.h, which the build writes from data/install-strings.txt.
#pragma once

#include "StrNames.h"

class Iff;

constexpr char kStringsFileName[] = "install.iff";
constexpr const char* kMissingString = "INSTALLER BUG STRING";

// String id (a name of StrNames.h), or kMissingString for a number outside the table; never null.
const char* getText(int id);
void freeStrings();
int stringCount();

// Builds the table from a found file, or from a reader that stands where a fresh reader stands:
// FORM "DATA", FORM "LANG", chunk "TEXT". The reader is closed afterwards.
void readStringsFile(const char* path);
void readStrings(Iff& reader);
