// uninstal.exe as a whole program: its exit codes, the hand-over to a copy of itself when it runs
// from the game folder, a file held open by another process, an install killed while copying, and
// what a log the player could write cannot make it remove: a folder behind a link in the player's
// own program group, the game's keys and a folder above from a log in another folder.
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "SmallGame.h"
#include "Startup.h"
#include "UiDriver.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using sandbox::kGameKey;
using sandbox::kUninstallKey;

std::string withoutSlash(const std::string& folder)
{
    return folder.substr(0, folder.size() - 1);
}

// A visible, enabled dialog or box of any process with this caption and, when given, this text.
HWND waitForBox(const std::string& caption, const std::string& text = "", DWORD timeoutMs = 15000)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
        for (HWND box = FindWindowExA(nullptr, nullptr, "#32770", caption.c_str()); box;
             box = FindWindowExA(nullptr, box, "#32770", caption.c_str()))
            if (IsWindowVisible(box) && IsWindowEnabled(box) && (text.empty() || ui::boxText(box) == text))
                return box;
    }
    return nullptr;
}

// The files and folders Windows is to delete at its next start, in order, without "\??\".
std::vector<std::string> deletionsAtRestart()
{
    char data[32768] = "";
    DWORD size = sizeof data - 2;
    RegGetValueA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager",
                 "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, data, &size);
    std::vector<std::string> deletions;
    for (const char* entry = data; *entry;) { // pairs: the name, then an empty target
        std::string name = entry;
        entry += name.size() + 1;
        std::string target = entry;
        entry += target.size() + 1;
        if (target.empty())
            deletions.push_back(ui::lower(name.substr(name.rfind("\\??\\") == 0 ? 4 : 0)));
    }
    return deletions;
}

bool waitUntil(const std::function<bool()>& done, DWORD timeoutMs = 15000)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20))
        if (done())
            return true;
    return done();
}

// For as long as it lives, the player's own programs folder is folder, for every program of the
// prefix: the shell reads it from the user's shell folders in the registry.
class PlayersProgramsFolder {
  public:
    explicit PlayersProgramsFolder(const std::string& folder)
    {
        RegCreateKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                        nullptr);
        char value[MAX_PATH];
        DWORD size = sizeof value - 1;
        if (RegQueryValueExA(key_, "Programs", nullptr, &type_, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS)
            earlier_.assign(value, size);
        set(REG_EXPAND_SZ, folder + '\0');
    }
    ~PlayersProgramsFolder()
    {
        if (earlier_.empty())
            RegDeleteValueA(key_, "Programs");
        else
            set(type_, earlier_);
        RegCloseKey(key_);
    }
    PlayersProgramsFolder(const PlayersProgramsFolder&) = delete;
    PlayersProgramsFolder& operator=(const PlayersProgramsFolder&) = delete;

  private:
    static constexpr const char* kShellFolders =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    void set(DWORD type, const std::string& value)
    {
        RegSetValueExA(key_, "Programs", 0, type, reinterpret_cast<const BYTE*>(value.data()),
                       static_cast<DWORD>(value.size()));
    }
    HKEY key_ = nullptr;
    DWORD type_ = REG_EXPAND_SZ;
    std::string earlier_;
};

