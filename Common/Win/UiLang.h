// The player's user interface language and the system's ANSI code page, which choose the
// language of the string table.
#pragma once
#include <windows.h>

namespace UiLang {

LANGID userInterfaceLanguage();
UINT ansiCodePage();

// Test seams over the two queries; null restores GetUserDefaultUILanguage and GetACP.
using UiLanguageFunction = LANGID(WINAPI*)();
using CodePageFunction = UINT(WINAPI*)();
void setUiLanguageFunction(UiLanguageFunction function);
void setCodePageFunction(CodePageFunction function);

} // namespace UiLang
