// The rights each program runs with, seen from outside: the manifests of the built programs, an
// install of a launcher without administrator rights done by the elevated copy it starts (under
// Wine "runas" simply starts the program), copies that must not run, and the uninstall entry as
// the system's list of programs uses it.
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "Startup.h"
#include "UiDriver.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kNotElevatedVariable = "ASHKELD_TEST_NOT_ELEVATED";
constexpr const char* kLauncherMutex = "KT: Ashkeld Launcher/Installer Mutex";

std::string manifestOf(const std::string& program)
{
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return "<not loaded>";
    std::string text = "<no manifest>";
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_MANIFEST), MAKEINTRESOURCEA(24)); // RT_MANIFEST
    if (HGLOBAL loaded = found ? LoadResource(module, found) : nullptr)
        text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

size_t count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

TEST(ManifestTest, LauncherAsksForThePlayersRightsAndTheUninstallerForAnAdministrators)
{
    const std::pair<const char*, const char*> programs[] = {
        {"Launcher.exe", "level=\"asInvoker\""},
        {"Uninstall/uninstal.exe", "level=\"requireAdministrator\""},
    };
    for (const auto& program : programs) {
        std::string manifest = manifestOf(ui::buildPath(program.first));
        SCOPED_TRACE(program.first + std::string(": ") + manifest);
        EXPECT_EQ(count(manifest, "<requestedExecutionLevel "), 1u);
        EXPECT_EQ(count(manifest, program.second), 1u);
        EXPECT_EQ(count(manifest, "uiAccess=\"false\""), 1u);
        EXPECT_EQ(count(manifest, "Microsoft.Windows.Common-Controls"), 1u); // still the version 6 look
    }
}

// A visible, enabled dialog or box of any process with this caption, other than besides (a main
// dialog may carry the caption of a box it shows).
HWND waitForWindow(const std::string& caption, DWORD timeoutMs = 15000, HWND besides = nullptr)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
        for (HWND box = FindWindowExA(nullptr, nullptr, "#32770", caption.c_str()); box;
             box = FindWindowExA(nullptr, box, "#32770", caption.c_str()))
            if (box != besides && IsWindowVisible(box) && IsWindowEnabled(box))
                return box;
    }
    return nullptr;
}

bool waitUntil(const std::function<bool()>& done, DWORD timeoutMs = 15000)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20))
        if (done())
            return true;
    return done();
}

DWORD processOf(HWND window)
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return id;
}

class RightsProgramTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        sandbox::clearCdDrives();
    }
    void TearDown() override
    {
        SetEnvironmentVariableA(kNotElevatedVariable, nullptr);
        SetEnvironmentVariableA("ASHKELD_STANDIN_LOG", nullptr);
        SetEnvironmentVariableA("ASHKELD_STANDIN_EXIT", nullptr);
        sandbox::clearCdDrives();
        StartupTest::TearDown();
    }

    sandbox::CleanRegistry registry_;
    sandbox::TempDir work_;
};

TEST_F(RightsProgramTest, UnelevatedLauncherInstallsThroughAnElevatedCopyOfItself)
{
    std::string disc = sandbox::cdRoot(0);
    for (const char* name : {"minimum.cfg", "medium.cfg", "maximum.cfg"})
        sandbox::writeFile(disc + "install\\" + name, "Ashkeld.exe \"\"\r\n");
    sandbox::writeFile(disc + "install\\programs.cfg", "// nothing for the Start menu\r\n");
    sandbox::writeFile(disc + "Ashkeld.exe", "game");
    SetEnvironmentVariableA(kNotElevatedVariable, "1"); // inherited by the launcher, and its copy

    std::string label;
    ui::ProgramRun run;
    run.expect(getText(Str::mainCaption), [&](HWND main) {
        ui::press(main, IDC_INSTALL_PLAY);
        HWND options = waitForWindow(getText(Str::optionsCaption));
        ASSERT_NE(options, nullptr) << "the copy was refused or did not start";
        DWORD copy = processOf(options);
        EXPECT_NE(copy, processOf(main)); // the install runs in another process ...
        EXPECT_EQ(ui::lower(ui::imageOf(copy)), ui::lower(ui::buildPath("Launcher.exe"))); // ... of ours
        EXPECT_FALSE(IsWindowEnabled(main)); // while the launcher waits for it
        ui::press(options, IDCANCEL);
        HWND cancelled =
            waitForWindow(getText(Str::installCancelledCaption)); // the copy says the install did not happen
        ASSERT_NE(cancelled, nullptr);
        EXPECT_EQ(ui::boxText(cancelled), getText(Str::installCancelledText));
        EXPECT_EQ(processOf(cancelled), copy);
        ui::press(cancelled, IDOK);
        EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
        label = ui::itemText(main, IDC_INSTALL_PLAY);
        ui::press(main, IDCANCEL);
    });
    ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), "");
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(label, getText(Str::mainInstallLabel)); // cancelled in the copy: still Install
}

