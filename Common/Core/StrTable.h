// The string table: every text the user sees, by number, read from install.iff.
#pragma once

class Iff;

constexpr char kStringsFileName[] = "install.iff";
constexpr const char* kMissingString = "INSTALLER BUG STRING";

// String id, or kMissingString for a number outside the table; never null.
const char* getText(int id);
void freeStrings();
int stringCount();

// Builds the table from a found file, or from a reader that stands where a fresh reader stands:
// FORM "DATA", FORM "LANG", chunk "TEXT". The reader is closed afterwards.
void readStringsFile(const char* path);
void readStrings(Iff& reader);
