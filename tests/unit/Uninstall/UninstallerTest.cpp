// The uninstaller's removal run in-process: confirmation, progress and report word for word,
// what goes and what stays, the guard, a missing or damaged log, and the folder it is given.
#include "Uninst.h"

#include "Core/MemTrack.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "SmallGame.h"
#include "Startup.h"
#include "UiDriver.h"
#include "Win/Handles.h"
#include "Win/HwndStck.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

using sandbox::kGameKey;
using sandbox::kUninstallKey;

// Drops the last character, meant to be the trailing backslash of a folder path: "C:\Games\G\"
// becomes "C:\Games\G", the form the reports use for the game folder itself. The caller's folder
// must end in a separator, as game.folder does.
std::string withoutSlash(const std::string& folder)
{
    return folder.substr(0, folder.size() - 1);
}

// Each test gets a clean registry, a temporary folder with the shell's folders pointed inside it,
// and a small game installed there, so removeGame touches only the sandbox. shellFolders is built
// from dir's path, so dir must stay declared above it.
class UninstallerTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // The progress dialog holds a progress bar, whose window class is registered by the common
        // controls library.
        InitCommonControls();
        game = sandbox::installSmallGame(dir.path());
        // Without this reset, the installed flag checked after removal could start from an earlier
        // test's values instead of the defaults.
        RegGame::resetToDefaults();
    }

    std::string confirmation() const
    {
        // The confirmation text is the first line, a blank line, the game folder with its trailing
        // backslash, a blank line and the last line, joined by CRLF pairs. Any change of separator
        // in the dialog breaks every test that confirms.
        return std::string(getText(Str::uninstallConfirmFirstLine)) + "\r\n\r\n" + game.folder + "\r\n\r\n" +
               getText(Str::uninstallConfirmLastLine);
    }
    void expectConfirmation(int button)
    {
        // The box is answered with the given button: IDYES lets the removal go on, IDNO ends it
        // with kCancelled.
        driver.expectBox(getText(Str::uninstallCaption), confirmation(), button);
    }
    // The report, over the progress dialog that has reached its end.
    void expectReport(const std::string& text)
    {
        // The check runs while the report box is up, so the progress dialog must still exist at
        // that moment; it is found by the standard dialog class and its title.
        driver.expect(getText(Str::uninstallCaption), [text](HWND box) {
            EXPECT_EQ(ui::boxText(box), text);
            HWND progress = FindWindowA("#32770", getText(Str::uninstallProgressTitle));
            EXPECT_EQ(ui::windowText(progress), getText(Str::uninstallProgressTitle));
            EXPECT_EQ(ui::itemText(progress, IDC_PB_HEADING), getText(Str::uninstallProgressHeading));
            EXPECT_EQ(ui::itemText(progress, IDC_PB_TEXT4), getText(Str::uninstallFourthParagraph));
            EXPECT_EQ(SendDlgItemMessageA(progress, IDC_PB_BAR, PBM_GETPOS, 0, 0), 7); // all seven items
            ui::press(box, IDOK);
        });
    }
    void expectAllStays() const
    {
        for (const std::string& file : game.files)
            EXPECT_TRUE(sandbox::fileExists(file)) << file;
        EXPECT_TRUE(sandbox::fileExists(game.shortcut));
        EXPECT_TRUE(sandbox::keyExists(kGameKey));
        EXPECT_TRUE(sandbox::keyExists(kUninstallKey));
    }

    // Lines added to the log after the install's own.
    void appendToLog(const std::string& lines)
    {
        std::string log = game.folder + "install.log";
        // Appending after the install's own lines keeps them valid and in front, so only the added
        // lines differ from a normal install.
        sandbox::writeFile(log, sandbox::readFile(log) + lines);
    }
    // The report with items left, each "path (reason)".
    static std::string leftReport(const std::vector<std::pair<std::string, int>>& items)
    {
        // Example: one item ("C:\x", the in-use id) gives the heading, a blank line, then "C:\x ("
        // plus the in-use text plus ")" and CRLF. Every item line ends with CRLF, the last one
        // included.
        std::string text = std::string(getText(Str::uninstallItemsLeftText)) + "\r\n\r\n";
        for (const auto& item : items)
            text += item.first + " (" + getText(item.second) + ")\r\n";
        return text;
    }

    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;
    sandbox::SandboxShellFolders shellFolders{dir.path()}; // the small game's desktop is the shell's
    sandbox::SmallGame game;
    ui::UiDriver driver;
};

