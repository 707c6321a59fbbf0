/*
 * The constructor sets up the instance, memory tracking and an owner stack with a null bottom. The
 * destructor releases the record, strings and stack, then reports leaks last.
 */
#include "Engine/AppStart.h"

#include "Core/MemTrack.h"
#include "Core/StrTable.h"
#include "Engine/RegGame.h"
#include "Win/AppInst.h"
#include "Win/HwndStck.h"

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
