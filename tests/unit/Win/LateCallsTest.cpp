// The shell and component calls made through libraries loaded when first needed answer as the
// imported functions do.
#include "Win/LateCalls.h"

#include <gtest/gtest.h>

#include <objidl.h>
#include <shlobj.h>

#include <string>

namespace {

TEST(LateCallsTest, AnswerAsTheLibrariesDo)
{
    // The shell's folder of Windows is the Windows directory.
    char folder[MAX_PATH] = "";
    ASSERT_EQ(LateCalls::getFolderPath(CSIDL_WINDOWS, folder), S_OK);
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_STREQ(folder, windows);

    // A program that is not there is not started, without a box of the shell's own.
    SHELLEXECUTEINFOA info = {sizeof info};
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpFile = "C:\\no such folder\\setup.exe";
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(LateCalls::shellExecuteEx(&info));
    EXPECT_NE(GetLastError(), 0xdeadbeefu); // the shell's own reason

    // The shell link object is made once the component library is initialised.
    ASSERT_TRUE(SUCCEEDED(LateCalls::coInitialize()));
    IShellLinkA* link = nullptr;
    EXPECT_EQ(LateCalls::coCreateInstance(CLSID_ShellLink, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                          reinterpret_cast<void**>(&link)),
              S_OK);
    ASSERT_NE(link, nullptr);
    link->Release();
    LateCalls::coUninitialize();
}

} // namespace
