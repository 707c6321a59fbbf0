// Launcher.exe and the companion stand-ins started as whole programs: the uninstall hand-off and
// its exit code, a normal Quit, a record whose game has gone, and what the stand-ins show.
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "Startup.h"
#include "UiDriver.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using sandbox::kGameKey;
constexpr const char* kLogVariable = "ASHKELD_STANDIN_LOG";
constexpr const char* kExitVariable = "ASHKELD_STANDIN_EXIT";

// Creates or opens the game key under HKEY_LOCAL_MACHINE with full access, writes typed values
// into it, and closes it on destruction. Copying is deleted because the object owns the single
// handle; errors from the registry calls are not checked.
class GameKey {
  public:
    GameKey()
    {
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    }
    ~GameKey() { RegCloseKey(key_); }
    GameKey(const GameKey&) = delete;
    GameKey& operator=(const GameKey&) = delete;

    void text(const char* name, const std::string& value)
    {
        // The size includes the terminating NUL, as REG_SZ data carries it.
        RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    void number(const char* name, DWORD value)
    {
        RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    void flag(const char* name, BYTE value) { RegSetValueExA(key_, name, 0, REG_BINARY, &value, 1); }

  private:
    HKEY key_ = nullptr;
};

// The eight values an installation leaves in the registry.
void storeRecord(const std::string& installDirectory, const std::string& card, DWORD number, DWORD major,
                 DWORD minor)
{
    // The values that vary per test are the install folder and the video card; the source is
    // always C:\, the size 1 and the installed flag 1.
    GameKey key;
    key.text("Installed To:", installDirectory);
    key.text("Installed From:", "C:\\");
    key.flag("Ashkeld Installed", 1);
    key.number("Install Size:", 1);
    key.text("Video Card Description:", card);
    key.number("Video Card Number", number);
    key.number("Video Card Major Version:", major);
    key.number("Video Card Minor Version:", minor);
}

// The log once the stand-in has finished writing it, or empty after the time is up.
std::string waitForLog(const std::string& path, DWORD timeoutMs)
{
    // Rereads the file every 20 ms until it contains "end\n". When the time is up it returns
    // whatever was read at that moment. The unsigned tick subtraction still holds when
    // GetTickCount wraps around.
    DWORD start = GetTickCount();
    for (;;) {
        std::string content = sandbox::readFile(path);
        if (content.find("end\n") != std::string::npos || GetTickCount() - start > timeoutMs)
            return content;
        Sleep(20);
    }
}

// A path compared without case, surrounding quotes or trailing backslashes.
std::string folderKey(std::string path)
{
    // For example, "\"C:\\Games\\\"" becomes "c:\\games".
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    for (char& c : path)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return path;
}

class LauncherProgramTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        loadStringTableOnce();
        SetEnvironmentVariableA(kLogVariable, log_.c_str());
        SetEnvironmentVariableA(kExitVariable, "0");
    }
    void TearDown() override
    {
        SetEnvironmentVariableA(kLogVariable, nullptr);
        SetEnvironmentVariableA(kExitVariable, nullptr);
    }

    // An installed game: the record, the game program and the uninstaller stand-in.
    void install(bool withGame)
    {
        // With withGame false, Ashkeld.exe is left out, so the record points at a game that has
        // gone.
        if (withGame)
            sandbox::writeFile(installDir_.file("Ashkeld.exe"), "game");
        ASSERT_TRUE(CopyFileA(ui::buildPath("Companions/uninstal.exe").c_str(),
                              installDir_.file("uninstal.exe").c_str(), FALSE));
        storeRecord(installDir_.path(), "Software", 6, 1, 0);
    }

    sandbox::CleanRegistry registry_;
    sandbox::TempDir installDir_;
    sandbox::TempDir work_;
    // Initialised after work_, because members are built in declaration order and work_ is
    // declared first.
    std::string log_ = work_.file("standin.log");
};

TEST_F(LauncherProgramTest, UninstallHandsOverToTheUninstallerWithExitCodeOne)
{
    install(true);
    ui::ProgramRun run;
    run.expect(getText(Str::mainCaption), [](HWND dialog) { ui::press(dialog, IDC_UNINSTALL); });
    ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), "");
    EXPECT_EQ(result.exitCode, 1u);

    auto started = ui::standInLog(waitForLog(log_, 10000));
    EXPECT_EQ(started["program"], "uninstal.exe");
    EXPECT_EQ(folderKey(started["directory"]), folderKey(installDir_.path())); // run from the install folder
    EXPECT_EQ(folderKey(started["commandLine"]), folderKey(installDir_.file("uninstal.exe"))); // no arguments
    EXPECT_EQ(started["launcherMutex"], "0"); // the launcher had let go of its mutex
}

