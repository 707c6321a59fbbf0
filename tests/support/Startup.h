// The launcher's start-up as in-process tests need it: the start-up owner (AppStart: the program
// instance, tracked memory, the owner-window stack with its empty bottom), the build's string
// table (the build folder becomes the current folder; with ASHKELD_TEST_LANGUAGE=LANGID, the
// table is switched to that translation) and a fresh game record. A fixture derived
// from StartupFixture calls its SetUp first and its TearDown last; the teardown ends the owner,
// which gives the record, the strings and the stack back, without the programs' leak report.
#pragma once
#include "Engine/AppStart.h"

#include <gtest/gtest.h>

#include <optional>

// The build's string table, read once in a test process and kept, for tests that need its texts
// and nothing else of start-up (the table stays empty, and getText gives its placeholder, where
// the build made no install.iff).
void loadStringTableOnce();
// What start-up reads after the owner's part: the build's string table and a fresh record.
void loadLikeTheLauncher();

template <class Base = ::testing::Test> class StartupFixture : public Base {
  protected:
    void SetUp() override
    {
        start_.emplace(GetModuleHandleA(nullptr), AppStart::LeakReport::none);
        loadLikeTheLauncher();
    }
    void TearDown() override { start_.reset(); }

  private:
    std::optional<AppStart> start_;
};

using StartupTest = StartupFixture<>;
