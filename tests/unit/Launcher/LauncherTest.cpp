// The launcher's main dialog run in-process and driven by its caption: labels, the Install/Play
// state, the buttons and what they start, the ways out, the restart after a DirectX setup and
// the picture.
#include "Launcher.h"

#include "ElevatedCopy.h"
#include "Engine/AppStart.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "InstallRig.h"
#include "LangTable.h"
#include "PictureCheck.h"
#include "Program.h"
#include "Sandbox.h"
#include "Startup.h"
#include "Ui/Picture.h"
#include "UiDriver.h"
#include "Win.h"
#include "Win/HwndStck.h"
#include "Win/Misc.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using sandbox::kGameKey;
constexpr const char* kLogVariable = "ASHKELD_STANDIN_LOG";
constexpr const char* kExitVariable = "ASHKELD_STANDIN_EXIT";

// What the fake services were asked, and what they answer.
struct ExecuteCall {
    std::string path;
    std::string arguments;
    // The window the launcher wants hidden while the program runs. Tests compare it with the main
    // dialog's handle.
    HWND hideWindow;
    bool wait;
};
// The counters and vectors are what the fakes saw; the remaining fields are the answers they give.
// SetUp replaces the whole object with these defaults before each test, so a restart succeeds and
// install fails unless a test says otherwise.
struct Calls {
    int install = 0;
    int play = 0;
    int autoSelect = 0;
    int selectVideoCard = 0;
    int restart = 0;
    std::vector<ExecuteCall> executed;
    std::vector<std::pair<HWND, std::string>> opened;
    bool installSucceeds = false;
    bool rendererFound = false;
    bool restartSucceeds = true;
    int exitCode = 0;
    // Hooks run inside fakeInstall and fakePlay before they return. They let a test change the
    // registry record in the middle of a click, so the dialog's refresh after the click reads the
    // changed record.
    std::function<void()> onInstall;
    std::function<void()> onPlay;
};
// The fakes are plain functions installed as services and have no context argument, so everything
// they share with the tests lives here.
Calls g_calls;

// Counts first, then runs the hook, then answers. A hook that writes an installation record has
// therefore done so before the launcher sees the result and refreshes.
bool fakeInstall(DiscGl::Notes*)
{
    ++g_calls.install;
    if (g_calls.onInstall)
        g_calls.onInstall();
    return g_calls.installSucceeds;
}
void fakePlay()
{
    ++g_calls.play;
    if (g_calls.onPlay)
        g_calls.onPlay();
}
bool fakeAutoSelect(const DiscGl::Notes*)
{
    ++g_calls.autoSelect;
    return g_calls.rendererFound;
}
void fakeSelectVideoCard()
{
    ++g_calls.selectVideoCard;
}
// Records the call and, when the caller passes somewhere to put it, reports g_calls.exitCode as
// the program's exit code. It always returns 1, so with this fake in place starting a program
// never fails.
int fakeExecute(const char* path, const char* arguments, HWND hideWindow, bool wait, int* exitCode)
{
    g_calls.executed.push_back({path, arguments ? arguments : "<none>", hideWindow, wait});
    if (exitCode)
        *exitCode = g_calls.exitCode;
    return 1;
}
INT_PTR fakeShellOpen(HWND owner, const char* file)
{
    g_calls.opened.emplace_back(owner, file);
    // The shell's open call signals success with a value above 32, so 33 makes every open look as
    // if it worked.
    return 33;
}
bool fakeRestart()
{
    ++g_calls.restart;
    // Sets a known last error before answering. RefusedRestartIsReported expects the 5 of
    // ERROR_ACCESS_DENIED at the end of the restart error's text.
    SetLastError(ERROR_ACCESS_DENIED);
    return g_calls.restartSucceeds;
}

// The buttons' work goes to the fakes, except what a test puts back.
void useFakes()
{
    // Replaces every service the dialog's buttons reach. TearDown calls Launcher::resetServices,
    // and a test that needs the real behaviour puts a single service back itself.
    Launcher::Services& services = Launcher::services();
    services.install = fakeInstall;
    services.play = fakePlay;
    services.autoSelectRenderer = fakeAutoSelect;
    services.selectVideoCard = fakeSelectVideoCard;
    services.execute = fakeExecute;
    services.shellOpen = fakeShellOpen;
    services.restart = fakeRestart;
}

std::string text(int id)
{
    return getText(id);
}
std::string mainCaption()
{
    return text(Str::mainCaption);
}
std::string discPrompt(int promptId)
{
    // The start text and the given prompt are joined by one space. The tests build the disc
    // prompt's expected box text this way.
    return text(Str::discPromptStart) + " " + text(promptId);
}