TEST_F(LauncherProgramTest, QuitEndsWithExitCodeZeroAndStartsNothing)
{
    install(true);
    ui::ProgramRun run;
    run.expect(getText(Str::mainCaption), [](HWND dialog) { ui::press(dialog, IDCANCEL); });
    ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), "");
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.debugOutput, "");     // no leak report
    EXPECT_EQ(waitForLog(log_, 1000), ""); // no uninstaller
}

TEST_F(LauncherProgramTest, RecordWhoseGameHasGoneIsDroppedAtStartUp)
{
    install(false);
    std::string label;
    bool uninstallEnabled = true;
    ui::ProgramRun run; // the start-up reading drops the record silently: no notice box
    run.expect(getText(Str::mainCaption), [&](HWND dialog) {
        // Read inside the callback while the dialog is open; IDCANCEL then ends the run.
        label = ui::itemText(dialog, IDC_INSTALL_PLAY);
        uninstallEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_UNINSTALL)) != FALSE;
        ui::press(dialog, IDCANCEL);
    });
    ui::ProgramResult result = run.run(ui::buildPath("Launcher.exe"), "");
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(label, getText(Str::mainInstallLabel));
    EXPECT_FALSE(uninstallEnabled);
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
}

TEST_F(LauncherProgramTest, GameStandInShowsTheRecordedVideoCard)
{
    SetEnvironmentVariableA(kExitVariable, nullptr);
    storeRecord(installDir_.path(), "Voodoo2 Accelerator", 2, 3, 1);
    ui::ProgramRun run;
    run.expectBox("Talvorn: Ashkeld",
                  "Talvorn: Ashkeld would run here.\r\n\r\nVideo card: Voodoo2 Accelerator\r\nCard number 2, "
                  "version 3.1",
                  IDOK);
    EXPECT_EQ(run.run(ui::buildPath("Companions/Ashkeld.exe"), "").exitCode, 0u);
}

TEST_F(LauncherProgramTest, GameStandInShowsTheRecordedLanguage)
{
    SetEnvironmentVariableA(kExitVariable, nullptr);
    storeRecord(installDir_.path(), "Voodoo2 Accelerator", 2, 3, 1);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD german = 0x0407;
    // The only difference from the previous test: a Language DWORD of 0x0407, which adds the last
    // line to the box.
    RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&german), sizeof german);
    RegCloseKey(key);
    ui::ProgramRun run;
    run.expectBox("Talvorn: Ashkeld",
                  "Talvorn: Ashkeld would run here.\r\n\r\nVideo card: Voodoo2 Accelerator\r\nCard number 2, "
                  "version 3.1\r\nLanguage: 0407 German",
                  IDOK);
    EXPECT_EQ(run.run(ui::buildPath("Companions/Ashkeld.exe"), "").exitCode, 0u);
}

// The button pressed in the DirectX Setup box and the exit code expected for it.
struct SetupAnswer {
    int button;
    DWORD exitCode;
};

void PrintTo(const SetupAnswer& answer, std::ostream* out)
{
    *out << "button " << answer.button << ", exit code " << answer.exitCode;
}

class DirectXSetupStandInTest : public LauncherProgramTest,
                                public ::testing::WithParamInterface<SetupAnswer> {};

TEST_P(DirectXSetupStandInTest, PlayerChoosesWhetherARestartIsNeeded)
{
    SetEnvironmentVariableA(kExitVariable, nullptr);
    ui::ProgramRun run;
    // GetParam is static in gtest, so the lambda needs no capture.
    run.expect("DirectX Setup", [](HWND box) { ui::press(box, GetParam().button); });
    EXPECT_EQ(run.run(ui::buildPath("Companions/Setup.exe"), "DirectX v5.0 Setup").exitCode,
              GetParam().exitCode);
}

// Yes must end with exit code 1 and No with 0; the generated names are Restart and NoRestart.
INSTANTIATE_TEST_SUITE_P(Answers, DirectXSetupStandInTest,
                         ::testing::Values(SetupAnswer{IDYES, 1}, SetupAnswer{IDNO, 0}),
                         [](const ::testing::TestParamInfo<SetupAnswer>& info) {
                             return std::string(info.param.button == IDYES ? "Restart" : "NoRestart");
                         });

} // namespace
