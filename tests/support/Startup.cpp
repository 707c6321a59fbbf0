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

void shutDownLikeTheLauncher()
{
    RegGame::releaseRecord();
    freeStrings();
    HwndStack::destroy();
}
