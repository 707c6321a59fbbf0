/*
 * Reports the interface language and ANSI code page through replaceable queries, and names a
 * language in its own tongue.
 */
#include "Win/UiLang.h"

#include <cstdio>

namespace {

UiLang::UiLanguageFunction g_uiLanguage = GetUserDefaultUILanguage;
UiLang::CodePageFunction g_codePage = GetACP;

} // namespace

namespace UiLang {

LANGID userInterfaceLanguage()
{
    return g_uiLanguage();
}

UINT ansiCodePage()
{
    return g_codePage();
}

void nativeName(LANGID id, char* name, int capacity)
{
    LCID locale = MAKELCID(id, SORT_DEFAULT);
    // A result above 1 means more than the bare terminator; only the first character is
    // upper-cased.
    if (GetLocaleInfoA(locale, LOCALE_SNATIVELANGNAME | LOCALE_USE_CP_ACP, name, capacity) > 1) {
        CharUpperBuffA(name, 1);
        return;
    }
    // An unknown id 0x1234 is written as "1234".
    snprintf(name, static_cast<size_t>(capacity), "%04X", static_cast<unsigned>(id));
}

void setUiLanguageFunction(UiLanguageFunction function)
{
    g_uiLanguage = function ? function : GetUserDefaultUILanguage;
}

void setCodePageFunction(CodePageFunction function)
{
    g_codePage = function ? function : GetACP;
}

} // namespace UiLang
