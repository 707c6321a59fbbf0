// The languages a string table offers and the choice of the one to show.
#pragma once
#include <cstdint>

struct TableLanguage {
    uint16_t id = 0;       // the Windows language id (LANGID); 0 when the form names none
    uint16_t codePage = 0; // the ANSI code page its texts are written in
};

// What the choice starts from: a language the run is bound to (the one the game was installed in,
// or the one the elevated copy's parent speaks; 0 for none), and the player's user interface
// language with the system's ANSI code page. All zero: the first table.
struct LanguageWish {
    uint16_t kept = 0;
    uint16_t uiLanguage = 0;
    uint16_t ansiCodePage = 0;
};

namespace LangPick {

// The index of the table to read among count (at least one): the kept language where a table has
// it; else the user interface language, exactly first, then the same primary language, among the
// tables written in the ANSI code page (the texts are shown as 8-bit text); else the first.
int choose(const TableLanguage* languages, int count, const LanguageWish& wish);

// The tables the player may pick among, in the file's order: those that name a language and are
// written in the ANSI code page, and the one shown now (shown, an index) whatever its code page
// when it names its language.
// Writes their indices into offered (room for count) and returns how many there are.
int offered(const TableLanguage* languages, int count, int shown, uint16_t ansiCodePage, int* offered);

} // namespace LangPick
