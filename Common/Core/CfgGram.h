// The install list grammar over a text in memory: fields, entries, comments, and the checks that
// keep every entry below its source root and its target folder. Pure text work with no platform
// calls, so it also builds natively (fuzzing).
#pragma once
#include <cstddef>

namespace CfgGrammar {

constexpr int kMaxPathLength = 127; // longest source and longest completed destination

struct Field {
    char* text = nullptr; // cut out of the buffer in place (its end character became a NUL)
    char* next = nullptr; // the character after the one that ended the field
    char ended = 0;       // the character that ended the field
};

struct ListEntry {
    const char* src;               // the source field
    char dest[kMaxPathLength + 1]; // the completed destination
    int line;                      // 1-based line of the source field
};

using EntrySink = void (*)(void* context, const ListEntry& entry);

// One field from position; false when the end of the text comes first.
bool readField(char* position, const char* end, Field& field);
// The source and destination fields of one entry; dest.next is where the scan goes on.
bool getnextsrcdestfile(char* position, const char* end, Field& src, Field& dest);
// A relative path that stays below its root: no drive, no leading separator, no empty, "." or
// ".." component (nor one of dots and spaces only, which Windows reads the same way).
bool staysBelowRoot(const char* path);

// Parses a list text of length bytes in a buffer with room for length + 1 (the reader places a
// space after the content) and hands every entry to sink in file order. A malformed list is
// fatal; path names the list file in the messages.
void parse(char* text, size_t length, const char* path, EntrySink sink, void* context);

} // namespace CfgGrammar
