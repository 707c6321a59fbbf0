/*
 * Checks the fixed-size stack of window handles. Create and destroy bracket each test with memory
 * tracking on. The top follows push and pop, a pop on an empty stack does nothing, and a sixth
 * push ends the process with exit code 3 and a fatal box.
 */
#include "Win/HwndStck.h"

#include "Core/MemTrack.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

namespace {

class HwndStackTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        MemTrack::enable();
        HwndStack::create();
    }
    void TearDown() override { HwndStack::destroy(); }
};

HWND fakeWindow(int n)
{
    // Distinct non-null values that are only compared, never used as real windows.
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1000 + n));
}

TEST_F(HwndStackTest, TopFollowsPushAndPop)
{
    EXPECT_EQ(HwndStack::top(), nullptr); // empty stack has no owner
    HwndStack::push(nullptr);
    EXPECT_EQ(HwndStack::top(), nullptr); // null bottom entry
    HwndStack::push(fakeWindow(1));
    EXPECT_EQ(HwndStack::top(), fakeWindow(1));
    HwndStack::pop();
    EXPECT_EQ(HwndStack::top(), nullptr); // back to the bottom entry
    EXPECT_EQ(HwndStack::count(), 1);
}

TEST_F(HwndStackTest, PopOnEmptyStackStaysAtZero)
{
    HwndStack::pop();
    HwndStack::pop();
    EXPECT_EQ(HwndStack::count(), 0);
    HwndStack::push(fakeWindow(2));
    EXPECT_EQ(HwndStack::top(), fakeWindow(2));
}

TEST_F(HwndStackTest, FivePushesFit)
{
    for (int i = 0; i < HwndStack::kCapacity; ++i)
        HwndStack::push(fakeWindow(i));
    EXPECT_EQ(HwndStack::count(), 5);
    EXPECT_EQ(HwndStack::top(), fakeWindow(4));
}

TEST_F(HwndStackTest, SixthPushIsFatal)
{
    // The block runs in a child process; dismissBoxesToStderr turns the fatal box into a stderr
    // line that the pattern matches.
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            for (int i = 0; i < 6; ++i)
                HwndStack::push(fakeWindow(i));
        },
        ::testing::ExitedWithCode(3), "BOX\\[Fatal\\]: \\(HWNDS \\(1\\)\\) HwndStack::push overflow");
}

} // namespace
