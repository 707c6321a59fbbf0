// Whole runs of the launcher and the uninstaller in-process, from their entry functions: every
// way a run can end by returning (the player's quit after an install, a game played and a video
// card chosen, the suite guard's refusal, no string table) gives back every tracked block it took.
#include "Win.h"

#include "Core/MemTrack.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Game.h"
#include "Launcher.h"
#include "Program.h"
#include "Sandbox.h"
#include "SmallGame.h"
#include "UiDriver.h"
#include "Uninst.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kPromptCaption = "KT: Ashkeld CD-ROM #1";
constexpr const char* kLauncherMutex = "KT: Ashkeld Launcher/Installer Mutex";

// The texts the runs show, read once and kept outside the tracker: the runs load and free the
// string table themselves.
const std::string& text(int id)
{
    static std::vector<std::string> texts;
    if (texts.empty()) {
        SetCurrentDirectoryA(ui::buildPath("").c_str());
        loadStrings();
        for (int i = 0; i < stringCount(); ++i)
            texts.push_back(getText(i));
        freeStrings();
    }
    return texts.at(static_cast<size_t>(id));
}

int startNothing(const char*, const char*, HWND, bool, int* exitCode)
{
    if (exitCode)
        *exitCode = 0;
    return 1;
}

class CleanExitTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        MemTrack::enable();
        text(Str::discPromptStart);
        InitCommonControls();
        sandbox::clearCdDrives();
        sandbox::shellRoot() = dir.path();
        Game::setShellFolderFunction(sandbox::shellFolderBelowRoot);
        Launcher::services().execute = startNothing;
        SetCurrentDirectoryA(ui::buildPath("").c_str());
        blocks = MemTrack::liveBlocks();
    }
    void TearDown() override
    {
        Launcher::resetServices();
        Game::setShellFolderFunction(nullptr);
        sandbox::clearCdDrives();
        SetCurrentDirectoryA(ui::buildPath("").c_str());
    }

    // A disc whose lists copy a data file, the game program (the exit probe) and two renderer
    // libraries: one usable, whose object lives in the launcher's tracked memory, and one not.
    static void writeDisc()
    {
        std::string disc = sandbox::cdRoot(0);
        const char* list = "data\\a.dat data\r\nAshkeld.exe \"\"\r\ngl_3.dll \"\"\r\ngl_3.txt \"\"\r\n"
                           "gl_4.dll \"\"\r\ngl_4.txt \"\"\r\n";
        for (const char* name : {"minimum.cfg", "medium.cfg", "maximum.cfg"})
            sandbox::writeFile(disc + "install\\" + name, list);
        sandbox::writeFile(disc + "install\\programs.cfg", "install\\readme.txt \"\"\r\n");
        sandbox::writeFile(disc + "install\\readme.txt", "hello");
        sandbox::writeFile(disc + "data\\a.dat", std::string(5000, 'a'));
        ASSERT_TRUE(CopyFileA(ui::buildPath("Companions/exitprobe.exe").c_str(),
                              (disc + "Ashkeld.exe").c_str(), FALSE));
        for (const char* name : {"gl_3.dll", "gl_4.dll"})
            ASSERT_TRUE(
                CopyFileA(ui::buildPath("Companions/testgl.dll").c_str(), (disc + name).c_str(), FALSE));
        sandbox::writeFile(disc + "gl_3.txt", "description=Leak Check Card\npriority=5\n");
        sandbox::writeFile(disc + "gl_4.txt", "detect=0\n");
    }

    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;
    ui::UiDriver driver{20000};
    unsigned blocks = 0;
};

TEST_F(CleanExitTest, InstallPlayVideoCardAndQuitGiveEverythingBack)
{
    writeDisc();
    std::string target = dir.file("Ashkeld\\");
    std::string card;
    driver.expect(text(Str::mainCaption), [](HWND main) {
        SendMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_INSTALL_PLAY, BN_CLICKED), 0); // Install
        SendMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_INSTALL_PLAY, BN_CLICKED), 0); // then Play
        SendMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_SELECT_VIDEO_CARD, BN_CLICKED), 0);
        ui::press(main, IDCANCEL);
    });
    driver.expect(text(Str::optionsCaption), [target](HWND options) {
        strcpy(installChoiceOf(options).chosenDirectory, target.c_str());
        ui::press(options, IDC_OPT_INSTALL);
    });
    driver.expectBox(text(Str::createDirectoryCaption), target, IDYES);
    driver.tolerate(text(Str::progressOpeningCaption))
        .tolerate(text(Str::installProgressTitle)); // the progress dialog takes input
    driver.expect(text(Str::videoCardCaption), [&card](HWND dialog) {
        card = ui::windowText(GetDlgItem(dialog, IDC_VIDEO_CARD_LIST));
        ui::press(dialog, IDOK);
    });
    EXPECT_EQ(launcherMain(GetModuleHandleA(nullptr), ""), 0);
    EXPECT_TRUE(driver.allMet());
    EXPECT_TRUE(sandbox::fileExists(target + "gl_3.dll"));      // the install ran,
    EXPECT_TRUE(sandbox::fileExists(target + "exitprobe.log")); // the game was played
    EXPECT_EQ(card, "Leak Check Card");                         // and the renderer was chosen
    EXPECT_EQ(MemTrack::liveBlocks(), blocks);                  // nothing is left allocated
}

