#include "Win/UiLang.h"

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

void setUiLanguageFunction(UiLanguageFunction function)
{
    g_uiLanguage = function ? function : GetUserDefaultUILanguage;
}

void setCodePageFunction(CodePageFunction function)
{
    g_codePage = function ? function : GetACP;
}

} // namespace UiLang
