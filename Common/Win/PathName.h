// Paths compared as the file system names them: in full, normalised, without regard to letter
// case; a path the system would read as another one (a "/", a second colon, a component that
// ends in a dot or a blank, "." or ".." parts) matches nothing.
#pragma once
#include <cstddef>

namespace PathName {

// The full path of path without a trailing backslash (a drive root keeps its own) into full, of
// capacity bytes; false unless path is a drive path that names it already, as it is written.
bool normalise(const char* path, char* full, size_t capacity);
// The first length characters of both are the same, letter case aside.
bool sameText(const char* a, const char* b, size_t length);
// Both are paths of one folder, with or without a trailing backslash.
bool sameFolder(const char* a, const char* b);
// The text ends in a backslash, as a folder path handed between modules does.
bool endsWithBackslash(const char* text);
// A letter that can name a drive: A to Z in either case, nothing else of the code page.
bool isDriveLetter(char c);

} // namespace PathName