TEST_F(CleanExitTest, RefusedSuiteGuardGivesEverythingBack)
{
    HANDLE launcher = CreateMutexA(nullptr, TRUE, kLauncherMutex);
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcherMain(GetModuleHandleA(nullptr), ""), 0); // no window: any would fail the test
    EXPECT_EQ(MemTrack::liveBlocks(), blocks);                 // the strings, the record and the window stack
    ReleaseMutex(launcher);
    CloseHandle(launcher);
}

TEST_F(CleanExitTest, NoStringTableGivesEverythingBack)
{
    SetCurrentDirectoryA(dir.path().c_str()); // no install.iff here, and no disc in any drive
    driver.expect(kPromptCaption, [](HWND prompt) { ui::press(prompt, IDCANCEL); });
    EXPECT_EQ(launcherMain(GetModuleHandleA(nullptr), ""), 0);
    EXPECT_TRUE(driver.allMet());
    EXPECT_EQ(MemTrack::liveBlocks(), blocks); // the window stack and the search's buffers
}

// The uninstaller's own run, for each way it ends.
struct UninstallEnd {
    const char* name;
    enum { removed, declined, guardRefuses, noLog } how;
    int exitCode;
};

class UninstallerCleanExitTest : public CleanExitTest, public ::testing::WithParamInterface<UninstallEnd> {};

TEST_P(UninstallerCleanExitTest, GivesEverythingBack)
{
    const UninstallEnd& end = GetParam();
    RegGame::resetToDefaults();
    sandbox::SmallGame game = sandbox::installSmallGame(dir.path());
    RegGame::releaseRecord();
    blocks = MemTrack::liveBlocks();
    HANDLE launcher = nullptr;
    const std::string& caption = text(Str::uninstallCaption);
    std::string confirmation = text(Str::uninstallConfirmFirstLine) + "\r\n\r\n" + game.folder + "\r\n\r\n" +
                               text(Str::uninstallConfirmLastLine);
    switch (end.how) {
    case UninstallEnd::removed:
        driver.expectBox(caption, confirmation, IDYES).expectBox(caption, text(Str::uninstallDoneText), IDOK);
        driver.tolerate(text(Str::uninstallProgressTitle)); // the progress dialog
        break;
    case UninstallEnd::declined:
        driver.expectBox(caption, confirmation, IDNO);
        break;
    case UninstallEnd::guardRefuses:
        launcher = CreateMutexA(nullptr, TRUE, kLauncherMutex);
        driver.expectBox("Notice", std::string(kLauncherMutex) + " is already running", IDOK);
        break;
    case UninstallEnd::noLog:
        DeleteFileA((game.folder + "install.log").c_str());
        driver.expectBox(caption,
                         text(Str::uninstallLogMissingText) + "\r\n\r\n" + game.folder + "\r\n\r\n" +
                             text(Str::uninstallNothingRemoved),
                         IDOK);
        break;
    }
    std::string commandLine = "\"" + game.folder.substr(0, game.folder.size() - 1) + "\"";
    EXPECT_EQ(Uninstall::programMain(GetModuleHandleA(nullptr), commandLine.c_str()), end.exitCode);
    EXPECT_TRUE(driver.allMet());
    EXPECT_EQ(MemTrack::liveBlocks(), blocks);
    if (launcher)
        CloseHandle(launcher);
}

const UninstallEnd kUninstallEnds[] = {
    {"Removed", UninstallEnd::removed, Uninstall::kRemoved},
    {"Declined", UninstallEnd::declined, Uninstall::kCancelled},
    {"GuardRefuses", UninstallEnd::guardRefuses, Uninstall::kCancelled},
    {"NoLog", UninstallEnd::noLog, Uninstall::kFailed},
};

INSTANTIATE_TEST_SUITE_P(Ends, UninstallerCleanExitTest, ::testing::ValuesIn(kUninstallEnds),
                         [](const ::testing::TestParamInfo<UninstallEnd>& info) { return info.param.name; });

} // namespace
