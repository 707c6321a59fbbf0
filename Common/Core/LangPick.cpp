/*
 * Chooses which of a file's string tables to read, and which tables to offer the player, from each
 * table's language id and code page. choose tries the kept language, then the user interface
 * language exactly, then its primary language among tables in the ANSI code page. offered keeps
 * those tables plus the one shown.
 */
#include "Core/LangPick.h"

namespace {

constexpr uint16_t kPrimaryMask = 0x3FF; // the low ten bits of a LANGID: its primary language

uint16_t primary(uint16_t id)
{
    return static_cast<uint16_t>(id & kPrimaryMask);
}

// The first table that names a language and passes the test, or -1.
template <class Test> int firstWhere(const TableLanguage* languages, int count, Test test)
{
    for (int index = 0; index < count; ++index)
        if (languages[index].id != 0 && test(languages[index]))
            return index;
    return -1;
}

} // namespace

namespace LangPick {

int choose(const TableLanguage* languages, int count, const LanguageWish& wish)
{
    // Tables naming no language are skipped, so a kept id of 0 never matches and falls through.
    int kept = firstWhere(languages, count, [&](const TableLanguage& l) { return l.id == wish.kept; });
    if (kept >= 0)
        return kept;
    if (wish.uiLanguage == 0)
        return 0;
    auto shown = [&](const TableLanguage& l) { return l.codePage == wish.ansiCodePage; };
    int exact = firstWhere(languages, count,
                           [&](const TableLanguage& l) { return shown(l) && l.id == wish.uiLanguage; });
    if (exact >= 0)
        return exact;
    int same = firstWhere(languages, count, [&](const TableLanguage& l) {
        // For uiLanguage 0x0807 and a table 0x0407 in the ANSI code page, both mask to 0x07, so
        // that table is chosen.
        return shown(l) && primary(l.id) == primary(wish.uiLanguage);
    });
    return same >= 0 ? same : 0;
}

int offered(const TableLanguage* languages, int count, int shown, uint16_t ansiCodePage, int* offered)
{
    int found = 0;
    for (int index = 0; index < count; ++index) {
        const TableLanguage& language = languages[index];
        // Each index is tested once, so the shown table appears once and in file order.
        if (language.id != 0 && (index == shown || language.codePage == ansiCodePage))
            offered[found++] = index;
    }
    return found;
}

} // namespace LangPick
