// Folders only administrators may change: the descriptor handed to the system, and the folder made
// with it. Wine keeps no access list on disk, so the descriptor is read where it is passed.
#include "Win/AdminAcl.h"

#include "Sandbox.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <string>
#include <vector>

namespace {

struct Ace {
    std::string sid; // well-known SID in text form
    ACCESS_MASK mask;
    BYTE flags;
};

std::string sidText(PSID sid)
{
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text))
        return "?";
    std::string result = text;
    LocalFree(text);
    return result;
}

struct Seen {
    int calls = 0;
    bool protectedList = false;
    std::vector<Ace> aces;
};

Seen g_seen;

BOOL WINAPI recordFolder(LPCSTR, LPSECURITY_ATTRIBUTES attributes)
{
    ++g_seen.calls;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    if (!attributes || !GetSecurityDescriptorControl(attributes->lpSecurityDescriptor, &control, &revision) ||
        !GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &acl, &defaulted) ||
        !present || !acl)
        return TRUE;
    g_seen.protectedList = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD index = 0; index < acl->AceCount; ++index) {
        void* raw = nullptr;
        if (!GetAce(acl, index, &raw))
            continue;
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE)
            g_seen.aces.push_back({sidText(&ace->SidStart), ace->Mask, ace->Header.AceFlags});
    }
    return TRUE;
}

class AdminAclTest : public ::testing::Test {
  protected:
    void SetUp() override { g_seen = Seen(); }
    void TearDown() override { AdminAcl::setCreateFolderFunction(nullptr); }
    sandbox::TempDir dir_;
};

TEST_F(AdminAclTest, FolderGetsAProtectedListOfAdministratorsSystemAndReadingUsers)
{
    AdminAcl::setCreateFolderFunction(recordFolder);
    ASSERT_TRUE(AdminAcl::createFolder(dir_.file("game").c_str()));
    ASSERT_EQ(g_seen.calls, 1);
    EXPECT_TRUE(g_seen.protectedList); // nothing inherited from the drive's root
    constexpr BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    const std::vector<std::pair<std::string, ACCESS_MASK>> expected = {
        {"S-1-5-18", FILE_ALL_ACCESS},                              // SYSTEM changes everything
        {"S-1-5-32-544", FILE_ALL_ACCESS},                          // so do the administrators
        {"S-1-5-32-545", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}, // users read and run, nothing more
    };
    ASSERT_EQ(g_seen.aces.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(expected[index].first);
        EXPECT_EQ(g_seen.aces[index].sid, expected[index].first);
        EXPECT_EQ(g_seen.aces[index].mask, expected[index].second);
        EXPECT_EQ(g_seen.aces[index].flags, inherited); // for every file and folder below
    }
}

TEST_F(AdminAclTest, MakesTheFolderAndLeavesOneThatIsThere)
{
    std::string folder = dir_.file("made");
    ASSERT_TRUE(AdminAcl::createFolder(folder.c_str()));
    EXPECT_NE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(AdminAcl::createFolder(folder.c_str())); // a folder already there keeps its own
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

} // namespace
