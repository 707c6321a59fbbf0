/*
 * Builds and queries text lists held in one tracked block, where each text ends with its zero and
 * an empty text closes the list. size walks with next to the closing zero, contains tests each
 * text with a caller's comparison, and appended and merged return new blocks without touching
 * their inputs.
 */
#include "Core/TextList.h"

#include "Core/MemTrack.h"

#include <cstring>

namespace TextList {

char* empty()
{
    return MT_TEXT(1);
}

size_t size(const char* list)
{
    const char* text = list;
    while (*text)
        text = next(text);
    // text stops on the closing zero, so "a\0b\0\0" gives 4 + 1 = 5.
    return static_cast<size_t>(text - list) + 1;
}

bool contains(const char* list, const char* wanted, Same same)
{
    for (const char* text = list; *text; text = next(text))
        if (same(text, wanted))
            return true;
    return false;
}

char* appended(const char* list, const char* text)
{
    // Example: for "a\0\0", kept is 2 and "bc" adds 3, so the block is 6 bytes with a fresh
    // closing zero.
    size_t kept = size(list) - 1;
    size_t added = strlen(text) + 1;
    auto* grown = static_cast<char*>(MT_ALLOC(kept + added + 1));
    memcpy(grown, list, kept);
    memcpy(grown + kept, text, added);
    grown[kept + added] = '\0';
    return grown;
}

char* merged(const char* first, const char* second, Same same)
{
    char* list = static_cast<char*>(MT_ALLOC(size(first)));
    memcpy(list, first, size(first));
    for (const char* text = second ? second : ""; *text; text = next(text)) {
        // Texts repeated within second are skipped too, because list already holds their first
        // copy.
        if (contains(list, text, same))
            continue;
        char* grown = appended(list, text);
        // Each added text makes a new block, and the old one is freed here.
        MT_FREE(list);
        list = grown;
    }
    return list;
}

} // namespace TextList