std::string shellFolder(int csidl)
{
    char folder[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

class UninstallerProgramTest : public StartupTest {
  protected:
    std::string confirmation(const std::string& folder) const
    {
        return std::string(getText(Str::uninstallConfirmFirstLine)) + "\r\n\r\n" + folder + "\r\n\r\n" +
               getText(Str::uninstallConfirmLastLine);
    }
    // The build's uninstaller on a game folder, from the build folder (which holds install.iff).
    ui::ProgramResult uninstall(ui::ProgramRun& run, const std::string& folder)
    {
        return run.run(ui::buildPath("Uninstall\\uninstal.exe"), "\"" + withoutSlash(folder) + "\"",
                       ui::buildPath(""));
    }

    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;
};

struct ExitCase {
    const char* name;
    enum { yes, no, fileInUse, launcherRuns, noLog } what;
    DWORD exitCode;
};

class UninstallerExitTest : public UninstallerProgramTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(UninstallerExitTest, ExitCodeSaysHowItEnded)
{
    const ExitCase& c = GetParam();
    sandbox::SmallGame game = sandbox::installSmallGame(dir.path(), {}, false); // no desktop of its own here
    std::string inUse = game.folder + "data\\a.dat";
    HANDLE held = INVALID_HANDLE_VALUE; // held by this process, which is another than the uninstaller
    HANDLE launcher = nullptr;
    ui::ProgramRun run;
    std::string caption = getText(Str::uninstallCaption);
    switch (c.what) {
    case ExitCase::yes:
        run.expectBox(caption, confirmation(game.folder), IDYES)
            .expectBox(caption, getText(Str::uninstallDoneText), IDOK);
        break;
    case ExitCase::no:
        run.expectBox(caption, confirmation(game.folder), IDNO);
        break;
    case ExitCase::fileInUse:
        held = CreateFileA(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        run.expectBox(caption, confirmation(game.folder), IDYES)
            .expectBox(caption,
                       std::string(getText(Str::uninstallItemsLeftText)) + "\r\n\r\n" + inUse + " (" +
                           getText(Str::itemLeftInUse) + ")\r\n" + game.folder + "data (" +
                           getText(Str::itemLeftFolderNotEmpty) + ")\r\n" + withoutSlash(game.folder) + " (" +
                           getText(Str::itemLeftFolderNotEmpty) + ")\r\n",
                       IDOK);
        break;
    case ExitCase::launcherRuns:
        launcher = CreateMutexA(nullptr, TRUE, "KT: Ashkeld Launcher/Installer Mutex");
        run.expectBox("Notice", "KT: Ashkeld Launcher/Installer Mutex is already running", IDOK);
        break;
    case ExitCase::noLog:
        DeleteFileA((game.folder + "install.log").c_str());
        run.expectBox(caption,
                      std::string(getText(Str::uninstallLogMissingText)) + "\r\n\r\n" + game.folder +
                          "\r\n\r\n" + getText(Str::uninstallNothingRemoved),
                      IDOK);
        break;
    }
    ui::ProgramResult result = uninstall(run, game.folder);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.debugOutput, ""); // no leak report, however it ended
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    if (launcher)
        CloseHandle(launcher);
    bool removed = c.what == ExitCase::yes || c.what == ExitCase::fileInUse;
    EXPECT_EQ(sandbox::fileExists(game.folder + "Ashkeld.exe"), !removed);
    EXPECT_EQ(sandbox::keyExists(kGameKey), !removed);
    EXPECT_EQ(sandbox::fileExists(inUse), c.what != ExitCase::yes); // the file in use is left
}

const ExitCase kExitCases[] = {
    {"Removed", ExitCase::yes, 0},         {"Cancelled", ExitCase::no, 1},
    {"FileInUse", ExitCase::fileInUse, 2}, {"LauncherRunning", ExitCase::launcherRuns, 1},
    {"MissingLog", ExitCase::noLog, 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, UninstallerExitTest, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

// Unattended: no window of any kind, whatever the outcome; the exit code and the debugger
// output say what happened.
struct QuietCase {
    const char* name;
    enum { removed, fileInUse, launcherRuns, noLog, folderTooLong } what;
    const char* quietSwitch; // any letter case
    bool quoted;             // the folder in quotes, or not
    DWORD exitCode;
};

class UninstallerQuietTest : public UninstallerProgramTest,
                             public ::testing::WithParamInterface<QuietCase> {};

TEST_P(UninstallerQuietTest, NoWindowOnlyTheExitCodeAndTheDebuggerOutput)
{
    const QuietCase& c = GetParam();
    sandbox::SmallGame game = sandbox::installSmallGame(dir.path(), {}, false);
    std::string inUse = game.folder + "data\\a.dat";
    std::string folder = withoutSlash(game.folder);
    HANDLE held = INVALID_HANDLE_VALUE;
    HANDLE launcher = nullptr;
    std::string said;
    switch (c.what) {
    case QuietCase::removed:
        said = "Uninstall: removed " + game.folder + "\n";
        break;
    case QuietCase::fileInUse:
        held = CreateFileA(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        said = "Uninstall: left " + inUse + " (" + getText(Str::itemLeftInUse) + ")\nUninstall: left " +
               game.folder + "data (" + getText(Str::itemLeftFolderNotEmpty) + ")\nUninstall: left " +
               folder + " (" + getText(Str::itemLeftFolderNotEmpty) + ")\nUninstall: removed " + game.folder +
               ", items left: 3\n";
        break;
    case QuietCase::launcherRuns:
        launcher = CreateMutexA(nullptr, TRUE, "KT: Ashkeld Launcher/Installer Mutex");
        said = "Uninstall: another program of the game is running, nothing removed\n";
        break;
    case QuietCase::noLog:
        DeleteFileA((game.folder + "install.log").c_str());
        said = "Uninstall: no install.log in " + game.folder + ", nothing removed\n";
        break;
    case QuietCase::folderTooLong:
        folder = "C:\\" + std::string(300, 'x');
        said = "FATAL: (UNIN (1)) Uninstall::programMain !folder too long '" + folder.substr(0, 200) + "'\n";
        break;
    }
    std::string arguments = std::string(c.quietSwitch) + " " + (c.quoted ? "\"" + folder + "\"" : folder);
    ui::ProgramRun run;
    ui::ProgramResult result =
        run.run(ui::buildPath("Uninstall\\uninstal.exe"), arguments, ui::buildPath(""));
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.windowsSeen, 0u); // not even the fatal report's box
    EXPECT_EQ(result.debugOutput, said);
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    if (launcher)
        CloseHandle(launcher);
    // exactly what a Yes removes
    bool removed = c.what == QuietCase::removed || c.what == QuietCase::fileInUse;
    EXPECT_EQ(sandbox::fileExists(game.folder + "Ashkeld.exe"), !removed);
    EXPECT_EQ(sandbox::keyExists(kGameKey), !removed);
    EXPECT_EQ(sandbox::keyExists(kUninstallKey), !removed);
    EXPECT_EQ(sandbox::fileExists(inUse), c.what != QuietCase::removed);
}

const QuietCase kQuietCases[] = {
    {"Removed", QuietCase::removed, "/quiet", true, 0},
    {"FileInUse", QuietCase::fileInUse, "/QUIET", false, 2},
    {"LauncherRunning", QuietCase::launcherRuns, "/Quiet", true, 1},
    {"MissingLog", QuietCase::noLog, "/quiet", false, 3},
    {"FatalReport", QuietCase::folderTooLong, "/quiet", false, 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, UninstallerQuietTest, ::testing::ValuesIn(kQuietCases),
                         [](const ::testing::TestParamInfo<QuietCase>& info) { return info.param.name; });

// Started from the game folder, the copy in the temp folder is unattended too: it asks nothing.
TEST_F(UninstallerProgramTest, QuietFromTheGameFolderHandsOverQuietly)
{
    sandbox::SmallGame game = sandbox::installSmallGame(
        dir.path(), {ui::buildPath("Uninstall\\uninstal.exe"), ui::buildPath("install.iff")}, false);
    ui::ProgramRun run;
    ui::ProgramResult handOver = run.run(game.folder + "uninstal.exe", "/quiet", game.folder);
    EXPECT_EQ(handOver.exitCode, 0u);
    EXPECT_EQ(handOver.windowsSeen, 0u);
    HWND asked = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        asked = FindWindowExA(nullptr, nullptr, "#32770", getText(Str::uninstallCaption));
        return asked || (!sandbox::fileExists(game.folder) && !sandbox::keyExists(kGameKey));
    }));
    EXPECT_EQ(asked, nullptr) << ui::boxText(asked);
    if (asked)
        ui::press(asked, IDNO);
    EXPECT_FALSE(sandbox::fileExists(game.folder));
    EXPECT_FALSE(sandbox::keyExists(kUninstallKey));
}

TEST_F(UninstallerProgramTest, FromTheGameFolderACopyInTheTempFolderRemovesAll)
{
    sandbox::SmallGame game = sandbox::installSmallGame(
        dir.path(), {ui::buildPath("Uninstall\\uninstal.exe"), ui::buildPath("install.iff")}, false);
    // Started as the launcher and the system's list start it: from the game folder, no arguments.
    ui::ProgramRun run;
    ui::ProgramResult handOver = run.run(game.folder + "uninstal.exe", "", game.folder);
    EXPECT_EQ(handOver.exitCode, 0u);    // handed over at once
    EXPECT_EQ(handOver.debugOutput, ""); // and gave back what it took

    HWND confirm = waitForBox(getText(Str::uninstallCaption), confirmation(game.folder));
    ASSERT_NE(confirm, nullptr);
    DWORD copyId = 0;
    GetWindowThreadProcessId(confirm, &copyId);
    // the copy lies alone in a folder made for it, named at random, in the temp folder
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string image = ui::lower(ui::imageOf(copyId));
    std::string prefix = ui::lower(std::string(temp) + "ashkeld-uninstall-");
    ASSERT_EQ(image.size(), prefix.size() + 16 + strlen("\\uninstal.exe")) << image;
    EXPECT_EQ(image.substr(0, prefix.size()), prefix);
    EXPECT_EQ(image.find_first_not_of("0123456789abcdef", prefix.size()), prefix.size() + 16) << image;
    EXPECT_EQ(image.substr(prefix.size() + 16), "\\uninstal.exe");
    std::string copyFolder = image.substr(0, image.rfind('\\'));
    ui::press(confirm, IDYES);
    HWND report = waitForBox(getText(Str::uninstallCaption), getText(Str::uninstallDoneText));
    ASSERT_NE(report, nullptr);
    ui::press(report, IDOK);
    HANDLE copy = OpenProcess(SYNCHRONIZE, FALSE, copyId);
    if (copy) {
        EXPECT_EQ(WaitForSingleObject(copy, 10000), WAIT_OBJECT_0);
        CloseHandle(copy);
    }
    // the copy and then its folder go when Windows next starts
    std::vector<std::string> deletions = deletionsAtRestart();
    auto atCopy = std::find(deletions.begin(), deletions.end(), image);
    ASSERT_NE(atCopy, deletions.end());
    ASSERT_NE(atCopy + 1, deletions.end());
    EXPECT_EQ(atCopy[1], copyFolder);
    // the uninstaller itself and the folder that held it are gone too
    EXPECT_TRUE(waitUntil([&] { return !sandbox::fileExists(game.folder); })) << game.folder;
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
    EXPECT_FALSE(sandbox::keyExists(kUninstallKey));
}

TEST_F(UninstallerProgramTest, ItemsOutsideTheGamesPlacesAreLeftWithExitCodeTwo)
{
    sandbox::SmallGame game = sandbox::installSmallGame(dir.path(), {}, false);
    std::string victimFile = dir.file("victim.txt");
    std::string victimFolder = dir.file("victim");
    sandbox::writeFile(victimFile, "not the game's");
    CreateDirectoryA(victimFolder.c_str(), nullptr);
    std::string log = game.folder + "install.log";
    sandbox::writeFile(log,
                       sandbox::readFile(log) + "file " + victimFile + "\r\nfolder " + victimFolder + "\r\n");
    ui::ProgramRun run;
    std::string outside = std::string(" (") + getText(Str::itemLeftOutside) + ")\r\n";
    run.expectBox(getText(Str::uninstallCaption), confirmation(game.folder), IDYES)
        .expectBox(getText(Str::uninstallCaption),
                   std::string(getText(Str::uninstallItemsLeftText)) + "\r\n\r\n" + victimFolder + outside +
                       victimFile + outside,
                   IDOK);
    EXPECT_EQ(uninstall(run, game.folder).exitCode, 2u);
    EXPECT_EQ(sandbox::readFile(victimFile), "not the game's");
    EXPECT_TRUE(sandbox::fileExists(victimFolder));
    EXPECT_FALSE(sandbox::fileExists(game.folder)); // the game's own items went
}

// The player's own program group is a link to a folder of theirs that is no place of the game;
// the log, which the player could write, names a file there.
TEST_F(UninstallerProgramTest, APlayersProgramGroupThatIsALinkIsNoPlaceOfTheGame)
{
    sandbox::SmallGame game = sandbox::installSmallGame(dir.path(), {}, false);
    std::string victim = dir.file("victim\\keep.txt");
    sandbox::writeFile(victim, "not the game's");
    CreateDirectoryA(dir.file("MyPrograms").c_str(), nullptr);
    CreateDirectoryA(dir.file("MyPrograms\\Brightmoor").c_str(), nullptr);
    PlayersProgramsFolder programs(dir.file("MyPrograms"));
    ASSERT_EQ(shellFolder(CSIDL_PROGRAMS), dir.file("MyPrograms"));
    sandbox::UnixLink group(dir.file("MyPrograms\\Brightmoor\\KT Ashkeld OEM"), "../../victim");
    ASSERT_TRUE(group.made());
    std::string item = dir.file("MyPrograms\\Brightmoor\\KT Ashkeld OEM\\keep.txt");
    std::string log = game.folder + "install.log";
    sandbox::writeFile(log, sandbox::readFile(log) + "file " + item + "\r\n");
    ui::ProgramRun run;
    ui::ProgramResult result = run.run(ui::buildPath("Uninstall\\uninstal.exe"),
                                       "/quiet \"" + withoutSlash(game.folder) + "\"", ui::buildPath(""));
    EXPECT_EQ(result.exitCode, 2u);
    EXPECT_EQ(result.debugOutput, "Uninstall: left " + item + " (" + getText(Str::itemLeftOutside) +
                                      ")\nUninstall: removed " + game.folder + ", items left: 1\n");
    EXPECT_EQ(sandbox::readFile(victim), "not the game's");
    EXPECT_FALSE(sandbox::fileExists(game.folder)); // the game's own items went
}

// A log in a folder the player could write names that folder, the empty folder above it and the
// game's keys: the keys name another folder and no install made the folder above, so only the
// folder itself goes.
TEST_F(UninstallerProgramTest, ALogElsewhereTakesNeitherTheGamesKeysNorTheFolderAbove)
{
    sandbox::SmallGame game = sandbox::installSmallGame(dir.path(), {}, false);
    std::string parent = dir.file("Parent");
    std::string folder = parent + "\\g\\";
    std::string record = std::string("HKEY_LOCAL_MACHINE\\") + kGameKey;
    std::string entry = std::string("HKEY_LOCAL_MACHINE\\") + kUninstallKey;
    sandbox::writeFile(folder + "install.log", "Talvorn Ashkeld OEM install log 1\r\nfolder " + parent +
                                                   "\r\nfolder " + withoutSlash(folder) + "\r\nrecord " +
                                                   record + "\r\nuninstall " + entry + "\r\n");
    ui::ProgramRun run;
    ui::ProgramResult result = run.run(ui::buildPath("Uninstall\\uninstal.exe"),
                                       "/quiet \"" + withoutSlash(folder) + "\"", ui::buildPath(""));
    std::string outside = std::string(" (") + getText(Str::itemLeftOutside) + ")\n";
    EXPECT_EQ(result.exitCode, 2u);
    EXPECT_EQ(result.debugOutput, "Uninstall: left " + entry + outside + "Uninstall: left " + record +
                                      outside + "Uninstall: left " + parent + outside +
                                      "Uninstall: removed " + folder + ", items left: 3\n");
    EXPECT_TRUE(sandbox::keyExists(kGameKey));
    EXPECT_TRUE(sandbox::keyExists(kUninstallKey));
    EXPECT_TRUE(sandbox::fileExists(parent));
    EXPECT_FALSE(sandbox::fileExists(folder));
    EXPECT_TRUE(sandbox::fileExists(game.folder + "Ashkeld.exe"));
}

TEST_F(UninstallerProgramTest, InstallKilledWhileCopyingLeavesALogTheUninstallerUses)
{
    sandbox::clearCdDrives();
    std::string disc = sandbox::cdRoot(0);
    const char* list = "data\\a.dat data\r\ndata\\big.dat data\r\ndata\\c.dat data\r\nAshkeld.exe \"\"\r\n";
    for (const char* name : {"minimum.cfg", "medium.cfg", "maximum.cfg"})
        sandbox::writeFile(disc + "install\\" + name, list);
    sandbox::writeFile(disc + "install\\programs.cfg", "// nothing for the Start menu\r\n");
    sandbox::writeFile(disc + "data\\a.dat", std::string(1000, 'a'));
    sandbox::writeFile(disc + "data\\big.dat", std::string(96 << 20, 'b')); // copying takes a while
    sandbox::writeFile(disc + "data\\c.dat", "c");
    sandbox::writeFile(disc + "Ashkeld.exe", "game");
    std::string folder = dir.file("Game\\");
    RegGame::setInstallDirectory(folder.c_str()); // proposed by the options dialog
    RegGame::save();

    // The launcher started as the player starts it, its windows driven from here.
    std::string launcher = ui::buildPath("Launcher.exe");
    std::string commandLine = "\"" + launcher + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(launcher.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               ui::buildPath("").c_str(), &startup, &process));
    CloseHandle(process.hThread);
    HWND main = waitForBox(getText(Str::mainCaption));
    ui::press(main, IDC_INSTALL_PLAY);
    HWND options = waitForBox(getText(Str::optionsCaption));
    EXPECT_EQ(ui::itemText(options, IDC_OPT_DIRECTORY), folder);
    ui::press(options, IDC_OPT_INSTALL);
    HWND create = waitForBox(getText(Str::createDirectoryCaption), folder);
    ui::press(create, IDYES);
    // killed once the log names the big file, which is then being copied
    bool named = waitUntil(
        [&] { return sandbox::readFile(folder + "install.log").find("big.dat") != std::string::npos; },
        60000);
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, 10000);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(named);
    EXPECT_EQ(exitCode, 9u);
    std::string log = sandbox::readFile(folder + "install.log");
    EXPECT_EQ(log.find("Ashkeld.exe"), std::string::npos) << log; // killed before the end of the list
    EXPECT_TRUE(sandbox::fileExists(folder + "data\\a.dat"));

    ui::ProgramRun run;
    run.expectBox(getText(Str::uninstallCaption), confirmation(folder), IDYES)
        .expectBox(getText(Str::uninstallCaption), getText(Str::uninstallDoneText), IDOK);
    EXPECT_EQ(uninstall(run, folder).exitCode, 0u);
    EXPECT_FALSE(sandbox::fileExists(folder)); // the copied files, the partial one and the folder
    sandbox::clearCdDrives();
}

} // namespace
