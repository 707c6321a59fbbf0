// String tables of several languages for tests, made from the build's table, and the player's
// user interface language and ANSI code page as a test says.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sandbox {

// One FORM "LANG": the texts of the table loaded now with some replaced, under a chunk "LCID"
// (none when id is 0).
struct TestLanguage {
    uint16_t id;
    uint16_t codePage;
    std::vector<std::pair<int, std::string>> replaced;
};

// Writes install.iff with one FORM "LANG" per language, in this order.
void writeLanguageTable(const std::string& path, const std::vector<TestLanguage>& languages);

// For as long as it lives, GetUserDefaultUILanguage and GetACP answer these through UiLang's seams.
class FakeUiLanguage {
  public:
    FakeUiLanguage(LANGID language, UINT codePage);
    ~FakeUiLanguage();
    FakeUiLanguage(const FakeUiLanguage&) = delete;
    FakeUiLanguage& operator=(const FakeUiLanguage&) = delete;
};

} // namespace sandbox