// A click as the button sends it, handled before this returns.
void click(HWND dialog, int id)
{
    // Sent rather than posted, so the launcher's WM_COMMAND handler has finished before the test
    // checks the dialog. The lParam carries the button's own handle, as a real click does.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool enabled(HWND dialog, int id)
{
    // IsWindowEnabled returns a BOOL, so comparing it with FALSE gives a plain bool for the EXPECT
    // macros.
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

std::string lower(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127, which a plain char
    // could pass as negative values.
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

class LauncherTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // Saved so TearDown can return to it, because several tests move into the work folder
        // before running the dialog.
        GetCurrentDirectoryA(sizeof directory_, directory_);
        // The sandbox's CD drives are cleared both here and in TearDown, so a drive one test set
        // up never reaches the next.
        sandbox::clearCdDrives();
        // Counters, answers and hooks start fresh before the fakes go in, so no test sees another
        // test's hooks.
        g_calls = Calls();
        useFakes();
        SetEnvironmentVariableA(kLogVariable, log_.c_str());
    }
    void TearDown() override
    {
        // SetUp's steps are undone in reverse order, and all of them before the base class tears
        // down.
        SetEnvironmentVariableA(kLogVariable, nullptr);
        SetEnvironmentVariableA(kExitVariable, nullptr);
        SetCurrentDirectoryA(directory_);
        Launcher::resetServices();
        sandbox::clearCdDrives();
        StartupTest::TearDown();
    }

    // A saved record of an installation in the sandbox folder, with or without the game program.
    void recordInstallation(bool withProgram)
    {
        // Without the program the record points at a folder that has no Ashkeld.exe. The launcher
        // then treats the game as missing.
        if (withProgram)
            sandbox::writeFile(installDir_.file("Ashkeld.exe"), "game");
        RegGame::setInstallDirectory(installDir_.path().c_str());
        RegGame::setInstalled(1);
        // An ASSERT here ends only this helper. The failure is still reported against the calling
        // test.
        ASSERT_TRUE(RegGame::save());
    }

    // Queues the main dialog: `action` sees it once it is up, then Quit is pressed. Boxes that the
    // action opens are queued after this.
    void expectMain(ui::UiDriver& driver, const std::function<void(HWND)>& action)
    {
        // Runs the action once a window with the main caption is up, then presses Quit. The Quit
        // press is what lets Launcher::run return.
        driver.expect(mainCaption(), [action](HWND dialog) {
            action(dialog);
            ui::press(dialog, IDCANCEL);
        });
    }
    bool runMain(ui::UiDriver& driver, const std::function<void(HWND)>& action)
    {
        expectMain(driver, action);
        // Returns run's result, which is true only when the dialog was left through Uninstall (see
        // LauncherExitTest).
        return Launcher::run();
    }

    sandbox::CleanRegistry registry_;
    sandbox::TempDir installDir_;
    sandbox::TempDir work_;
    // Members are built in declaration order. work_ is declared above, so its folder exists when
    // this path is formed.
    std::string log_ = work_.file("standin.log");
    // Filled in by SetUp and handed back to SetCurrentDirectoryA in TearDown.
    char directory_[MAX_PATH] = "";
};

// ---------------------------------------------------------------------------------------------
// Labels and the Install/Play state

TEST_F(LauncherTest, WithoutRecordOffersInstallAndDisablesUninstallAndVideoCard)
{
    ui::UiDriver driver;
    // No record has been written, so the launcher starts in its not-installed state.
    bool runResult = runMain(driver, [](HWND dialog) {
        const std::pair<int, int> labels[] = {{IDC_INSTALL_PLAY, Str::mainInstallLabel},
                                              {IDC_UNINSTALL, Str::mainUninstallLabel},
                                              {IDC_VIEW_README, Str::mainReadmeLabel},
                                              {IDC_CALIBRATE_JOYSTICK, Str::mainJoystickLabel},
                                              {IDC_OPENGL_SETUP, Str::mainOpenGLLabel},
                                              {IDC_SELECT_VIDEO_CARD, Str::mainVideoCardLabel},
                                              {IDCANCEL, Str::mainQuitLabel}};
        for (const auto& label : labels) // every template text is replaced from the string table
            EXPECT_EQ(ui::itemText(dialog, label.first), text(label.second)) << "control " << label.first;
        // With no record there is nothing to uninstall or configure, so both of these buttons
        // start disabled.
        EXPECT_FALSE(enabled(dialog, IDC_UNINSTALL));
        EXPECT_FALSE(enabled(dialog, IDC_SELECT_VIDEO_CARD));
        for (int id : {IDC_INSTALL_PLAY, IDC_VIEW_README, IDC_CALIBRATE_JOYSTICK, IDC_OPENGL_SETUP, IDCANCEL})
            EXPECT_TRUE(enabled(dialog, id)) << "control " << id;
        EXPECT_EQ(HwndStack::top(), dialog); // the dialog owns what it opens
        EXPECT_TRUE(IsWindowVisible(dialog));
    });
    // Leaving by Quit never asks for an uninstall.
    EXPECT_FALSE(runResult);
    EXPECT_EQ(HwndStack::count(), 1); // Quit popped the dialog again
    EXPECT_EQ(HwndStack::top(), nullptr);
}

TEST_F(LauncherTest, InstalledGameOffersPlayAndPlayStartsTheGame)
{
    // A record plus the program on disk make the launcher treat the game as installed.
    recordInstallation(true);
    ui::UiDriver driver;
    runMain(driver, [](HWND dialog) {
        EXPECT_EQ(ui::itemText(dialog, IDC_INSTALL_PLAY), text(Str::mainPlayLabel));
        EXPECT_TRUE(enabled(dialog, IDC_UNINSTALL));
        EXPECT_TRUE(enabled(dialog, IDC_SELECT_VIDEO_CARD));
        click(dialog, IDC_INSTALL_PLAY);
    });
    // The click plays and never installs.
    EXPECT_EQ(g_calls.play, 1);
    EXPECT_EQ(g_calls.install, 0);
}

TEST_F(LauncherTest, RecordFlagNotLabelDecidesBetweenInstallAndPlay)
{
    ui::UiDriver driver;
    runMain(driver, [](HWND dialog) {
        // Only the button text changes; the record still says not installed.
        SetDlgItemTextA(dialog, IDC_INSTALL_PLAY, text(Str::mainPlayLabel).c_str()); // a label saying Play
        click(dialog, IDC_INSTALL_PLAY);
    });
    // The record, not the label, decides what the button does, so the click installs.
    EXPECT_EQ(g_calls.install, 1); // not installed: the button installs
    EXPECT_EQ(g_calls.play, 0);
}

// The install options may switch the texts to another of the disc's languages: after an install
// that ends with the game installed, the main dialog speaks the game's language; after one that
// does not, the language it spoke before.
TEST_F(LauncherTest, AfterAnInstallTheMainDialogSpeaksTheGamesLanguage)
{
    // Two string tables. The first has no overrides; the second replaces the caption and the Play
    // and ReadMe labels. Both use code page 1252.
    sandbox::writeLanguageTable(work_.file("install.iff"), {{0x0409, 1252, {}},
                                                            {0x0407,
                                                             1252,
                                                             {{Str::mainCaption, "Ashkeld (Deutsch)"},
                                                              {Str::mainPlayLabel, "&Spielen"},
                                                              {Str::mainReadmeLabel, "&Liesmich"}}}});
    // Loads both tables. mainCaption is then read from the first, so `english` keeps the caption
    // the dialog shows before any switch.
    readStringsFile(work_.file("install.iff").c_str());
    sandbox::writeFile(installDir_.file("Ashkeld.exe"), "game");
    std::string english = mainCaption();
    // A renderer is always found, so no DirectX box follows a successful install and the driver
    // only sees the main dialog.
    g_calls.rendererFound = true;
    // Two passes. In the first the install fails after the switch; in the second it succeeds and
    // the record names the second table's language.
    for (bool installed : {false, true}) {
        g_calls.installSucceeds = installed;
        g_calls.onInstall = [this, installed] {
            // The switch happens in both passes, so the failed pass shows the launcher going back
            // to the language it spoke before.
            ASSERT_TRUE(switchLanguage(0x0407)); // the player's pick in the options
            if (!installed)
                return;
            RegGame::setInstallDirectory(installDir_.path().c_str());
            RegGame::setInstalled(1);
            RegGame::setLanguage(0x0407);
        };
        ui::UiDriver driver;
        runMain(driver, [installed, english](HWND dialog) {
            click(dialog, IDC_INSTALL_PLAY);
            // First pass: caption equals `english`. Second pass: "Ashkeld (Deutsch)" from the
            // second table.
            EXPECT_EQ(ui::windowText(dialog), installed ? "Ashkeld (Deutsch)" : english);
            EXPECT_EQ(ui::itemText(dialog, IDC_VIEW_README),
                      installed ? "&Liesmich" : text(Str::mainReadmeLabel));
            if (installed)
                EXPECT_EQ(ui::itemText(dialog, IDC_INSTALL_PLAY), "&Spielen");
        });
        // Gives 0x0409 after the failed install and 0x0407 after the successful one.
        EXPECT_EQ(loadedLanguage(), installed ? 0x0407 : 0x0409);
    }
}

TEST_F(LauncherTest, RecordWhoseGameIsMissingIsForgottenWithOneNotice)
{
    recordInstallation(false);
    ui::UiDriver driver;
    HWND noticeOwner = nullptr;
    // The notice is queued before the main dialog's action. Its owner is checked afterwards to be
    // the main dialog, and its text is the missing-game message.
    driver.expect(text(Str::gameMissingCaption), [&](HWND box) {
        EXPECT_EQ(ui::boxText(box), text(Str::gameMissingText));
        noticeOwner = GetWindow(box, GW_OWNER);
        ui::press(box, IDOK);
    });
    HWND mainDialog = nullptr;
    runMain(driver, [&](HWND dialog) {
        mainDialog = dialog;
        EXPECT_EQ(ui::itemText(dialog, IDC_INSTALL_PLAY), text(Str::mainInstallLabel));
        EXPECT_FALSE(RegGame::record().installed);
        EXPECT_FALSE(sandbox::keyExists(kGameKey)); // the registry record is deleted
        EXPECT_FALSE(enabled(dialog, IDC_UNINSTALL));
        EXPECT_FALSE(enabled(dialog, IDC_SELECT_VIDEO_CARD));
        click(dialog, IDC_INSTALL_PLAY); // refreshes again: no second notice
    });
    // The notice is owned by the main dialog, so it appears on top of it.
    EXPECT_EQ(noticeOwner, mainDialog);
    // The forgotten record makes the button install, not play.
    EXPECT_EQ(g_calls.install, 1);
    EXPECT_EQ(g_calls.play, 0);
}

TEST_F(LauncherTest, FocusLeavesUninstallWhenItBecomesDisabled)
{
    recordInstallation(true);
    // Play clears the installed flag, so the refresh after the click turns the dialog back to its
    // Install state.
    g_calls.onPlay = [] { RegGame::setInstalled(0); }; // the game was removed meanwhile
    ui::UiDriver driver;
    runMain(driver, [](HWND dialog) {
        SetFocus(GetDlgItem(dialog, IDC_UNINSTALL));
        // If focus could not be put on Uninstall, the later focus check would prove nothing.
        ASSERT_EQ(GetFocus(), GetDlgItem(dialog, IDC_UNINSTALL));
        click(dialog, IDC_INSTALL_PLAY);
        EXPECT_FALSE(enabled(dialog, IDC_UNINSTALL));
        // The launcher moves focus to Install/Play when the control holding it becomes disabled.
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_INSTALL_PLAY));
        EXPECT_EQ(ui::itemText(dialog, IDC_INSTALL_PLAY), text(Str::mainInstallLabel));
    });
}

