/*
 * Builds IFF language tables for tests from the strings loaded now, and replaces UiLang's language
 * and code page queries with fixed answers kept in file globals.
 */
#include "LangTable.h"

#include "Core/StrTable.h"
#include "IffBytes.h"
#include "Sandbox.h"
#include "Win/UiLang.h"

namespace {

using namespace iffbytes;

LANGID g_language = 0;
UINT g_codePage = 0;

LANGID WINAPI fakeLanguage()
{
    return g_language;
}

UINT WINAPI fakeCodePage()
{
    return g_codePage;
}

} // namespace

namespace sandbox {

void writeLanguageTable(const std::string& path, const std::vector<TestLanguage>& languages)
{
    std::string forms;
    for (const TestLanguage& language : languages) {
        std::vector<std::string> texts;
        // Each language starts from a full copy of the loaded strings indexed by id, so replacing
        // text 5 changes only entry 5. An id outside 0..stringCount()-1 makes at throw
        // std::out_of_range.
        for (int id = 0; id < stringCount(); ++id)
            texts.push_back(getText(id));
        for (const auto& text : language.replaced)
            texts.at(static_cast<size_t>(text.first)) = text.second;
        std::string table;
        for (const std::string& text : texts)
            table += text + '\0';
        std::string lcid =
            language.id
                ? chunk("LCID", bigEndian(static_cast<uint32_t>(language.id) << 16 | language.codePage))
                : std::string();
        forms += form("LANG", lcid + chunk("TEXT", table));
    }
    writeFile(path, form("DATA", forms));
}

// The answers go into file globals shared by every instance, so a second live instance overrides
// the first one's answers, and either destructor unhooks both seams.
FakeUiLanguage::FakeUiLanguage(LANGID language, UINT codePage)
{
    g_language = language;
    g_codePage = codePage;
    UiLang::setUiLanguageFunction(fakeLanguage);
    UiLang::setCodePageFunction(fakeCodePage);
}

FakeUiLanguage::~FakeUiLanguage()
{
    UiLang::setUiLanguageFunction(nullptr);
    UiLang::setCodePageFunction(nullptr);
}

} // namespace sandbox
