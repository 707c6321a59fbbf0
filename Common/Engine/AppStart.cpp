#include "AppStart.h"

#include "AppInst.h"
#include "HwndStck.h"
#include "MemTrack.h"
#include "RegGame.h"
#include "StrTable.h"

AppStart::AppStart(HINSTANCE instance, LeakReport report) : report_(report)
{
    setAppInstance(instance);
    MemTrack::enable();
    HwndStack::create();
    HwndStack::push(nullptr);
}

AppStart::~AppStart()
{
    RegGame::keepChangesInMemory(false);
    RegGame::releaseRecord();
    freeStrings();
    HwndStack::pop();
    HwndStack::destroy();
    if (report_ == LeakReport::atEnd)
        MemTrack::report();
}