// none leaves the install as it was made; playerFile adds a file the log does not name; fileInUse
// holds one logged file open.
enum class Extra { none, playerFile, fileInUse };

struct RemovalCase {
    const char* name;
    Extra extra;
    int exitCode;
};

class UninstallerRemovalTest : public UninstallerTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(UninstallerRemovalTest, RemovesWhatTheLogNamesAndReportsWhatIsLeft)
{
    const RemovalCase& c = GetParam();
    std::string save = game.folder + "saves\\slot1.sav";
    std::string used = game.folder + "data\\a.dat";
    HANDLE held = INVALID_HANDLE_VALUE;
    std::string report = getText(Str::uninstallDoneText);
    // The save file keeps the game folder from going, and the report names only the game folder,
    // not the saves folder.
    if (c.extra == Extra::playerFile) {
        sandbox::writeFile(save, "my game");
        report = std::string(getText(Str::uninstallItemsLeftText)) + "\r\n\r\n" + withoutSlash(game.folder) +
                 " (" + getText(Str::itemLeftFolderNotEmpty) + ")\r\n";
    } else if (c.extra == Extra::fileInUse) {
        // Sharing reads only makes the uninstaller's delete of this file fail, so the file stays,
        // and so do the data folder and the game folder that still contain it.
        held = CreateFileA(used.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // The report lists the file first, then its data folder, then the game folder, each folder
        // listed because it was not empty.
        report = std::string(getText(Str::uninstallItemsLeftText)) + "\r\n\r\n" + used + " (" +
                 getText(Str::itemLeftInUse) + ")\r\n" + game.folder + "data (" +
                 getText(Str::itemLeftFolderNotEmpty) + ")\r\n" + withoutSlash(game.folder) + " (" +
                 getText(Str::itemLeftFolderNotEmpty) + ")\r\n";
    }
    expectConfirmation(IDYES);
    expectReport(report);
    // The tracker's live byte count before the run; removeGame must return with the same count, so
    // every allocation it made has been freed.
    unsigned live = MemTrack::liveBytes();
    EXPECT_EQ(Uninstall::removeGame(game.folder.c_str()), c.exitCode);
    EXPECT_EQ(MemTrack::liveBytes(), live); // the log, the list of what is left and the paths were released
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    // the shortcut, both keys and the publisher key go in every case
    EXPECT_FALSE(sandbox::fileExists(game.shortcut));
    EXPECT_TRUE(sandbox::fileExists(dir.file("Desktop"))); // there before
    EXPECT_FALSE(sandbox::keyExists("Software\\Brightmoor"));
    EXPECT_FALSE(sandbox::keyExists(kUninstallKey));
    EXPECT_FALSE(sandbox::fileExists(game.folder + "Ashkeld.exe"));
    // The game folder survives only when something left inside it kept it from being empty.
    EXPECT_EQ(sandbox::fileExists(game.folder), c.extra != Extra::none);
    if (c.extra == Extra::playerFile)
        EXPECT_EQ(sandbox::readFile(save), "my game");
    // Removal also clears the installed flag in the game's registry record.
    EXPECT_EQ(RegGame::record().installed, 0);
}

// kRemoved when nothing is left; kItemsLeft whenever the report carries a list.
const RemovalCase kRemovalCases[] = {
    {"Everything", Extra::none, Uninstall::kRemoved},
    {"PlayersFileKeptWithItsFolders", Extra::playerFile, Uninstall::kItemsLeft},
    {"FileInUseLeft", Extra::fileInUse, Uninstall::kItemsLeft},
};

INSTANTIATE_TEST_SUITE_P(Cases, UninstallerRemovalTest, ::testing::ValuesIn(kRemovalCases),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

TEST_F(UninstallerTest, ItemsOutsideTheGamesPlacesAreLeftAndListed)
{
    std::string victimFile = dir.file("victim.txt");
    std::string victimFolder = dir.file("victim");
    // Both victims sit in the sandbox, outside the game's folder and desktop, and are added to the
    // log as if the install had made them.
    sandbox::writeFile(victimFile, "not the game's");
    CreateDirectoryA(victimFolder.c_str(), nullptr);
    appendToLog("file " + victimFile + "\r\nfolder " + victimFolder + "\r\n");
    expectConfirmation(IDYES);
    // They are listed in the reverse of the order appended, the folder before the file, each with
    // the outside reason.
    driver.expectBox(getText(Str::uninstallCaption),
                     leftReport({{victimFolder, Str::itemLeftOutside}, {victimFile, Str::itemLeftOutside}}),
                     IDOK);
    // The result is kItemsLeft even though every item of the game's own was removed.
    EXPECT_EQ(Uninstall::removeGame(game.folder.c_str()), Uninstall::kItemsLeft);
    EXPECT_EQ(sandbox::readFile(victimFile), "not the game's");
    EXPECT_TRUE(sandbox::fileExists(victimFolder));
    // the game's own items went as before
    EXPECT_FALSE(sandbox::fileExists(game.folder));
    EXPECT_FALSE(sandbox::fileExists(game.shortcut));
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
}

// A string table like the shipped one with some texts replaced, read from a file in the sandbox.
void loadStringsWith(const std::string& file, const std::vector<std::pair<int, std::string>>& replaced)
{
    std::vector<std::string> texts;
    // Every loaded text is copied by id, so the written table holds all of them with only the
    // replaced ids changed. The ids in replaced must be below stringCount, because the vector is
    // indexed without a check.
    for (int id = 0; id < stringCount(); ++id)
        texts.push_back(getText(id));
    for (const auto& text : replaced)
        texts[text.first] = text.second;
    std::string table;
    for (const std::string& text : texts)
        table += text + '\0';
    // Four bytes, most significant first: 5 gives 00 00 00 05 and 0x1234 gives 00 00 12 34.
    auto bigEndian = [](size_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>(value >> (24 - 8 * i));
        return bytes;
    };
    // The TEXT length counts the table without its pad, and an odd table gets one zero byte so the
    // chunk ends on an even offset. Example: the texts "ab" and "c" make the 5-byte table
    // "ab\0c\0", written as the tag, length 5, the table and one pad byte.
    std::string chunk =
        "TEXT" + bigEndian(table.size()) + table + (table.size() % 2 ? std::string(1, '\0') : "");
    // Each FORM length covers its 4-byte type tag plus its contents, hence 4 + size; the LANG form
    // sits inside the outer DATA form.
    std::string lang = "FORM" + bigEndian(4 + chunk.size()) + "LANG" + chunk;
    sandbox::writeFile(file, "FORM" + bigEndian(4 + lang.size()) + "DATA" + lang);
    // The loaded strings are freed before the file is read in their place.
    freeStrings();
    readStringsFile(file.c_str());
}

struct LongTextCase {
    const char* name;
    size_t moreLength;   // Str::itemsLeftMore, the closing line
    size_t reasonLength; // Str::itemLeftInUse, "in use"
    size_t listLength;   // what the list shows of the closing line
};

class UninstallerLongTextTest : public UninstallerTest, public ::testing::WithParamInterface<LongTextCase> {};

TEST_P(UninstallerLongTextTest, ReportIsCutAtTheEndOfItsList)
{
    const LongTextCase& c = GetParam();
    std::string more(c.moreLength, 'm');
    std::string reason(c.reasonLength, 'r');
    loadStringsWith(dir.file("long.iff"), {{Str::itemsLeftMore, more}, {Str::itemLeftInUse, reason}});
    std::string used = game.folder + "data\\a.dat";
    // Holding the file gives three items to report, as in the removal test.
    HANDLE held =
        CreateFileA(used.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    expectConfirmation(IDYES);
    // A listLength of 0 means the whole list fits. Otherwise the box shows the heading and only
    // the first listLength characters of the closing line, with no item line at all.
    std::string list =
        c.listLength == 0
            ? leftReport({{used, Str::itemLeftInUse},
                          {game.folder + "data", Str::itemLeftFolderNotEmpty},
                          {withoutSlash(game.folder), Str::itemLeftFolderNotEmpty}})
            : std::string(getText(Str::uninstallItemsLeftText)) + "\r\n\r\n" + more.substr(0, c.listLength);
    driver.expect(getText(Str::uninstallCaption), [list](HWND box) {
        EXPECT_EQ(ui::boxText(box), list);
        ui::press(box, IDOK);
    });
    unsigned live = MemTrack::liveBytes();
    EXPECT_EQ(Uninstall::removeGame(game.folder.c_str()), Uninstall::kItemsLeft); // no overrun reported
    EXPECT_EQ(MemTrack::liveBytes(), live);
    CloseHandle(held);
}

// By these cases the list holds 2999 characters. A 5000-character closing line is cut to 2999, and
// a 2990-character one is shown whole but leaves no room for an item. An item whose 4000-character
// reason cannot fit is dropped, leaving only the 10-character closing line.
const LongTextCase kLongTextCases[] = {
    {"ShortTexts", 10, 6, 0},                   // every line fits
    {"ClosingLineFillsTheList", 2990, 6, 2990}, // no line fits beside it: the closing line alone
    {"ClosingLineLongerThanTheList", 5000, 6, 2999},
    {"ReasonLongerThanTheList", 10, 4000, 10},
    {"BothLongerThanTheList", 5000, 4000, 2999}, // once wrote the long line past the list's end
};

INSTANTIATE_TEST_SUITE_P(Texts, UninstallerLongTextTest, ::testing::ValuesIn(kLongTextCases),
                         [](const ::testing::TestParamInfo<LongTextCase>& info) { return info.param.name; });

TEST_F(UninstallerTest, NoAtTheConfirmationChangesNothing)
{
    // The log is kept to show that a No leaves it untouched, not even rewritten.
    std::string log = sandbox::readFile(game.folder + "install.log");
    expectConfirmation(IDNO);
    EXPECT_EQ(Uninstall::removeGame(game.folder.c_str()), Uninstall::kCancelled);
    expectAllStays();
    EXPECT_EQ(sandbox::readFile(game.folder + "install.log"), log);
}

TEST_F(UninstallerTest, GuardRefusesWhileTheLauncherRuns)
{
    // Owning a mutex of the launcher's name makes the guard show its "Notice" box and return
    // kCancelled without asking for confirmation.
    HANDLE launcher = CreateMutexA(nullptr, TRUE, "KT: Ashkeld Launcher/Installer Mutex");
    driver.expectBox("Notice", "KT: Ashkeld Launcher/Installer Mutex is already running", IDOK);
    EXPECT_EQ(Uninstall::removeGame(game.folder.c_str()), Uninstall::kCancelled);
    CloseHandle(launcher);
    expectAllStays();
}

struct BadLogCase {
    const char* name;
    const char* content; // null: no log at all
    int firstLine;
};

class UninstallerBadLogTest : public UninstallerTest, public ::testing::WithParamInterface<BadLogCase> {};

TEST_P(UninstallerBadLogTest, RemovesNothingAndSaysWhy)
{
    const BadLogCase& c = GetParam();
    std::string log = game.folder + "install.log";
    // The bad content goes after the install's valid lines, so a single bad line among good ones
    // must make the whole log refused.
    if (c.content)
        sandbox::writeFile(log, sandbox::readFile(log) + c.content);
    else
        DeleteFileA(log.c_str());
    // The failure box holds the reason line, the folder and the nothing-removed line, and no
    // confirmation is asked first.
    driver.expectBox(getText(Str::uninstallCaption),
                     std::string(getText(c.firstLine)) + "\r\n\r\n" + game.folder + "\r\n\r\n" +
                         getText(Str::uninstallNothingRemoved),
                     IDOK);
    EXPECT_EQ(Uninstall::removeGame(game.folder.c_str()), Uninstall::kFailed);
    // Nothing is removed even for the good lines that come before the bad one.
    expectAllStays();
}

// A path that climbs with ".." out to the system folder counts as damage, while a plain path
// outside the game's places is only left and listed.
const BadLogCase kBadLogCases[] = {
    {"Missing", nullptr, Str::uninstallLogMissingText},
    {"ForeignLine", "file C:\\Windows\\..\\Windows\\win.ini\r\n", Str::uninstallLogDamagedText},
    {"UnknownItem", "service Ashkeld\r\n", Str::uninstallLogDamagedText},
};

INSTANTIATE_TEST_SUITE_P(Logs, UninstallerBadLogTest, ::testing::ValuesIn(kBadLogCases),
                         [](const ::testing::TestParamInfo<BadLogCase>& info) { return info.param.name; });

// Counts every window this thread creates or activates while it lives, of any class.
class WindowWatch {
  public:
    // A thread hook of the CBT kind is told of each window created or activated on this thread
    // before it happens. The count is reset each time a watch is constructed.
    WindowWatch() : hook_(SetWindowsHookExA(WH_CBT, onEvent, nullptr, GetCurrentThreadId())) { seen_ = 0; }
    ~WindowWatch() { UnhookWindowsHookEx(hook_); }
    // Copying is deleted so that only one object unhooks the handle.
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;
    bool hooked() const { return hook_ != nullptr; }
    int seen() const { return seen_; }

  private:
    static LRESULT CALLBACK onEvent(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_CREATEWND || code == HCBT_ACTIVATE)
            ++seen_;
        // Passing the event on keeps any other hook working; the count never stops a window.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    // The count is static because the hook procedure gets no pointer to its watch, so two watches
    // alive at once would share one count.
    static int seen_;
    HHOOK hook_;
};
int WindowWatch::seen_ = 0;

enum class QuietRun { removed, fileInUse, launcherRuns, noLog };

struct QuietCase {
    const char* name;
    QuietRun what;
    int exitCode;
};

class UninstallerQuietTest : public UninstallerTest, public ::testing::WithParamInterface<QuietCase> {};

// Unattended: the removal a Yes makes, without a window of any kind, not even a message-only
// one; the exit code tells how it ended.
TEST_P(UninstallerQuietTest, RemovesWithoutAWindow)
{
    const QuietCase& c = GetParam();
    std::string used = game.folder + "data\\a.dat";
    // KernelHandle closes the held file when the test ends, after the checks on the file's
    // existence.
    KernelHandle held;
    HANDLE launcher = nullptr;
    if (c.what == QuietRun::fileInUse)
        held.reset(
            CreateFileA(used.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    else if (c.what == QuietRun::launcherRuns)
        launcher = CreateMutexA(nullptr, TRUE, "KT: Ashkeld Launcher/Installer Mutex");
    else if (c.what == QuietRun::noLog)
        DeleteFileA((game.folder + "install.log").c_str());
    WindowWatch watch;
    ASSERT_TRUE(watch.hooked());
    unsigned live = MemTrack::liveBytes();
    EXPECT_EQ(Uninstall::removeGame(game.folder.c_str(), Uninstall::Mode::quiet), c.exitCode);
    EXPECT_EQ(watch.seen(), 0);
    EXPECT_EQ(MemTrack::liveBytes(), live); // the lines said were released
    if (launcher)
        CloseHandle(launcher);
    // A held file leaves only itself and its folders; the program file, the shortcut and the keys
    // still go, so fileInUse counts as removed here.
    bool removed = c.what == QuietRun::removed || c.what == QuietRun::fileInUse;
    EXPECT_EQ(sandbox::fileExists(game.folder + "Ashkeld.exe"), !removed);
    EXPECT_EQ(sandbox::fileExists(game.shortcut), !removed);
    EXPECT_EQ(sandbox::keyExists(kGameKey), !removed);
    EXPECT_EQ(sandbox::keyExists(kUninstallKey), !removed);
    // Only a full removal deletes the data file; in the launcher and missing-log runs nothing was
    // touched.
    EXPECT_EQ(sandbox::fileExists(used), c.what != QuietRun::removed);
}

const QuietCase kQuietCases[] = {
    {"Removed", QuietRun::removed, Uninstall::kRemoved},
    {"FileInUse", QuietRun::fileInUse, Uninstall::kItemsLeft},
    {"LauncherRunning", QuietRun::launcherRuns, Uninstall::kCancelled},
    {"MissingLog", QuietRun::noLog, Uninstall::kFailed},
};

INSTANTIATE_TEST_SUITE_P(Cases, UninstallerQuietTest, ::testing::ValuesIn(kQuietCases),
                         [](const ::testing::TestParamInfo<QuietCase>& info) { return info.param.name; });

TEST(UninstallerSwitchTest, QuietComesFirstInAnyLetterCase)
{
    const struct {
        const char* commandLine;
        bool quiet;
        const char* rest; // what names the folder
    } cases[] = {
        {"/quiet", true, ""},
        {"  /QUIET \"C:\\Games\\Ashkeld OEM\"", true, "\"C:\\Games\\Ashkeld OEM\""},
        {"/Quiet C:\\Games\\Ashkeld OEM\\ ", true, "C:\\Games\\Ashkeld OEM\\ "},
        {"/quiet\"C:\\Games\"", true, "\"C:\\Games\""},
        {"/quieter", false, "/quieter"}, // not the switch, a word of its own
        {"\"C:\\Games\\Ashkeld OEM\" /quiet", false, "\"C:\\Games\\Ashkeld OEM\" /quiet"},
        {"", false, ""},
    };
    // The switch is matched in any letter case after leading spaces, and only when a space, a
    // quote or the end follows it. rest then points past the spaces after the switch, with
    // trailing spaces kept. In the cases without the switch, rest is the whole line.
    for (const auto& c : cases) {
        const char* rest = "canary";
        EXPECT_EQ(Uninstall::takeQuietSwitch(c.commandLine, &rest), c.quiet) << c.commandLine;
        EXPECT_STREQ(rest, c.rest) << c.commandLine;
    }
    // The canary shows rest is written even for a null command line, where it becomes an empty
    // string.
    const char* rest = "canary";
    EXPECT_FALSE(Uninstall::takeQuietSwitch(nullptr, &rest)); // no command line at all
    EXPECT_STREQ(rest, "");
}

TEST(UninstallerFolderTest, CommandLineNamesTheFolder)
{
    // Without a folder named, the one the program lies in, whatever the current folder is (the
    // system's list of programs starts it from the caller's).
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    // Keeps everything up to and including the last backslash, so "C:\T\tests.exe" gives "C:\T\".
    std::string own = std::string(program).substr(0, std::string(program).rfind('\\') + 1);
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    // Moving the current folder elsewhere shows the empty-line result comes from the program's
    // path, not from the current folder; it is restored at the end.
    SetCurrentDirectoryA("C:\\");
    const struct {
        const char* commandLine;
        std::string folder;
    } cases[] = {
        {"", own},
        {"  ", own},
        {"\"C:\\Games\\Ashkeld OEM\"", "C:\\Games\\Ashkeld OEM\\"},
        {"C:\\Games\\Ashkeld OEM\\ ", "C:\\Games\\Ashkeld OEM\\"},
        {"\"C:\\Games\\Ashkeld OEM\\\" ignored", "C:\\Games\\Ashkeld OEM\\"},
        {"C:\\Games\\Old\\..\\Ashkeld OEM", "C:\\Games\\Ashkeld OEM\\"},
    };
    for (const auto& c : cases) {
        char folder[MAX_PATH] = "canary";
        EXPECT_TRUE(Uninstall::folderFromCommandLine(c.commandLine, folder, sizeof folder)) << c.commandLine;
        EXPECT_EQ(std::string(folder), c.folder) << c.commandLine;
    }
    // At 303 characters, past MAX_PATH of 260, folderFromCommandLine must fail.
    std::string tooLong = "C:\\" + std::string(300, 'x');
    char folder[MAX_PATH];
    EXPECT_FALSE(Uninstall::folderFromCommandLine(tooLong.c_str(), folder, sizeof folder));
    SetCurrentDirectoryA(current);
}

} // namespace
