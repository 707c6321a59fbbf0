#include "InstallRig.h"

#include "Core/MemTrack.h"
#include "Engine/CfgParsr.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Game.h"
#include "Program.h"
#include "Ui/ListCopy.h"
#include "Win/HwndStck.h"
#include "resource.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

namespace {

using sandbox::kGameKey;
using sandbox::kUninstallKey;

} // namespace

std::string& InstallRigTest::shellRoot()
{
    return sandbox::shellRoot();
}

// Seeds ListCopy's running count from *counter, or from 0 when counter is null. The count is
// written back even when the copy fails, so several calls sharing one counter keep counting on.
bool copyAll(PB::ProgressDialog& progress, ConfigParser& list, const char* sourceRoot,
             const char* targetFolder, int* counter)
{
    int done = counter ? *counter : 0;
    bool copied = ListCopy::copy(progress, list, sourceRoot, targetFolder, done);
    if (counter)
        *counter = done;
    return copied;
}

void InstallRigTest::SetUp()
{
    StartupTest::SetUp();
    InitCommonControls();
    sandbox::clearCdDrives();
    // The root is set before the shell folder function is swapped in, so every special folder it
    // names lies inside dir, as programGroup expects.
    shellRoot() = dir.path();
    CreateDirectoryA(dir.file("Desktop").c_str(), nullptr);
    Game::setShellFolderFunction(sandbox::shellFolderBelowRoot);
    main = CreateWindowExA(0, "STATIC", "main", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                           nullptr, nullptr);
    // TearDown pops this window off the stack before destroying it, so no dialog is left owned by
    // a dead window.
    HwndStack::push(main);
    driver.tolerate(getText(Str::progressOpeningCaption))
        .tolerate(getText(Str::installProgressTitle)); // the progress dialog takes input
}

void InstallRigTest::TearDown()
{
    // Reverses SetUp: the shell folder seam is unhooked first, then the window is popped and
    // destroyed.
    Game::setShellFolderFunction(nullptr);
    HwndStack::pop();
    DestroyWindow(main);
    sandbox::clearCdDrives();
    StartupTest::TearDown();
}

void InstallRigTest::writeDisc(size_t sizeA, size_t sizeB, size_t sizeC)
{
    // The three lists grow by one data file each, so the chosen install size decides which of
    // a.dat, b.dat and c.dat get copied.
    sandbox::writeFile(disc("install\\minimum.cfg"), "data\\a.dat data\r\n");
    sandbox::writeFile(disc("install\\medium.cfg"), "data\\a.dat data\r\ndata\\b.dat data\r\n");
    sandbox::writeFile(disc("install\\maximum.cfg"),
                       "data\\a.dat data\r\ndata\\b.dat data\r\ndata\\c.dat data\r\nAshkeld.exe \"\"\r\n");
    sandbox::writeFile(disc("install\\programs.cfg"), "install\\readme.txt \"\"\r\n");
    sandbox::writeFile(disc("data\\a.dat"), std::string(sizeA, 'a'));
    sandbox::writeFile(disc("data\\b.dat"), std::string(sizeB, 'b'));
    sandbox::writeFile(disc("data\\c.dat"), std::string(sizeC, 'c'));
    sandbox::writeFile(disc("install\\readme.txt"), "hello");
    // The disc's game program is the built exit probe, copied over any earlier copy because FALSE
    // allows overwriting.
    CopyFileA(ui::buildPath("Companions\\exitprobe.exe").c_str(), disc("Ashkeld.exe").c_str(), FALSE);
}

void InstallRigTest::expectInstallInto(const std::string& directory)
{
    // directory is captured by value because the handler runs later, when the options dialog
    // appears, after this function has returned.
    driver.expect(getText(Str::optionsCaption), [directory](HWND options) {
        strcpy(installChoiceOf(options).chosenDirectory, directory.c_str());
        ui::press(options, IDC_OPT_INSTALL);
    });
    // directory is expected to end in a backslash, and dropping it gives the folder to test:
    // "C:\Games\Ashkeld\" becomes "C:\Games\Ashkeld".
    std::string folder = directory.substr(0, directory.size() - 1);
    DWORD attributes = GetFileAttributesA(folder.c_str());
    // The create-folder box is expected only when the folder is missing or is a plain file, and
    // its text is the directory with the backslash.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        driver.expectBox(getText(Str::createDirectoryCaption), directory, IDYES);
}

bool InstallRigTest::recordedAsInstalled()
{
    // The value is read as any type into one byte. A missing value, a longer value (which makes
    // the call fail) or a zero byte all count as not installed.
    unsigned char flag = 0;
    DWORD size = sizeof flag;
    return RegGetValueA(HKEY_LOCAL_MACHINE, kGameKey, "Ashkeld Installed", RRF_RT_ANY, nullptr, &flag,
                        &size) == ERROR_SUCCESS &&
           flag != 0;
}

bool InstallRigTest::uninstallEntryExists()
{
    return sandbox::keyExists(kUninstallKey);
}
