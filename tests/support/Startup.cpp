#include "Startup.h"

#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Program.h"

#include <windows.h>

void loadLikeTheLauncher()
{
    SetCurrentDirectoryA(ui::buildPath("").c_str());
    ASSERT_TRUE(loadStrings());
    RegGame::resetToDefaults();
}

void loadStringTableOnce()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    std::string build = ui::buildPath("");
    if (GetFileAttributesA((build + "install.iff").c_str()) != INVALID_FILE_ATTRIBUTES) {
        SetCurrentDirectoryA(build.c_str());
        loadStrings();
    }
}