TEST_F(RightsProgramTest, CopiesThatMustNotRunEndAtOnceWithoutAWindow)
{
    HANDLE launcher = CreateMutexA(nullptr, TRUE, kLauncherMutex); // held by "a launcher": this test
    const std::string self = std::to_string(GetCurrentProcessId());
    const struct {
        std::string commandLine;
        DWORD exitCode;
    } cases[] = {
        // the parent named is not a launcher: its mutex refuses the copy, as any launcher's would
        {"/action:install /parent:" + self + " /drive:M", 0},
        {"/action:videocard /parent:" + self + " /card:2,1,0,41", 0},
        // a command line that names an action wrongly does nothing at all
        {"/action:install /parent:" + self + " /drive:M and more", 2},
        {"/action:format /parent:1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        ui::ProgramRun run; // any window fails the test
        ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), c.commandLine);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.captions.empty());
    }
    ReleaseMutex(launcher);
    CloseHandle(launcher);
    EXPECT_FALSE(sandbox::keyExists(sandbox::kGameKey)); // no card recorded
}

// The test renderer at path, with its answers beside it (Companions/Renderers/GlTest.cpp).
void placeRenderer(const std::string& path, const std::string& settings)
{
    sandbox::writeFile(path, "");
    ASSERT_TRUE(CopyFileA(ui::buildPath("Companions/testgl.dll").c_str(), path.c_str(), FALSE)) << path;
    sandbox::writeFile(path.substr(0, path.size() - 4) + ".txt", settings);
}

bool loaded(const std::string& library)
{
    return sandbox::fileExists(library.substr(0, library.size() - 4) + ".log");
}

void writeLists(const std::string& root, const std::string& entries)
{
    for (const char* name : {"minimum.cfg", "medium.cfg", "maximum.cfg"})
        sandbox::writeFile(root + "install\\" + name, "Ashkeld.exe \"\"\r\n" + entries);
    sandbox::writeFile(root + "install\\programs.cfg", "// nothing for the Start menu\r\n");
    sandbox::writeFile(root + "Ashkeld.exe", "game");
}

// The folder the player chose already holds a library nobody installed; the copy, which has
// administrator rights, loads only the disc's renderer and records it.
TEST_F(RightsProgramTest, ElevatedCopyProbesTheDiscsRendererNotOnePlantedInTheChosenFolder)
{
    std::string disc = sandbox::cdRoot(0);
    writeLists(disc, "game\\gl_5.dll \"\"\r\n");
    placeRenderer(disc + "game\\gl_5.dll", "description=Disc Five\npriority=3\n");
    std::string folder = work_.file("Ashkeld\\");
    placeRenderer(folder + "gl_9.dll", "description=Planted\npriority=99\n");
    RegGame::resetToDefaults();
    RegGame::setInstallDirectory(folder.c_str()); // proposed by the options dialog
    ASSERT_TRUE(RegGame::save());
    SetEnvironmentVariableA(kNotElevatedVariable, "1");

    std::string label;
    ui::ProgramRun run;
    run.expect(getText(Str::mainCaption), [&](HWND main) {
        ui::press(main, IDC_INSTALL_PLAY);
        HWND options = waitForWindow(getText(Str::optionsCaption));
        ASSERT_NE(options, nullptr) << "the copy did not start";
        EXPECT_NE(processOf(options), processOf(main));
        EXPECT_EQ(ui::itemText(options, IDC_OPT_DIRECTORY), folder);
        ui::press(options, IDC_OPT_INSTALL); // the folder exists: nothing more is asked
        EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(main) != FALSE; }, 60000));
        label = ui::itemText(main, IDC_INSTALL_PLAY);
        ui::press(main, IDCANCEL);
    });
    ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), "", "", 90000);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(label, getText(Str::mainPlayLabel));
    EXPECT_EQ(sandbox::recordText("Video Card Description:"), "Disc Five");
    EXPECT_FALSE(loaded(folder + "gl_9.dll")); // its DllMain never ran
    EXPECT_FALSE(loaded(folder + "gl_5.dll")); // nor that of the installed copy
    EXPECT_TRUE(loaded(disc + "game\\gl_5.dll"));
    RegGame::releaseRecord();
}

