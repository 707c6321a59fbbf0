// The player's user interface language and the system's ANSI code page, which choose the
// language of the string table.
#pragma once
#include <windows.h>

namespace UiLang {

LANGID userInterfaceLanguage();
UINT ansiCodePage();

// The language's name in that language, as its speakers read it ("Deutsch", "Italiano"), in the
// ANSI code page and starting with a capital; its id in four hexadecimal digits where Windows
// does not know it. Writes at most capacity bytes with the terminator (at least 5).
void nativeName(LANGID id, char* name, int capacity);

// Test seams over the two queries; null restores GetUserDefaultUILanguage and GetACP.
using UiLanguageFunction = LANGID(WINAPI*)();
using CodePageFunction = UINT(WINAPI*)();
void setUiLanguageFunction(UiLanguageFunction function);
void setCodePageFunction(CodePageFunction function);

} // namespace UiLang
