#include "Startup.h"

#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Program.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// The folder whose install.iff the tests read: the build folder, or lang\LANGID\ below it, which
// holds one translation alone, when ASHKELD_TEST_LANGUAGE names it (the layout tests run once
// per language of the disc).
std::string stringsFolder()
{
    const char* language = getenv("ASHKELD_TEST_LANGUAGE");
    if (!language || !*language)
        return ui::buildPath("");
    return ui::buildPath("lang\\" + std::string(language) + "\\");
}

} // namespace

void loadLikeTheLauncher()
{
    SetCurrentDirectoryA(stringsFolder().c_str());
    ASSERT_TRUE(loadStrings());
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
    }
}