// ---------------------------------------------------------------------------------------------
// Ways out of the dialog

struct ExitCase {
    const char* name;
    bool installed;
    std::function<void(HWND)> leave;
    // What Launcher::run must return for this way out.
    bool uninstallRequested;
};

// gtest finds this by argument lookup and prints only the case name for a failing parameter.
void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << c.name;
}

class LauncherExitTest : public LauncherTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(LauncherExitTest, EndsTheDialogWithTheUninstallFlag)
{
    if (GetParam().installed)
        recordInstallation(true);
    ui::UiDriver driver;
    // The leave action goes in directly instead of through expectMain, because it has to end the
    // dialog itself.
    driver.expect(mainCaption(), GetParam().leave);
    EXPECT_EQ(Launcher::run(), GetParam().uninstallRequested);
    EXPECT_EQ(HwndStack::count(), 1);       // every way out pops the dialog
    // None of the ways out runs a program, Uninstall included.
    EXPECT_EQ(g_calls.executed.size(), 0u); // the uninstaller is started by start-up, not here
}

// Each way out becomes its own test. The last lambda turns the case name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Ways, LauncherExitTest,
    ::testing::Values(ExitCase{"Quit", true, [](HWND dialog) { ui::press(dialog, IDCANCEL); }, false},
                      ExitCase{"Escape", true,
                               [](HWND dialog) {
                                   // Posted to the ReadMe button, not sent, so the key goes
                                   // through the dialog's message loop as a real key press would.
                                   PostMessageA(GetDlgItem(dialog, IDC_VIEW_README), WM_KEYDOWN, VK_ESCAPE,
                                                0);
                               },
                               false},
                      ExitCase{"CloseBox", true,
                               [](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
                      ExitCase{"Uninstall", true, [](HWND dialog) { ui::press(dialog, IDC_UNINSTALL); },
                               true}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, CommandOneDoesNothing)
{
    ui::UiDriver driver;
    runMain(driver, [](HWND dialog) {
        // IDOK is command 1.
        click(dialog, IDOK);              // Enter while no button has the focus
        // The stack holds two entries while the dialog is up and one once it is gone.
        EXPECT_EQ(HwndStack::count(), 2); // the dialog is still up
        EXPECT_TRUE(IsWindowVisible(dialog));
    });
    // The counters are summed, so a call to any one of these services fails the check.
    EXPECT_EQ(g_calls.install + g_calls.play + g_calls.selectVideoCard, 0);
    EXPECT_TRUE(g_calls.executed.empty());
    EXPECT_TRUE(g_calls.opened.empty());
}

TEST_F(LauncherTest, RunResetsTheUninstallFlag)
{
    recordInstallation(true);
    {
        ui::UiDriver driver;
        driver.expect(mainCaption(), [](HWND dialog) { ui::press(dialog, IDC_UNINSTALL); });
        // The first run asks for an uninstall, so the second run must start from a cleared flag.
        ASSERT_TRUE(Launcher::run());
    }
    ui::UiDriver driver;
    // The empty action leaves only the Quit press that expectMain adds.
    EXPECT_FALSE(runMain(driver, [](HWND) {})); // a later Quit is not an uninstall
}

// ---------------------------------------------------------------------------------------------
// Install, renderer choice and the DirectX setup

TEST_F(LauncherTest, InstallWithRendererFoundOffersPlayAndNoDirectX)
{
    g_calls.installSucceeds = true;
    g_calls.rendererFound = true;
    // The hook writes the record a real install would leave, so the refresh after the click finds
    // the game.
    g_calls.onInstall = [this] { recordInstallation(true); };
    ui::UiDriver driver;
    runMain(driver, [](HWND dialog) {
        click(dialog, IDC_INSTALL_PLAY);
        EXPECT_EQ(ui::itemText(dialog, IDC_INSTALL_PLAY),
                  text(Str::mainPlayLabel)); // refreshed after the install
        EXPECT_TRUE(enabled(dialog, IDC_UNINSTALL));
        EXPECT_TRUE(enabled(dialog, IDC_SELECT_VIDEO_CARD));
    });
    // One renderer search follows the successful install. Since a renderer is found, no setup
    // program is executed.
    EXPECT_EQ(g_calls.autoSelect, 1);
    EXPECT_TRUE(g_calls.executed.empty());
}

TEST_F(LauncherTest, FailedInstallLooksForNoRenderer)
{
    ui::UiDriver driver;
    // installSucceeds defaults to false, so this install fails.
    runMain(driver, [](HWND dialog) { click(dialog, IDC_INSTALL_PLAY); });
    EXPECT_EQ(g_calls.install, 1);
    EXPECT_EQ(g_calls.autoSelect, 0);
}

// The disc's DirectX setup after an install without a usable renderer: the stand-in on CD-ROM
// drive m: ends with the chosen code, and only 1 asks Windows to restart.
class DirectXSetupTest : public LauncherTest, public ::testing::WithParamInterface<int> {};

TEST_P(DirectXSetupTest, RestartIsAskedForExactlyWhenSetupEndsWithOne)
{
    Launcher::services().execute = execute;
    ASSERT_TRUE(CopyFileA(ui::buildPath("Companions/Setup.exe").c_str(), "m:\\Setup.exe", FALSE));
    SetEnvironmentVariableA(kExitVariable, std::to_string(GetParam()).c_str());
    // rendererFound stays false, so the successful install leads to the no-renderer box and then
    // to the setup.
    g_calls.installSucceeds = true;
    ui::UiDriver driver;
    expectMain(driver, [](HWND dialog) { click(dialog, IDC_INSTALL_PLAY); });
    driver.expectBox(text(Str::noRendererCaption),
                     text(Str::noRendererFirstLine) + "\r\n" + text(Str::noRendererSecondLine), IDOK);
    Launcher::run();
    // Only 1 leads to a restart request. The other codes, 3010 included, leave the counter at 0.
    EXPECT_EQ(g_calls.restart, GetParam() == 1 ? 1 : 0);
    auto started = ui::standInLog(sandbox::readFile(log_));
    EXPECT_EQ(started["program"], "Setup.exe");
    // Compared in lower case, since the letters' case may differ from how the launcher spelled the
    // path.
    EXPECT_EQ(lower(started["commandLine"]), "m:\\setup.exe directx v5.0 setup");
    EXPECT_EQ(lower(started["directory"]), "m:\\"); // it runs in its own folder on the disc
}

// One test per exit code.
INSTANTIATE_TEST_SUITE_P(ExitCodes, DirectXSetupTest, ::testing::Values(0, 1, 2, 3010));

TEST_F(LauncherTest, DirectXSetupThatCannotStartAsksNoRestart)
{
    Launcher::services().execute = execute;
    // Plain text rather than a program, so the real execute finds the file but cannot start it.
    sandbox::writeFile("m:\\Setup.exe", "not a program");
    g_calls.installSucceeds = true;
    ui::UiDriver driver;
    expectMain(driver, [](HWND dialog) { click(dialog, IDC_INSTALL_PLAY); });
    driver.expectBox(text(Str::noRendererCaption),
                     text(Str::noRendererFirstLine) + "\r\n" + text(Str::noRendererSecondLine), IDOK);
    // The failure box comes after the no-renderer box and is dismissed with OK.
    driver.expect("(MISC (2)) Cannot execute file:", [](HWND box) { ui::press(box, IDOK); });
    Launcher::run();
    // The setup never ran, so no exit code could ask for a restart.
    EXPECT_EQ(g_calls.restart, 0);
}

TEST_F(LauncherTest, DirectXSetupNotFoundIsReportedAfterTheDiscPrompt)
{
    g_calls.installSucceeds = true;
    ui::UiDriver driver;
    expectMain(driver, [](HWND dialog) { click(dialog, IDC_INSTALL_PLAY); });
    driver.expectBox(text(Str::noRendererCaption),
                     text(Str::noRendererFirstLine) + "\r\n" + text(Str::noRendererSecondLine), IDOK);
    // With nothing on m:, the disc prompt appears. Answering Cancel gives up the search and leads
    // to the missing-setup message.
    driver.expectBox(text(Str::directXCaption), discPrompt(Str::mainDiscPrompt), IDCANCEL);
    driver.expectBox(text(Str::directXCaption), text(Str::directXMissingText), IDOK);
    Launcher::run();
    // Nothing found means nothing executed.
    EXPECT_TRUE(g_calls.executed.empty());
    EXPECT_EQ(g_calls.restart, 0);
}

TEST_F(LauncherTest, DirectXSetupFoundIsStartedWithItsArgumentsAndWaitedFor)
{
    // The fake execute never runs the file; the file only has to exist to be found.
    sandbox::writeFile("m:\\Setup.exe", "stand-in");
    g_calls.installSucceeds = true;
    ui::UiDriver driver;
    HWND mainDialog = nullptr;
    expectMain(driver, [&](HWND dialog) {
        mainDialog = dialog;
        click(dialog, IDC_INSTALL_PLAY);
    });
    driver.expectBox(text(Str::noRendererCaption),
                     text(Str::noRendererFirstLine) + "\r\n" + text(Str::noRendererSecondLine), IDOK);
    Launcher::run();
    ASSERT_EQ(g_calls.executed.size(), 1u);
    EXPECT_EQ(lower(g_calls.executed[0].path), "m:\\setup.exe");
    // Arguments are passed exactly, case kept, unlike the path, which is compared in lower case.
    EXPECT_EQ(g_calls.executed[0].arguments, "DirectX v5.0 Setup");
    EXPECT_EQ(g_calls.executed[0].hideWindow, mainDialog); // hidden while the setup runs
    EXPECT_TRUE(g_calls.executed[0].wait);
}

TEST_F(LauncherTest, RefusedRestartIsReported)
{
    sandbox::writeFile("m:\\Setup.exe", "stand-in");
    g_calls.installSucceeds = true;
    // execute reports 1, so a restart is asked for, and fakeRestart answers false.
    g_calls.exitCode = 1;
    g_calls.restartSucceeds = false;
    ui::UiDriver driver;
    expectMain(driver, [](HWND dialog) { click(dialog, IDC_INSTALL_PLAY); });
    driver.expectBox(text(Str::noRendererCaption),
                     text(Str::noRendererFirstLine) + "\r\n" + text(Str::noRendererSecondLine), IDOK);
    // The box text ends in the last error that fakeRestart set.
    driver.expectBox("(LAUN (3)) Restart Error:", "Launcher::offerDirectXSetup !ExitWindowsEx (5)", IDOK);
    Launcher::run();
    EXPECT_EQ(g_calls.restart, 1);
}

TEST_F(LauncherTest, ShutdownPrivilegeIsEnabledForTheRestart)
{
    HANDLE token = nullptr;
    // Opened with rights both to change privileges and to check them, since the test does both.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES shutdown = {};
    shutdown.PrivilegeCount = 1;
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &shutdown.Privileges[0].Luid));
    // An entry with zero attributes disables the privilege, so the check below starts from a known
    // state.
    AdjustTokenPrivileges(token, FALSE, &shutdown, 0, nullptr, nullptr); // disabled to start with
    // One privilege, which must be held, with no attributes asked for.
    PRIVILEGE_SET wanted = {1, PRIVILEGE_SET_ALL_NECESSARY, {{shutdown.Privileges[0].Luid, 0}}};
    BOOL held = TRUE;
    ASSERT_TRUE(PrivilegeCheck(token, &wanted, &held));
    // Held is false before the launcher acts, so the later true is the launcher's doing.
    ASSERT_FALSE(held);

    // The launcher changes the current process's token, which is the same token this handle refers
    // to.
    EXPECT_TRUE(Launcher::enableShutdownPrivilege());
    ASSERT_TRUE(PrivilegeCheck(token, &wanted, &held));
    EXPECT_TRUE(held); // ExitWindowsEx may now restart
    CloseHandle(token);
}