// The player picks German in the install options, on either road: the launcher with the rights
// installs in its own process; one without them through its elevated copy, where the options
// then show. The game is installed with the German files and records German, and the launcher
// speaks German afterwards.
TEST_F(RightsProgramTest, TheLanguagePickedInTheOptionsIsInstalledAndSpokenAfterwards)
{
    std::string disc = sandbox::cdRoot(0);
    writeLists(disc, "game\\gl_5.dll \"\"\r\n");
    placeRenderer(disc + "game\\gl_5.dll", "description=Disc Five\npriority=3\n");
    sandbox::writeFile(disc + "install\\0407\\maximum.cfg", "Liesmich.txt \"\"\r\n");
    sandbox::writeFile(disc + "Liesmich.txt", "Hallo");
    ASSERT_TRUE(switchLanguage(0x0407)); // the German texts, as the launcher will show them
    const std::string germanOptions = getText(Str::optionsCaption);
    const std::string germanPlay = getText(Str::mainPlayLabel);
    ASSERT_TRUE(switchLanguage(0x0409));
    for (bool elevated : {true, false}) {
        SCOPED_TRACE(elevated ? "with the rights" : "through the elevated copy");
        std::string folder = work_.file(elevated ? "Elevated\\" : "Copy\\");
        CreateDirectoryA(folder.c_str(), nullptr); // an existing folder: nothing more is asked
        RegGame::resetToDefaults();
        RegGame::setInstallDirectory(folder.c_str()); // proposed by the options dialog
        ASSERT_TRUE(RegGame::save());
        SetEnvironmentVariableA(kNotElevatedVariable, elevated ? nullptr : "1");

        std::string label;
        ui::ProgramRun run;
        run.expect(getText(Str::mainCaption), [&](HWND main) {
            ui::press(main, IDC_INSTALL_PLAY);
            HWND options = waitForWindow(getText(Str::optionsCaption));
            ASSERT_NE(options, nullptr);
            HWND list = GetDlgItem(options, IDC_OPT_LANGUAGE);
            ASSERT_NE(list, nullptr);
            SendMessageA(list, CB_SETCURSEL, 1, 0); // Deutsch, after English
            SendMessageA(options, WM_COMMAND, MAKEWPARAM(IDC_OPT_LANGUAGE, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list));
            EXPECT_EQ(ui::windowText(options), germanOptions);
            ui::press(options, IDC_OPT_INSTALL);
            EXPECT_TRUE(waitUntil(
                [&] { return IsWindowEnabled(main) && ui::itemText(main, IDC_INSTALL_PLAY) == germanPlay; },
                60000));
            label = ui::itemText(main, IDC_INSTALL_PLAY);
            ui::press(main, IDCANCEL);
        });
        ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), "", "", 90000);
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(label, germanPlay);
        EXPECT_EQ(sandbox::recordNumber("Language"), 0x0407u);
        EXPECT_EQ(sandbox::readFile(folder + "Liesmich.txt"), "Hallo");
        RegGame::deleteRecord(); // the next round installs afresh
        RegGame::releaseRecord();
    }
}

// A copy started by any program of the player's: the drive it is told, a fixed one filled with
// install lists and a DirectX setup, is not read, nor the install.iff of the folder it starts in;
// with no disc in a CD-ROM drive it asks for one, installs nothing and starts nothing.
TEST_F(RightsProgramTest, CopyTakesNeitherTheDriveItIsToldNorTheTextsOfItsCurrentFolder)
{
    const std::string self = std::to_string(GetCurrentProcessId());
    const struct {
        const char* name;
        std::string drive;
        std::string workDir;
    } cases[] = {
        {"current folder", "M", work_.path()},
        {"fixed drive", "T", ""},
    };
    std::string log = work_.file("standin.log");
    SetEnvironmentVariableA("ASHKELD_STANDIN_LOG", log.c_str());
    SetEnvironmentVariableA("ASHKELD_STANDIN_EXIT", "0");
    sandbox::writeFile(work_.file("install.iff"), "not a string table");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string root = ui::lower(c.drive) + ":\\";
        if (c.drive == "T") {
            if (GetDriveTypeA(root.c_str()) != DRIVE_FIXED)
                GTEST_SKIP() << "no drive t: in this prefix (the machine did not allow mounting a tmpfs)";
            writeLists(root, "");
            ASSERT_TRUE(CopyFileA(ui::buildPath("Companions/Setup.exe").c_str(), (root + "Setup.exe").c_str(),
                                  FALSE));
        }
        ui::ProgramRun run;
        run.expectBox(getText(Str::gameName),
                      std::string(getText(Str::discPromptStart)) + " " + getText(Str::installDiscPrompt),
                      IDCANCEL)
            .expectBox(getText(Str::installCancelledCaption), getText(Str::installCancelledText), IDOK);
        ui::ProgramResult result =
            run.run(ui::buildPath("Launcher.exe"), "/action:install /parent:" + self + " /drive:" + c.drive,
                    c.workDir);
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(result.captions,
                  (std::vector<std::string>{getText(Str::gameName), getText(Str::installCancelledCaption)}));
        EXPECT_EQ(sandbox::readFile(log), ""); // no setup started
        EXPECT_FALSE(sandbox::keyExists(sandbox::kGameKey));
        if (c.drive == "T")
            sandbox::removeTree(root);
    }
}

