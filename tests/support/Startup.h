// The launcher's start-up as in-process tests need it: tracked memory, the program instance, the
// owner-window stack with its empty bottom, the build's string table (the build folder becomes
// the current folder) and a fresh game record. A fixture derived from StartupFixture calls its
// SetUp first and its TearDown last; the teardown gives the record, the strings and the stack
// back.
#pragma once
#include <gtest/gtest.h>

void startLikeTheLauncher();
// The build's string table, read once in a test process and kept, for tests that need its texts
// and nothing else of start-up (the table stays empty, and getText gives its placeholder, where
// the build made no install.iff).
void loadStringTableOnce();
void shutDownLikeTheLauncher();

template <class Base = ::testing::Test> class StartupFixture : public Base {
  protected:
    void SetUp() override { startLikeTheLauncher(); }
    void TearDown() override { shutDownLikeTheLauncher(); }
};

using StartupTest = StartupFixture<>;