// ---------------------------------------------------------------------------------------------
// Read-me, joystick and OpenGL setup

TEST_F(LauncherTest, ReadmeOnTheDiscIsOpenedByTheShell)
{
    // The read-me sits at the root of m:, so it is found without a disc prompt.
    sandbox::writeFile("m:\\readme.txt", "read me");
    ui::UiDriver driver;
    HWND mainDialog = nullptr;
    runMain(driver, [&](HWND dialog) {
        mainDialog = dialog;
        click(dialog, IDC_VIEW_README);
    });
    ASSERT_EQ(g_calls.opened.size(), 1u);
    // The shell open is owned by the main dialog.
    EXPECT_EQ(g_calls.opened[0].first, mainDialog);
    EXPECT_EQ(lower(g_calls.opened[0].second), "m:\\readme.txt");
}

TEST_F(LauncherTest, ReadmeNotFoundOpensNothingAfterTheDiscPrompt)
{
    ui::UiDriver driver;
    expectMain(driver, [](HWND dialog) { click(dialog, IDC_VIEW_README); });
    // Cancel at the disc prompt gives up, and nothing is opened.
    driver.expectBox(text(Str::readmeCaption), discPrompt(Str::mainDiscPrompt), IDCANCEL);
    Launcher::run();
    EXPECT_TRUE(g_calls.opened.empty()); // and no message of its own
}