// The elevated install into a folder a normal user prepared: a link where the install would write
// stops it with the message naming the link, before anything is written where the link leads.
TEST_F(RightsProgramTest, InstallStopsAtALinkInAPreparedFolder)
{
    std::string disc = sandbox::cdRoot(0);
    for (const char* name : {"minimum.cfg", "medium.cfg", "maximum.cfg"})
        sandbox::writeFile(disc + "install\\" + name, "data\\a.dat data\r\nAshkeld.exe \"\"\r\n");
    sandbox::writeFile(disc + "install\\programs.cfg", "// nothing for the Start menu\r\n");
    sandbox::writeFile(disc + "data\\a.dat", "a");
    sandbox::writeFile(disc + "Ashkeld.exe", "game");
    std::string folder = work_.file("Game\\");
    sandbox::writeFile(work_.file("elsewhere\\keep.txt"), "keep");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    sandbox::UnixLink link(folder + "data", "../elsewhere");
    ASSERT_TRUE(link.made());
    RegGame::resetToDefaults();
    RegGame::setInstallDirectory(folder.c_str()); // proposed by the options dialog
    ASSERT_TRUE(RegGame::save());
    RegGame::releaseRecord();

    std::string proposed;
    std::string shown;
    std::string label;
    ui::ProgramRun run; // the box and the main dialog share their caption: each is told apart here
    run.expect(getText(Str::mainCaption), [&](HWND main) {
        ui::press(main, IDC_INSTALL_PLAY);
        HWND options = waitForWindow(getText(Str::optionsCaption));
        ASSERT_NE(options, nullptr);
        proposed = ui::itemText(options, IDC_OPT_DIRECTORY);
        ui::press(options, IDC_OPT_INSTALL);
        HWND box = waitForWindow(getText(Str::gameName), 15000, main);
        ASSERT_NE(box, nullptr);
        shown = ui::boxText(box);
        ui::press(box, IDOK);
        EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
        label = ui::itemText(main, IDC_INSTALL_PLAY);
        ui::press(main, IDCANCEL);
    });
    ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), "");
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(proposed, folder);
    EXPECT_EQ(shown, std::string(getText(Str::linkInTheWayText)) + "\r\n\r\n" + folder + "data\r\n\r\n" +
                         getText(Str::installCancelledText));
    EXPECT_EQ(label, getText(Str::mainInstallLabel)); // still Install
    EXPECT_FALSE(sandbox::fileExists(work_.file("elsewhere\\a.dat")));
    EXPECT_FALSE(sandbox::fileExists(folder + "Ashkeld.exe"));
    EXPECT_FALSE(sandbox::fileExists(folder + "install.log"));
    EXPECT_FALSE(sandbox::keyExists(sandbox::kUninstallKey));
}

