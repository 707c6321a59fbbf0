// The string table: every text the user sees, by number, read from install.iff. The numbers
// have names, Str::NAME, in StrNames.h, which the build writes from data/install-strings.txt.
#pragma once

#include "Core/LangPick.h"
#include "StrNames.h"

class Iff;

constexpr char kStringsFileName[] = "install.iff";
constexpr const char* kMissingString = "INSTALLER BUG STRING";
// The tables of one file offered for a choice; FORMs "LANG" past these are never read.
constexpr int kMaxLanguages = 32;

// String id (a name of StrNames.h), or kMissingString for a number outside the table; never null.
const char* getText(int id);
void freeStrings();
int stringCount();

// Builds the table from a found file, or from a reader that stands where a fresh reader stands:
// FORM "DATA" holding one FORM "LANG" per language, each with chunk "TEXT" and, where it names its
// language, before it a chunk "LCID" of four bytes: the LANGID and the ANSI code page, two bytes
// each, big-endian. The wish picks the language (LangPick::choose); by default, and in a file
// whose forms name no language, the first FORM "LANG" is read. The reader is closed afterwards.
void readStringsFile(const char* path, const LanguageWish& wish = LanguageWish());
void readStrings(Iff& reader, const LanguageWish& wish = LanguageWish());

// Reads the table of language id from the file the strings came from, in place of the one read.
// False, and the table as it was, when the file has no such table or is no longer there (or the
// table was read from memory).
bool switchLanguage(uint16_t id);

// The language of the table read: its LANGID, 0 when its form names none (or nothing is read).
uint16_t loadedLanguage();
// Its index among the file's tables; -1 before any is read.
int loadedTable();
// The file's tables in the order it holds them, as read with the strings (none before).
int languageCount();
const TableLanguage& tableLanguage(int index);
