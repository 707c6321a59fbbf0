// A list of texts in one block, the form of a REG_MULTI_SZ value: each text ends with its zero,
// and an empty text ends the list ("" alone is the empty list). Blocks are tracked (MemTrack).
#pragma once
#include <cstddef>

namespace TextList {

// A tracked block holding the empty list.
char* empty();
// The bytes of the list, its closing zero included.
size_t size(const char* list);
// The text after this one; the empty text at the end of the list ends a walk.
inline const char* next(const char* text)
{
    while (*text)
        ++text;
    return text + 1;
}
// Whether the list holds a text that same(text, wanted) accepts.
using Same = bool (*)(const char* text, const char* wanted);
bool contains(const char* list, const char* wanted, Same same);
// A new tracked list: first, then every text of second (null: none) that it does not hold by
// same; an empty text is never added.
char* merged(const char* first, const char* second, Same same);
// A new tracked list: list with text added at its end.
char* appended(const char* list, const char* text);

} // namespace TextList
