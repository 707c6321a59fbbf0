/*
 * Tests for MemTrack's tracked allocator: the fill bytes of fresh and released blocks, the guard
 * words on both sides of a block, the allocation, release and live-byte counters, use from two
 * threads, and the fatal reports. Count tests read the counters first and compare only the change,
 * so blocks left by other tests do not matter. Death tests send boxes to stderr, so each fatal
 * message is matched as text along with exit code 3.
 */
#include "Core/MemTrack.h"
#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

using ::testing::ExitedWithCode;

namespace {

class MemTrackTest : public ::testing::Test {
  protected:
    // Each test enables tracking first; SecondEnableKeepsCounts shows that enabling again leaves
    // the counts as they were.
    void SetUp() override { MemTrack::enable(); }
};

// memcpy reads four bytes at any address, so a guard at an odd offset such as block + 10 is read
// without an aligned load.
uint32_t wordAt(const unsigned char* at)
{
    uint32_t word;
    memcpy(&word, at, sizeof word);
    return word;
}

TEST_F(MemTrackTest, FreshBlockIsFilledAndGuarded)
{
    auto* block = static_cast<unsigned char*>(MT_ALLOC(10));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(block[i], 0xCD) << i;         // caller's bytes read 0xCD
    EXPECT_EQ(wordAt(block - 4), 0x44454144u);  // guard before
    EXPECT_EQ(wordAt(block + 10), 0x44454144u); // guard right after the requested size
    EXPECT_EQ(memcmp(block - 4, "DAED", 4), 0); // stored little-endian
    MT_FREE(block);
}

TEST_F(MemTrackTest, ReleasedBlockIsFilledWithDE)
{
    auto* block = static_cast<unsigned char*>(MT_ALLOC(6));
    // After del, 14 bytes are checked: the leading guard at -4..-1, the six caller bytes at 0..5
    // and the trailing guard at 6..9, all 0xDE.
    MemTrack::del(block); // unrecord and fill, without handing the region back to the heap
    for (int i = -4; i < 10; ++i)
        EXPECT_EQ(block[i], 0xDE) << i; // guards included
}

TEST_F(MemTrackTest, CountsFollowAllocationsAndReleases)
{
    unsigned allocations = MemTrack::allocationCount();
    unsigned live = MemTrack::liveBytes();
    unsigned releases = MemTrack::releaseCount();
    void* a = MT_ALLOC(100);
    void* b = MT_ALLOC(28);
    EXPECT_EQ(MemTrack::allocationCount(), allocations + 2);
    // 100 + 28 = 128 bytes live; releasing the 100-byte block leaves 28.
    EXPECT_EQ(MemTrack::liveBytes(), live + 128);
    MT_FREE(a);
    EXPECT_EQ(MemTrack::liveBytes(), live + 28);
    EXPECT_EQ(MemTrack::releaseCount(), releases + 1);
    MT_FREE(b);
}

TEST_F(MemTrackTest, SecondEnableKeepsCounts)
{
    void* block = MT_ALLOC(5);
    unsigned allocations = MemTrack::allocationCount();
    unsigned live = MemTrack::liveBytes();
    MemTrack::enable();
    EXPECT_EQ(MemTrack::allocationCount(), allocations);
    EXPECT_EQ(MemTrack::liveBytes(), live);
    MT_FREE(block);
}

TEST_F(MemTrackTest, NullReleaseIsIgnored)
{
    unsigned releases = MemTrack::releaseCount();
    // A null release returns without counting a release.
    MT_FREE(nullptr);
    EXPECT_EQ(MemTrack::releaseCount(), releases);
}

TEST_F(MemTrackTest, NewOwnerAndAllocateForRechargeTheBlock)
{
    void* block = MemTrack::allocateFor(12, "gl_test.cpp", 77);
    // newOwner hands back the same pointer it was given, with the block charged to the new file
    // and line.
    EXPECT_EQ(MemTrack::newOwner(block, "other.cpp", 5), block);
    MemTrack::releaseFor(block);
}

TEST_F(MemTrackTest, ManyBlocksReleasedInAnyOrder)
{
    std::vector<void*> blocks;
    // Sizes cycle through 0..16, so zero-byte blocks are tracked too.
    for (int i = 0; i < 5000; ++i)
        blocks.push_back(MT_ALLOC(i % 17));
    for (size_t i = 0; i < blocks.size(); i += 2)
        MT_FREE(blocks[i]);
    // Starts at index 4999 and steps down over the odd indices; after index 1 the unsigned index
    // wraps to a huge value, fails the bound, and ends the loop.
    for (size_t i = blocks.size() - 1; i < blocks.size(); i -= 2)
        MT_FREE(blocks[i]);
}

// The install copies on a thread of its own while the launcher's thread runs the dialogs: both
// allocate and release at the same time.
TEST_F(MemTrackTest, TwoThreadsAllocatingAtOnceKeepTheBooks)
{
    constexpr int kRounds = 20000;
    unsigned allocations = MemTrack::allocationCount();
    unsigned releases = MemTrack::releaseCount();
    unsigned live = MemTrack::liveBytes();
    auto churn = [] {
        for (int i = 0; i < kRounds; ++i) {
            void* kept = MT_ALLOC(i % 29 + 1);
            // Each round makes two allocations and two releases, so the two threads together make
            // 4 * kRounds of each.
            MT_FREE(MT_ALLOC(7));
            MT_FREE(kept);
        }
    };
    std::thread other(churn);
    churn();
    other.join();
    EXPECT_EQ(MemTrack::allocationCount() - allocations, 4u * kRounds); // no count lost to a race
    EXPECT_EQ(MemTrack::releaseCount() - releases, 4u * kRounds);
    EXPECT_EQ(MemTrack::liveBytes(), live); // every block found again on release
}

using MemTrackDeathTest = MemTrackTest;

TEST_F(MemTrackDeathTest, OverrunIsFatal)
{
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            auto* block = static_cast<char*>(MT_ALLOC(8));
            block[8] = 'x';
            MT_FREE(block);
        },
        ExitedWithCode(3), "BOX\\[Fatal\\]: MemTrack::del\\(\\w+\\) corrupt/overrun allocation");
}

TEST_F(MemTrackDeathTest, DoubleReleaseNamesSizeLineAndFile)
{
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            void* block = MemTrack::allocate(24, "Where.cpp", 42);
            MT_FREE(block);
            MT_FREE(block);
        },
        ExitedWithCode(3), "BOX\\[Fatal\\]: MemTrack::del double delete: \\w+ 00000024 00000042 Where.cpp");
}

TEST_F(MemTrackDeathTest, UnknownPointerIsFatal)
{
    // A static array never went through MemTrack, so del finds no record for any address in it.
    static char notTracked[16];
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            MemTrack::del(notTracked + 4);
        },
        ExitedWithCode(3), "BOX\\[Fatal\\]: MemTrack::del non-recorded allocation: \\w+");
}

TEST_F(MemTrackDeathTest, NewOwnerOfUnknownPointerIsFatal)
{
    static char notTracked[16];
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            MemTrack::newOwner(notTracked, "Mod.cpp", 9);
        },
        ExitedWithCode(3), "BOX\\[Fatal\\]: MemTrack::newOwner !find ptr \\w+ file 'Mod.cpp': 9");
}

#ifdef _WIN32 // a 64-bit host's heap may well have 2 GiB to give
TEST_F(MemTrackDeathTest, ImpossibleSizeIsFatal)
{
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            MT_ALLOC(0x7FFFFFF0u);
        },
        ExitedWithCode(3), "BOX\\[Fatal\\]: new !mem size = 2147483632");
}
#endif

} // namespace
