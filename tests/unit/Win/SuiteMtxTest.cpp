#include "Win/SuiteMtx.h"

#include "Startup.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SuiteMutexTest : public StartupTest {};

bool mutexExists(int index)
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, suiteMutexName(index));
    if (mutex)
        CloseHandle(mutex);
    return mutex != nullptr;
}

void drop(HANDLE mutex)
{
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST_F(SuiteMutexTest, NamesAreTheSuiteNames)
{
    const char* expected[] = {"KT: Ashkeld DirectX Installer Mutex",  "KT: Ashkeld Relauncher Mutex",
                              "KT: Ashkeld Launcher/Installer Mutex", "KT: Ashkeld Desktop Launcher Mutex",
                              "KT: Ashkeld UnInstall Mutex",          "KT: Ashkeld OEM Mutex"};
    for (int i = 0; i < kSuiteMutexCount; ++i)
        EXPECT_STREQ(suiteMutexName(i), expected[i]);
}

TEST_F(SuiteMutexTest, FreeSuiteGivesOnlyTheKeptMutex)
{
    const int excluded[] = {0};
    HANDLE held = lockProgramMutex(2, excluded, 1, false);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(mutexExists(2));  // the caller holds its own name
    EXPECT_FALSE(mutexExists(0)); // excluded names are never created
    EXPECT_FALSE(mutexExists(1)); // other names exist only while tested
    EXPECT_FALSE(mutexExists(5));
    drop(held);
}

TEST_F(SuiteMutexTest, RunningProgramStopsTheWalkBeforeLaterNames)
{
    HANDLE relauncher = CreateMutexA(nullptr, TRUE, suiteMutexName(1));
    const int excluded[] = {0};
    EXPECT_EQ(lockProgramMutex(2, excluded, 1, false), nullptr);
    EXPECT_FALSE(mutexExists(2)); // index 2 was never created
    drop(relauncher);
}

TEST_F(SuiteMutexTest, EachOtherSuiteProgramRefusesTheLauncher)
{
    const int excluded[] = {0};
    for (int running : {2, 3, 4, 5}) {
        HANDLE other = CreateMutexA(nullptr, TRUE, suiteMutexName(running));
        EXPECT_EQ(lockProgramMutex(2, excluded, 1, false), nullptr) << running;
        if (running != 2) {
            EXPECT_FALSE(mutexExists(2)) << running; // a refused walk keeps nothing of its own
        }
        drop(other);
    }
}

TEST_F(SuiteMutexTest, DirectXInstallerAloneDoesNotBlock)
{
    HANDLE directX = CreateMutexA(nullptr, TRUE, suiteMutexName(0));
    const int excluded[] = {0};
    HANDLE held = lockProgramMutex(2, excluded, 1, false);
    EXPECT_NE(held, nullptr);
    drop(held);
    drop(directX);
}

TEST_F(SuiteMutexTest, KeptIndexAmongExcludedGivesNull)
{
    const int excluded[] = {0, 2};
    EXPECT_EQ(lockProgramMutex(2, excluded, 2, false), nullptr);
    HANDLE held = lockProgramMutex(2, nullptr, 0, false); // a null list excludes nothing
    EXPECT_NE(held, nullptr);
    drop(held);
}

// A name that another kind of object already has cannot become a mutex: the walk gives up and
// keeps nothing, whether the failing name comes before or after the caller's own.
TEST_F(SuiteMutexTest, NameThatCannotBeMadeLeavesNoMutexHeld)
{
    const int excluded[] = {0};
    for (int blocked : {1, 3, 5}) {
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, suiteMutexName(blocked));
        ASSERT_NE(event, nullptr) << blocked;
        SetLastError(0xdeadbeef);
        EXPECT_EQ(lockProgramMutex(2, excluded, 1, false), nullptr) << blocked;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << blocked; // the refused create
        EXPECT_FALSE(mutexExists(2)) << blocked; // the caller's own name is not left behind
        CloseHandle(event);
    }
}

TEST_F(SuiteMutexTest, NotifyNamesTheRunningProgram)
{
    HANDLE uninstaller = CreateMutexA(nullptr, TRUE, suiteMutexName(4));
    ui::UiDriver driver;
    driver.expect("Notice", [&](HWND box) {
        EXPECT_EQ(ui::boxText(box), "KT: Ashkeld UnInstall Mutex is already running");
        ui::press(box, IDOK);
    });
    EXPECT_EQ(lockProgramMutex(1, nullptr, 0, true), nullptr);
    EXPECT_TRUE(driver.allMet());
    drop(uninstaller);
}

} // namespace
