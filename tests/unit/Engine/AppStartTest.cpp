// The start-up owner gives back what a run took, however far the run got before it ended.
#include "Engine/AppStart.h"

#include "Core/MemTrack.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Win/HwndStck.h"

#include <gtest/gtest.h>

namespace {

TEST(AppStartTest, GivesBackWhatTheRunTookWhereverItStopped)
{
    const struct {
        const char* stoppedAfter;
        bool strings;
        bool record; // kept in memory, as by the launcher with the player's rights
        bool dialog; // still on the stack
    } cases[] = {
        {"start-up's own part", false, false, false},
        {"the string table", true, false, false},
        {"the record", true, true, false},
        {"a dialog", true, true, true},
    };
    MemTrack::enable();
    SetCurrentDirectoryA(ui::buildPath("").c_str());
    HWND dialog =
        CreateWindowExA(0, "STATIC", "dialog", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stoppedAfter);
        unsigned blocks = MemTrack::liveBlocks();
        {
            AppStart start(GetModuleHandleA(nullptr), AppStart::LeakReport::none);
            ASSERT_EQ(HwndStack::count(), 1);
            EXPECT_EQ(HwndStack::top(), nullptr); // the empty bottom: boxes without an owner
            if (c.strings) {
                ASSERT_TRUE(loadStrings());
            }
            if (c.record) {
                RegGame::keepChangesInMemory(true);
                RegGame::resetToDefaults();
            }
            if (c.dialog)
                HwndStack::push(dialog);
        }
        EXPECT_EQ(MemTrack::liveBlocks(), blocks);
        EXPECT_EQ(stringCount(), 0);
        EXPECT_EQ(HwndStack::count(), 0);
        EXPECT_FALSE(RegGame::changesKeptInMemory());
    }
    DestroyWindow(dialog);
}

} // namespace