// Wine's list of programs starts the entry's command as Windows does: as a command line, from the
// caller's current folder. Unquoted, "...\Ashkeld OEM\uninstal.exe" would start "...\Ashkeld.exe".
TEST_F(RightsProgramTest, SystemListStartsTheUninstallerOfTheEntryAndNothingElse)
{
    std::string folder = work_.file("Ashkeld OEM\\");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(
        CopyFileA(ui::buildPath("Uninstall/uninstal.exe").c_str(), (folder + "uninstal.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(ui::buildPath("install.iff").c_str(), (folder + "install.iff").c_str(), FALSE));
    ASSERT_TRUE(
        CopyFileA(ui::buildPath("Companions/Ashkeld.exe").c_str(), work_.file("Ashkeld.exe").c_str(), FALSE));
    std::string log = work_.file("standin.log");
    SetEnvironmentVariableA("ASHKELD_STANDIN_LOG", log.c_str());
    SetEnvironmentVariableA("ASHKELD_STANDIN_EXIT", "0");
    RegGame::resetToDefaults();
    RegGame::setInstallDirectory(folder.c_str());
    ASSERT_TRUE(RegGame::createUninstallEntry(0));

    std::string commandLine = "uninstaller.exe --remove \"Talvorn Ashkeld OEM\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION list = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               work_.path().c_str(), &startup, &list));
    // The game folder has no install log: the uninstaller says so, naming the folder it lies in.
    HWND box = waitForWindow(getText(Str::uninstallCaption));
    ASSERT_NE(box, nullptr) << "the uninstaller did not start";
    EXPECT_EQ(ui::boxText(box), std::string(getText(Str::uninstallLogMissingText)) + "\r\n\r\n" + folder +
                                    "\r\n\r\n" + getText(Str::uninstallNothingRemoved));
    ui::press(box, IDOK);
    EXPECT_EQ(WaitForSingleObject(list.hProcess, 15000), WAIT_OBJECT_0);
    CloseHandle(list.hThread);
    CloseHandle(list.hProcess);
    EXPECT_EQ(sandbox::readFile(log), ""); // the program beside the folder never ran
    RegGame::releaseRecord();
}

} // namespace

// A launcher without administrator rights never writes the machine: a record whose game program
// has gone is forgotten at start-up for its run only; one with the rights deletes it, as it always
// has.
TEST_F(RightsProgramTest, OnlyALauncherWithTheRightsDeletesARecordWhoseGameHasGone)
{
    const struct {
        const char* name;
        bool elevated;
        bool keysLeft;
    } cases[] = {{"player's rights", false, true}, {"administrator", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegGame::resetToDefaults();
        RegGame::setInstallDirectory(work_.path().c_str()); // no Ashkeld.exe there
        RegGame::setInstalled(1);
        ASSERT_TRUE(RegGame::save());
        ASSERT_TRUE(RegGame::createUninstallEntry(0));
        RegGame::resetToDefaults();
        SetEnvironmentVariableA(kNotElevatedVariable, c.elevated ? nullptr : "1");

        std::string label;
        ui::ProgramRun run;
        run.expect(getText(Str::mainCaption), [&](HWND main) {
            label = ui::itemText(main, IDC_INSTALL_PLAY);
            ui::press(main, IDCANCEL);
        });
        ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), "");
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(label, getText(Str::mainInstallLabel)); // forgotten all the same: Install is offered
        EXPECT_EQ(sandbox::keyExists(sandbox::kGameKey), c.keysLeft);
        EXPECT_EQ(sandbox::keyExists(sandbox::kUninstallKey), c.keysLeft);
        sandbox::CleanRegistry::wipe();
    }
}

// Opening Select Video Card shows the best renderer at once; a launcher without administrator
// rights leaves the recorded card in the registry as it was, since only OK's elevated copy writes.
TEST_F(RightsProgramTest, UnelevatedVideoCardDialogWritesNoCardWhenItOpens)
{
    std::string folder = work_.path();
    sandbox::writeFile(folder + "Ashkeld.exe", "game");
    ASSERT_TRUE(
        CopyFileA(ui::buildPath("Companions/testgl.dll").c_str(), (folder + "gl_7.dll").c_str(), FALSE));
    sandbox::writeFile(folder + "gl_7.txt", "description=Fast\npriority=9\nmajor=3\nminor=4\n");
    RegGame::resetToDefaults();
    RegGame::setInstallDirectory(folder.c_str());
    RegGame::setInstalled(1);
    ASSERT_TRUE(RegGame::save()); // the card "Software", which no library here describes
    RegGame::resetToDefaults();
    SetEnvironmentVariableA(kNotElevatedVariable, "1");

    std::string shown;
    ui::ProgramRun run;
    run.expect(getText(Str::mainCaption), [&](HWND main) {
        ui::press(main, IDC_SELECT_VIDEO_CARD);
        HWND dialog = waitForWindow(getText(Str::videoCardCaption));
        ASSERT_NE(dialog, nullptr);
        shown = ui::itemText(dialog, IDC_VIDEO_CARD_LIST);
        ui::press(dialog, IDCANCEL);
        EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
        ui::press(main, IDCANCEL);
    });
    ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), "");
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(shown, "Fast");
    EXPECT_EQ(sandbox::recordText("Video Card Description:"), "Software");
}
