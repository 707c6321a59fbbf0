#include "Startup.h"

#include "AppInst.h"
#include "HwndStck.h"
#include "MemTrack.h"
#include "Program.h"
#include "RegGame.h"
#include "Translate.h"

#include <windows.h>

void startLikeTheLauncher()
{
    MemTrack::enable();
    setAppInstance(GetModuleHandleA(nullptr));
    HwndStack::create();
    HwndStack::push(nullptr);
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

void shutDownLikeTheLauncher()
{
    RegGame::keepChangesInMemory(false);
    RegGame::releaseRecord();
    freeStrings();
    HwndStack::destroy();
}
