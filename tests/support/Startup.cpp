#include "Startup.h"

#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Program.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// The build folder, whose install.iff the tests read.
std::string stringsFolder()
{
    return ui::buildPath("");
}

// The layout tests run once per language of the disc: ASHKELD_TEST_LANGUAGE names it (LANGID in
// hexadecimal), and the table read is switched to it.
void speakTestLanguage()
{
    const char* language = getenv("ASHKELD_TEST_LANGUAGE");
    if (!language || !*language)
        return;
    uint16_t id = static_cast<uint16_t>(strtoul(language, nullptr, 16));
    ASSERT_TRUE(switchLanguage(id)) << "no table of language " << language;
}

} // namespace

void loadLikeTheLauncher()
{
    SetCurrentDirectoryA(stringsFolder().c_str());
    ASSERT_TRUE(loadStrings());
    speakTestLanguage();
    RegGame::resetToDefaults();
}

void loadStringTableOnce()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    std::string build = stringsFolder();
    if (GetFileAttributesA((build + "install.iff").c_str()) != INVALID_FILE_ATTRIBUTES) {
        SetCurrentDirectoryA(build.c_str());
        loadStrings();
        speakTestLanguage();
    }
}