TEST_F(LauncherTest, JoystickAppletIsStartedThroughTheControlPanel)
{
    ui::UiDriver driver;
    HWND mainDialog = nullptr;
    runMain(driver, [&](HWND dialog) {
        mainDialog = dialog;
        click(dialog, IDC_CALIBRATE_JOYSTICK);
    });
    char windows[MAX_PATH];
    char system[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    GetSystemDirectoryA(system, sizeof system);
    ASSERT_EQ(g_calls.executed.size(), 1u);
    // Control.exe in the Windows folder is started with joy.cpl's full path in the system folder
    // as its one argument.
    EXPECT_EQ(g_calls.executed[0].path, std::string(windows) + "\\Control.exe");
    EXPECT_EQ(g_calls.executed[0].arguments, std::string(system) + "\\joy.cpl");
    EXPECT_EQ(g_calls.executed[0].hideWindow, mainDialog);
    // The launcher does not wait for the control panel to close.
    EXPECT_FALSE(g_calls.executed[0].wait);
}

TEST_F(LauncherTest, OpenGLSetupInTheCurrentFolderIsStarted)
{
    // Every real service is back, so the real shell starts OGLsetup.exe from the current folder.
    Launcher::resetServices(); // the real shell
    ASSERT_TRUE(CopyFileA(ui::buildPath("Companions/OGLsetup.exe").c_str(),
                          work_.file("OGLsetup.exe").c_str(), FALSE));
    SetEnvironmentVariableA(kExitVariable, "0");
    // The current folder is where the launcher looks for the setup. TearDown returns to the saved
    // folder.
    SetCurrentDirectoryA(work_.path().c_str());
    ui::UiDriver driver;
    runMain(driver, [](HWND dialog) { click(dialog, IDC_OPENGL_SETUP); }); // no failure message
    EXPECT_TRUE(driver.pumpUntil(
        [this] { return sandbox::readFile(log_).find("end\n") != std::string::npos; }, 10000));
    EXPECT_EQ(ui::standInLog(sandbox::readFile(log_))["program"], "OGLsetup.exe");
    EXPECT_TRUE(driver.pumpUntil([this] { return DeleteFileA(work_.file("OGLsetup.exe").c_str()) != FALSE; }))
        << "the stand-in did not end";
}

TEST_F(LauncherTest, OpenGLSetupMissingShowsItsMessage)
{
    Launcher::resetServices();
    SetCurrentDirectoryA(work_.path().c_str()); // a folder without OGLsetup.exe
    ui::UiDriver driver;
    expectMain(driver, [](HWND dialog) { click(dialog, IDC_OPENGL_SETUP); });
    // The failure box is dismissed with OK, after which expectMain's Quit ends the run.
    driver.expectBox(text(Str::openGLSetupFailedCaption), text(Str::openGLSetupFailedText), IDOK);
    Launcher::run();
}

// The launcher started in the root of the disc, with the OpenGL setup stand-in beside it, runs a
// whole install; the renderer choice is left out.
class LauncherInstallTest : public InstallRigTest {
  protected:
    void SetUp() override
    {
        InstallRigTest::SetUp();
        writeDisc(1000, 2000, 3000);
        ASSERT_TRUE(
            CopyFileA(ui::buildPath("Companions/OGLsetup.exe").c_str(), disc("OGLsetup.exe").c_str(), FALSE));
        SetEnvironmentVariableA(kLogVariable, log_.c_str());
        SetEnvironmentVariableA(kExitVariable, "0");
        // The renderer search always succeeds, so no DirectX box interrupts the install.
        Launcher::services().autoSelectRenderer = [](const DiscGl::Notes*) { return true; };
        // The disc root becomes the current folder, as when the launcher starts from the disc.
        SetCurrentDirectoryA(disc("").c_str());
    }
    void TearDown() override
    {
        // Returns to the build folder before the rig tears down the disc folders.
        SetCurrentDirectoryA(ui::buildPath("").c_str());
        Launcher::resetServices();
        SetEnvironmentVariableA(kLogVariable, nullptr);
        SetEnvironmentVariableA(kExitVariable, nullptr);
        InstallRigTest::TearDown();
    }

    // dir belongs to InstallRigTest, so it already exists when this member is built.
    std::string log_ = dir.file("standin.log");
};

TEST_F(LauncherInstallTest, OpenGLSetupBesideTheLauncherStartsAfterAnInstallIntoANewFolder)
{
    driver.expect(mainCaption(), [](HWND dialog) {
        click(dialog, IDC_INSTALL_PLAY);
        // Read straight after the install click, so the refresh has already turned the dialog to
        // Play.
        EXPECT_EQ(ui::itemText(dialog, IDC_INSTALL_PLAY), text(Str::mainPlayLabel)); // installed
        click(dialog, IDC_OPENGL_SETUP); // started, with no failure message
        ui::press(dialog, IDCANCEL);
    });
    // Queued after the main dialog, because the install's boxes come while the click is being
    // handled.
    expectInstallInto(dir.file("New Folder\\")); // the check of a missing folder, answered Yes
    Launcher::run();
    EXPECT_TRUE(driver.allMet());
    EXPECT_TRUE(driver.pumpUntil(
        [this] { return sandbox::readFile(log_).find("end\n") != std::string::npos; }, 10000));
    std::map<std::string, std::string> started = ui::standInLog(sandbox::readFile(log_));
    EXPECT_EQ(started["program"], "OGLsetup.exe");
    EXPECT_EQ(started["commandLine"], "\"OGLsetup.exe\"");   // the bare name, as before any install
    EXPECT_EQ(lower(started["directory"]), lower(disc(""))); // where the launcher was started
    EXPECT_TRUE(driver.pumpUntil([this] { return DeleteFileA(disc("OGLsetup.exe").c_str()) != FALSE; }))
        << "the stand-in did not end";
}

TEST_F(LauncherTest, SelectVideoCardOpensTheSelection)
{
    // The video card button is enabled only when there is a record.
    recordInstallation(true);
    ui::UiDriver driver;
    runMain(driver, [](HWND dialog) { click(dialog, IDC_SELECT_VIDEO_CARD); });
    EXPECT_EQ(g_calls.selectVideoCard, 1);
}

// ---------------------------------------------------------------------------------------------
// Without administrator rights

std::string ownProgram()
{
    char path[MAX_PATH];
    // The path of this test program, which is the file the elevated copy is started from.
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

// The build's first table is the English one, which names its language.
std::string installRequest(char drive)
{
    // For example, process 1234 and drive e give "/action:install /parent:1234 /drive:e
    // /lang:0409".
    return "/action:install /parent:" + std::to_string(GetCurrentProcessId()) + " /drive:" + drive +
           " /lang:0409";
}

struct RightsCase {
    const char* name;
    bool installed;
    int button;
    // Only Install starts an elevated copy; every other button does its work in this process.
    int elevatedStarts;
    std::function<int()> ownService; // how often the button's own work was done, here
};

void PrintTo(const RightsCase& c, std::ostream* out)
{
    *out << c.name;
}

class LauncherRightsTest : public LauncherTest, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(LauncherRightsTest, OnlyWhatWritesToTheMachineAsksForAnElevatedCopy)
{
    const RightsCase& c = GetParam();
    if (c.installed)
        recordInstallation(true);
    sandbox::writeFile("m:\\readme.txt", "read me");
    // The fake answers each elevated start by running it. starts() lists every shell start it saw.
    fake::ElevatedCopy copy(fake::ElevatedCopy::Answer::run);
    ui::UiDriver driver;
    runMain(driver, [&](HWND dialog) { click(dialog, c.button); });
    EXPECT_EQ(copy.starts().size(), static_cast<size_t>(c.elevatedStarts));
    EXPECT_EQ(c.ownService(), 1); // done once: in this process, or in the copy for Install
}

// Play and VideoCard need a record, and the others run without one. ReadMe and OpenGLSetup both
// count shell opens, and Joystick counts executes.
INSTANTIATE_TEST_SUITE_P(
    Buttons, LauncherRightsTest,
    ::testing::Values(RightsCase{"Install", false, IDC_INSTALL_PLAY, 1, [] { return g_calls.install; }},
                      RightsCase{"Play", true, IDC_INSTALL_PLAY, 0, [] { return g_calls.play; }},
                      RightsCase{"ReadMe", false, IDC_VIEW_README, 0,
                                 [] { return static_cast<int>(g_calls.opened.size()); }},
                      RightsCase{"Joystick", false, IDC_CALIBRATE_JOYSTICK, 0,
                                 [] { return static_cast<int>(g_calls.executed.size()); }},
                      RightsCase{"OpenGLSetup", false, IDC_OPENGL_SETUP, 0,
                                 [] { return static_cast<int>(g_calls.opened.size()); }},
                      RightsCase{"VideoCard", true, IDC_SELECT_VIDEO_CARD, 0,
                                 [] { return g_calls.selectVideoCard; }}),
    [](const ::testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, UnelevatedInstallRunsInAnElevatedCopyAndShowsWhatItLeft)
{
    g_calls.installSucceeds = true;
    g_calls.onInstall = [this] { recordInstallation(true); };
    sandbox::writeFile("m:\\Setup.exe", "stand-in");
    // This drive goes into the request as /drive:e.
    RegGame::setSourceDrive('e'); // a drive letter the player gave on the command line
    fake::ElevatedCopy copy(fake::ElevatedCopy::Answer::run);
    ui::UiDriver driver;
    HWND mainDialog = nullptr;
    expectMain(driver, [&](HWND dialog) {
        mainDialog = dialog;
        click(dialog, IDC_INSTALL_PLAY);
        EXPECT_EQ(ui::itemText(dialog, IDC_INSTALL_PLAY),
                  text(Str::mainPlayLabel)); // read back from the registry
        EXPECT_TRUE(enabled(dialog, IDC_UNINSTALL));
        // The main dialog is enabled again once the copy has finished.
        EXPECT_TRUE(IsWindowEnabled(dialog));
    });
    driver.expectBox(text(Str::noRendererCaption),
                     text(Str::noRendererFirstLine) + "\r\n" + text(Str::noRendererSecondLine),
                     IDOK); // no renderer: the copy offers DirectX
    Launcher::run();
    EXPECT_TRUE(driver.allMet());
    ASSERT_EQ(copy.starts().size(), 1u);
    const fake::ShellStart& start = copy.starts()[0];
    EXPECT_EQ(start.verb, "runas");
    EXPECT_EQ(start.file, ownProgram());
    // The request carries this process's id, the drive set above and the first table's language.
    EXPECT_EQ(start.parameters, installRequest('e'));
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    EXPECT_EQ(lower(start.directory), lower(system)); // not the folder this launcher runs in
    EXPECT_EQ(start.owner, mainDialog);
    EXPECT_TRUE(start.mask & SEE_MASK_NOCLOSEPROCESS); // so it can be waited for
    EXPECT_EQ(copy.actionsRun(), 1);
    EXPECT_FALSE(copy.ownerEnabledWhileRunning()); // the copy ran while messages were handled
    EXPECT_EQ(g_calls.install, 1);
    EXPECT_EQ(g_calls.autoSelect, 1); // the renderer choice and the DirectX setup belong to the copy
    ASSERT_EQ(g_calls.executed.size(), 1u);
    // The DirectX setup on m: was executed once, by the copy.
    EXPECT_EQ(lower(g_calls.executed[0].path), "m:\\setup.exe");
}

TEST_F(LauncherTest, RefusedRightsChangeNothingAndSaySo)
{
    struct Case {
        fake::ElevatedCopy::Answer answer;
        std::string caption;
        std::string message;
    };
    // Declining shows the launcher's own caption and text. A failure shows an error box whose text
    // starts with this program's path.
    const Case cases[] = {
        {fake::ElevatedCopy::Answer::decline, text(Str::rightsDeclinedCaption),
         text(Str::rightsDeclinedText)},
        {fake::ElevatedCopy::Answer::fail, "(LAUN (4)) Elevation Error:", ownProgram() + ", 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Both cases run in one test, so the answers and counters are reset here instead of by
        // SetUp.
        g_calls = Calls();
        g_calls.installSucceeds = true;
        g_calls.onInstall = [this] { recordInstallation(true); };
        fake::ElevatedCopy copy(c.answer);
        ui::UiDriver driver;
        HWND mainDialog = nullptr;
        HWND owner = nullptr;
        expectMain(driver, [&](HWND dialog) {
            mainDialog = dialog;
            click(dialog, IDC_INSTALL_PLAY);
            // The label stays Install because nothing was recorded.
            EXPECT_EQ(ui::itemText(dialog, IDC_INSTALL_PLAY), text(Str::mainInstallLabel));
        });
        driver.expect(c.caption, [&](HWND box) {
            EXPECT_EQ(ui::boxText(box), c.message);
            owner = GetWindow(box, GW_OWNER);
            ui::press(box, IDOK);
        });
        Launcher::run();
        EXPECT_TRUE(driver.allMet());
        EXPECT_EQ(owner, mainDialog);
        EXPECT_EQ(copy.actionsRun(), 0);
        EXPECT_EQ(g_calls.install, 0);
        // Neither a refused nor a failed start leaves a registry record behind.
        EXPECT_FALSE(sandbox::keyExists(kGameKey)); // no record
        EXPECT_FALSE(sandbox::fileExists(installDir_.file("Ashkeld.exe")));
    }
}

// What a launcher without administrator rights would write holds in memory for its run; the
// registry keeps what it had.
TEST_F(LauncherTest, UnelevatedForgettingOfAMissingGameLeavesTheRegistryAlone)
{
    recordInstallation(false);
    // From here on, record changes stay in memory and are not written to the registry.
    RegGame::keepChangesInMemory(true);
    ui::UiDriver driver;
    driver.expectBox(text(Str::gameMissingCaption), text(Str::gameMissingText), IDOK);
    runMain(driver, [&](HWND dialog) {
        EXPECT_EQ(ui::itemText(dialog, IDC_INSTALL_PLAY),
                  text(Str::mainInstallLabel)); // forgotten for this run
        EXPECT_FALSE(RegGame::record().installed);
        // The key is still in the registry even though this run has forgotten the game.
        EXPECT_TRUE(sandbox::keyExists(kGameKey));
    });
    EXPECT_TRUE(driver.allMet());
    // The saved record still names the install folder.
    EXPECT_EQ(sandbox::recordText("Installed To:"), installDir_.path());
}

TEST_F(LauncherTest, UnelevatedDiscFoundElsewhereIsHandedToTheCopyNotSaved)
{
    // The saved record names m: as the source drive.
    RegGame::setSourceDrive('m');
    ASSERT_TRUE(RegGame::save());
    RegGame::keepChangesInMemory(true);
    // The read-me exists only on the second CD drive, so the launcher has to look beyond m: to
    // find the disc.
    sandbox::writeFile(sandbox::cdRoot(1) + "readme.txt", "read me");
    fake::ElevatedCopy copy(fake::ElevatedCopy::Answer::run);
    ui::UiDriver driver;
    runMain(driver, [&](HWND dialog) {
        click(dialog, IDC_VIEW_README);
        EXPECT_EQ(sandbox::recordText("Installed From:"), "m:\\"); // not saved ...
        click(dialog, IDC_INSTALL_PLAY);
    });
    ASSERT_EQ(g_calls.opened.size(), 1u);
    // Opened from n:, where the disc was found.
    EXPECT_EQ(lower(g_calls.opened[0].second), "n:\\readme.txt");
    ASSERT_EQ(copy.starts().size(), 1u);
    EXPECT_EQ(copy.starts()[0].parameters, installRequest('n')); // ... but where the next install looks
}

TEST_F(LauncherTest, UninstallerIsStartedThroughTheShellFromTheInstallFolder)
{
    recordInstallation(true);
    std::string uninstaller = installDir_.file("uninstal.exe");
    {
        // The shell start is checked inside this scope, so this fake is gone before the declining
        // one below is made.
        fake::ElevatedCopy shell(fake::ElevatedCopy::Answer::run);
        startUninstaller(uninstaller.c_str());
        ASSERT_EQ(shell.starts().size(), 1u);
        const fake::ShellStart& start = shell.starts()[0];
        EXPECT_EQ(start.verb, "<none>"); // its manifest asks for the rights, on systems that have them
        EXPECT_EQ(start.file, uninstaller);
        EXPECT_EQ(start.parameters, "<none>");
        EXPECT_EQ(start.directory, installDir_.path());
        EXPECT_FALSE(start.mask & SEE_MASK_NOCLOSEPROCESS); // not waited for
    }
    // A declined start of the uninstaller shows the same notice as a declined install.
    fake::ElevatedCopy declined(fake::ElevatedCopy::Answer::decline);
    ui::UiDriver driver;
    driver.expectBox(text(Str::rightsDeclinedCaption), text(Str::rightsDeclinedText), IDOK);
    startUninstaller(uninstaller.c_str());
    EXPECT_TRUE(driver.allMet());
}

// ---------------------------------------------------------------------------------------------
// The picture

Picture::DibView coverArtwork()
{
    // The dialog's background picture, read from this program's resources.
    return ui::programBitmap(IDB_BACKGROUND);
}

TEST_F(LauncherTest, CoverArtworkIsAn8BitPictureWithFullColourTable)
{
    Picture::DibView dib = coverArtwork();
    ASSERT_NE(dib.header, nullptr);
    EXPECT_EQ(dib.header->biWidth, 210);
    EXPECT_EQ(dib.header->biHeight, 250);
    EXPECT_EQ(dib.header->biBitCount, 8);
    EXPECT_EQ(dib.header->biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(dib.colourCount, 256);
    std::vector<bool> used(256);
    int distinct = 0;
    // DIB rows are padded to a multiple of four bytes. Each 210-pixel row of one byte per pixel
    // takes 212 bytes, so 212 × 250 covers every row, padding included.
    for (int i = 0; i < 212 * 250; ++i) {
        distinct += used[dib.bits[i]] ? 0 : 1;
        used[dib.bits[i]] = true;
    }
    EXPECT_GT(distinct, 128); // a picture, not a flat fill
}

TEST_F(LauncherTest, PictureControlIsPaintedByTheLauncherAndKeepsItsFrame)
{
    ui::UiDriver driver;
    runMain(driver, [](HWND dialog) {
        HWND picture = GetDlgItem(dialog, IDC_BACKGROUND);
        EXPECT_EQ(GetWindowLongPtrA(picture, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Picture::paintProc));
        // Dialog units: left 6, top 7, width 144, height 158. MapDialogRect turns them into pixels
        // for the dialog's font.
        RECT frame = {6, 7, 6 + 144, 7 + 158}; // the template's rectangle
        MapDialogRect(dialog, &frame);
        RECT placed;
        GetWindowRect(picture, &placed);
        // The two points of the screen rectangle are mapped into the dialog's client coordinates
        // for comparison with the frame.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, frame.left);
        EXPECT_EQ(placed.top, frame.top);
        EXPECT_EQ(placed.right, frame.right);
        EXPECT_EQ(placed.bottom, frame.bottom);

        // Painted over a sentinel fill, the picture covers the whole client area, stretched.
        RECT client;
        GetClientRect(picture, &client);
        // The sentinel fill goes down first, so any pixel the picture fails to cover keeps a
        // colour that would not match the source.
        ui::repaintOverSentinel(picture);
        HDC dc = GetDC(picture);
        Picture::DibView dib = coverArtwork();
        const POINT samples[] = {{0, 0},
                                 {client.right - 1, client.bottom - 1},
                                 {client.right / 2, client.bottom / 2},
                                 {client.right * 152 / 210, client.bottom * 78 / 250},
                                 {client.right - 1, 0},
                                 {client.right * 158 / 210, client.bottom * 190 / 250}};
        for (POINT at : samples) {
            COLORREF shown = GetPixel(dc, at.x, at.y);
            // Scales back to picture coordinates. On a client area 300 wide, x = 299 gives 299 ×
            // 210 / 300 = 209, the last column.
            int sourceX = at.x * dib.header->biWidth / client.right;
            int sourceY = at.y * dib.header->biHeight / client.bottom;
            EXPECT_TRUE(ui::nearSourcePixel(dib, sourceX, sourceY, shown))
                << at.x << "," << at.y << ": " << std::hex << shown;
        }
        ReleaseDC(picture, dc);
    });
}

// Packed bitmaps as bytes: a header, `tableColours` colour entries and `pixelBytes` of pixels.
std::vector<uint32_t> packedDib(int width, int height, int bitCount, DWORD clrUsed, int tableColours,
                                size_t pixelBytes, DWORD compression = BI_RGB)
{
    // For example, a 40-byte header, 4 colours of 4 bytes and 8 pixel bytes come to 64 bytes.
    size_t bytes = sizeof(BITMAPINFOHEADER) + tableColours * sizeof(RGBQUAD) + pixelBytes;
    // Rounded up to whole words and zero-filled, so the table and pixels are zero and the header
    // starts word-aligned. The 64 bytes become 16 words.
    std::vector<uint32_t> words((bytes + 3) / 4, 0);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = compression;
    header.biClrUsed = clrUsed;
    // Only the header is written; the colours and pixels stay zero.
    memcpy(words.data(), &header, sizeof header);
    return words;
}

struct DibCase {
    const char* name;
    std::vector<uint32_t> data;
    // Can be shorter than the buffer, to offer a truncated bitmap.
    size_t size; // bytes offered, from the start of data
    bool valid;
    int colourCount;
    size_t bitsOffset;
};

void PrintTo(const DibCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<DibCase> dibCases()
{
    // The whole buffer, including any rounding up to a word.
    auto full = [](std::vector<uint32_t> words) { return words.size() * 4; };
    std::vector<DibCase> cases;
    auto add = [&](const char* name, std::vector<uint32_t> data, size_t size, bool valid, int colours,
                   size_t offset) {
        cases.push_back({name, std::move(data), size, valid, colours, offset});
    };
    auto small = packedDib(3, 2, 8, 4, 4, 8);
    // Three 8-bit pixels pad to a 4-byte row, so two rows take 8 bytes. The pixels start after 40
    // + 4 × 4 = 56 bytes.
    add("FourColoursTwoRows", small, full(small), true, 4, 40 + 16);
    auto whole = packedDib(4, 1, 8, 0, 256, 4);
    // biClrUsed 0 at 8 bits means a 256-entry table, so the pixels start at 40 + 256 × 4 = 1064.
    add("NoColourCountMeansFullTable", whole, full(whole), true, 256, 40 + 1024);
    // Offers 1040 bytes, 24 short of the 1064 the table alone needs.
    add("TableCutShort", whole, 40 + 1000, false, 0, 0);
    // Offers 63 bytes, one short of the end of the second 4-byte row.
    add("LastRowCutShort", small, 40 + 16 + 7, false, 0, 0);
    // Offers 39 bytes, one short of the 40-byte header.
    add("HeaderCutShort", small, 39, false, 0, 0);
    // Two 24-bit pixels take 6 bytes, padded to an 8-byte row. There is no table, so the pixels
    // start at 40.
    auto trueColour = packedDib(2, 2, 24, 0, 0, 16);
    add("TrueColourHasNoTable", trueColour, full(trueColour), true, 0, 40);
    auto compressed = packedDib(3, 2, 8, 4, 4, 8, BI_RLE8);
    add("CompressedIsRefused", compressed, full(compressed), false, 0, 0);
    // A colour count of 0xFFFFFFFF, whose table size overflows.
    auto hugeTable = packedDib(3, 2, 8, 0xFFFFFFFF, 4, 8);
    add("HugeColourCountIsRefused", hugeTable, full(hugeTable), false, 0, 0);
    // Rows of 0x7FFFFFFF 32-bit pixels are far larger than any size the buffer could offer.
    auto hugeRows = packedDib(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 0, 16);
    add("RowsOverflowingTheSizeAreRefused", hugeRows, full(hugeRows), false, 0, 0);
    // A negative height stores rows top down. The size still counts two rows, so the offsets match
    // the positive-height case.
    auto bottomUp = packedDib(3, -2, 8, 4, 4, 8);
    add("TopDownRowsCount", bottomUp, full(bottomUp), true, 4, 40 + 16);
    return cases;
}

class ParseDibTest : public ::testing::TestWithParam<DibCase> {};

TEST_P(ParseDibTest, ChecksEveryPartLiesInsideTheData)
{
    const DibCase& c = GetParam();
    Picture::DibView view;
    ASSERT_EQ(Picture::parseDib(c.data.data(), c.size, view), c.valid);
    if (!c.valid) {
        EXPECT_EQ(view.header, nullptr); // nothing is handed out from a refused bitmap
        return;
    }
    const BYTE* start = reinterpret_cast<const BYTE*>(c.data.data());
    EXPECT_EQ(view.colourCount, c.colourCount);
    // The colour table starts right after the 40-byte header, even when it has no entries.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(view.colours), start + 40);
    EXPECT_EQ(view.bits, start + c.bitsOffset);
}

// One test per case, named after it.
INSTANTIATE_TEST_SUITE_P(Cases, ParseDibTest, ::testing::ValuesIn(dibCases()),
                         [](const ::testing::TestParamInfo<DibCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LauncherDeathTest, DialogThatCannotBeCreatedIsFatal)
{
    // Runs in a child process that must exit with code 3 after writing the fatal box's text to
    // stderr, since boxes go there instead of the screen.
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            AppStart start(GetModuleHandleA("kernel32.dll")); // a module without template 101
            Launcher::run();
        },
        ::testing::ExitedWithCode(3),
        "BOX\\[Fatal\\]: \\(LAUN \\(1\\)\\) Launcher Error: !create DialogBox \\(-1\\)");
}

} // namespace
