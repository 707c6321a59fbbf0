// The uninstaller's hand-over to a copy of itself in the temp folder: the folder made for the
// copy, the copy's file held while the system starts it, and a start from another file refused.
// The program copied here is the test program, which the copies run with no test at all.
#include "SelfCopy.h"

#include "Outcome.h"
#include "Sandbox.h"
#include "Startup.h"
#include "Win/AdminAcl.h"
#include "Win/Handles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Seen {
    int folders = 0;
    std::string folder;
    std::string descriptor; // the access list handed to the system, in its text form
    int starts = 0;
    std::string copy;
    DWORD flags = 0;
    bool copyWritable = true; // by another handle, while the copy was being started
    bool copyDeletable = true;
    KernelHandle started; // the process the system started
};

Seen* g_seen = nullptr;

BOOL WINAPI recordFolder(LPCSTR path, LPSECURITY_ATTRIBUTES attributes)
{
    ++g_seen->folders;
    g_seen->folder = path;
    g_seen->descriptor = sandbox::accessListText(attributes ? attributes->lpSecurityDescriptor : nullptr);
    return CreateDirectoryA(path, attributes);
}

BOOL WINAPI refuseFolder(LPCSTR, LPSECURITY_ATTRIBUTES)
{
    ++g_seen->folders;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// Notes how the copy is started, and what another handle may do with its file meanwhile.
void noteStart(LPCSTR application, DWORD flags)
{
    ++g_seen->starts;
    g_seen->copy = application;
    g_seen->flags = flags;
    KernelHandle writer(CreateFileA(application, GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    g_seen->copyWritable = writer.valid();
    g_seen->copyDeletable = DeleteFileA(application) != 0;
}

BOOL startProcess(LPCSTR application, std::string commandLine, DWORD flags, LPCSTR directory,
                  LPSTARTUPINFOA startup, LPPROCESS_INFORMATION process)
{
    if (!CreateProcessA(application, &commandLine[0], nullptr, nullptr, FALSE, flags, nullptr, directory,
                        startup, process))
        return FALSE;
    HANDLE own = nullptr;
    DuplicateHandle(GetCurrentProcess(), process->hProcess, GetCurrentProcess(), &own, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    g_seen->started.reset(own);
    return TRUE;
}

// The copy itself, told to run no test.
BOOL WINAPI startCopyQuietly(LPCSTR application, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                             DWORD flags, LPVOID, LPCSTR directory, LPSTARTUPINFOA startup,
                             LPPROCESS_INFORMATION process)
{
    noteStart(application, flags);
    return startProcess(application, "\"" + std::string(application) + "\" --gtest_filter=-*", flags,
                        directory, startup, process);
}

// Another program than the copy's file, as if one had been swapped in under the copy's name.
BOOL WINAPI startAnotherProgram(LPCSTR application, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                                DWORD flags, LPVOID, LPCSTR directory, LPSTARTUPINFOA startup,
                                LPPROCESS_INFORMATION process)
{
    noteStart(application, flags);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    std::string other = std::string(system) + "\\cmd.exe";
    return startProcess(other.c_str(), "\"" + other + "\" /c exit 0", flags, directory, startup, process);
}

class SelfCopyTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        g_seen = &seen;
        AdminAcl::setCreateFolderFunction(recordFolder);
    }
    void TearDown() override
    {
        SelfCopy::setCreateProcessFunction(nullptr);
        AdminAcl::setCreateFolderFunction(nullptr);
        g_seen = nullptr;
        StartupTest::TearDown();
    }
    // The exit code of the started process once it has ended.
    DWORD endOfStarted()
    {
        if (!seen.started.valid() || WaitForSingleObject(seen.started.get(), 30000) != WAIT_OBJECT_0)
            return STILL_ACTIVE;
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(seen.started.get(), &code);
        return code;
    }

    Seen seen;
};

TEST_F(SelfCopyTest, CopyLiesInAFolderOnlyAdministratorsMayChangeAndIsHeldUntilItRuns)
{
    SelfCopy::setCreateProcessFunction(startCopyQuietly);
    ASSERT_TRUE(SelfCopy::handOver("C:\\Games\\Ashkeld OEM\\", "/quiet"));
    EXPECT_EQ(endOfStarted(), 0u); // it ran, to its end
    ASSERT_EQ(seen.folders, 1);
    EXPECT_EQ(seen.descriptor,
              sandbox::accessListText(AdminAcl::Descriptor().attributes()->lpSecurityDescriptor));
    EXPECT_EQ(seen.copy, seen.folder + "\\uninstal.exe");
    EXPECT_TRUE(seen.flags & CREATE_SUSPENDED); // run only once checked
    EXPECT_FALSE(seen.copyWritable);
    EXPECT_FALSE(seen.copyDeletable);
    DeleteFileA(seen.copy.c_str());
    RemoveDirectoryA(seen.folder.c_str());
}

TEST_F(SelfCopyTest, ACopyStartedFromAnotherFileNeverRuns)
{
    SelfCopy::setCreateProcessFunction(startAnotherProgram);
    EXPECT_FALSE(SelfCopy::handOver("C:\\Games\\Ashkeld OEM\\", "")); // the removal goes on in place
    EXPECT_EQ(seen.starts, 1);
    EXPECT_EQ(endOfStarted(), static_cast<DWORD>(Uninstall::kFailed));           // ended before it ran
    EXPECT_EQ(GetFileAttributesA(seen.folder.c_str()), INVALID_FILE_ATTRIBUTES); // nothing of it left
}

TEST_F(SelfCopyTest, NoFolderOfItsOwnNoCopy)
{
    AdminAcl::setCreateFolderFunction(refuseFolder); // as when the descriptor cannot be built
    SelfCopy::setCreateProcessFunction(startCopyQuietly);
    EXPECT_FALSE(SelfCopy::handOver("C:\\Games\\Ashkeld OEM\\", ""));
    EXPECT_EQ(seen.folders, 1);
    EXPECT_EQ(seen.starts, 0);
}

} // namespace
