// A whole install from the main dialog with the demo disc's minimum installation on CD-ROM drive
// m:, ending in the automatic renderer choice with the game's own renderer libraries under the
// null graphics driver.
#include "Game.h"
#include "Launcher.h"

#include "Core/MemTrack.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "Startup.h"
#include "UiDriver.h"
#include "Win/AppInst.h"
#include "Win/HwndStck.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The three renderer libraries the demo disc lists; the headless install expects each one copied
// into the install folder and the disc-list test expects each one listed for every size.
constexpr const char* kLibraries[] = {"gl_2.dll", "gl_3.dll", "gl_6.dll"};

// One program start captured by recordStart in place of really launching it.
struct Started {
    std::string path;
    std::string arguments;
};
// Every start the launcher asked for, in order; cleared in SetUp so each test sees only its own
// starts.
std::vector<Started> g_started;

// Takes the place of the launcher's execute service: it records the path and arguments, with null
// arguments stored as an empty string, sets the exit code to 0 when one is asked for, and returns
// 1.
int recordStart(const char* path, const char* arguments, HWND, bool, int* exitCode)
{
    g_started.push_back({path, arguments ? arguments : ""});
    if (exitCode)
        *exitCode = 0;
    return 1;
}

// Paths are given relative to the demo disc folder in the build tree, with forward slashes.
std::string demoDisc(const std::string& relative)
{
    return ui::buildPath("disc/" + relative);
}

// The disc path in the first field of each entry of an install list.
std::vector<std::string> listedSources(const std::string& list)
{
    std::vector<std::string> sources;
    size_t start = 0;
    // Only newline-ended lines are read, so a last line without a newline is ignored; blank lines,
    // lines starting with a carriage return (blank lines of a CRLF file) and // comment lines
    // carry no source.
    for (size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = list.substr(start, end - start);
        if (line.empty() || line[0] == '\r' || line.compare(0, 2, "//") == 0)
            continue;
        // A quoted first field runs to its closing quote, an unquoted one to the first space: both
        // "game\gl_6.dll" "" and game\gl_6.dll "" give game\gl_6.dll; with no closing mark the
        // rest of the line is taken.
        size_t from = line[0] == '"' ? 1 : 0;
        sources.push_back(line.substr(from, line.find(from ? '"' : ' ', from) - from));
    }
    return sources;
}

class RendererInstallTest : public StartupTest {
  protected:
    // CD drives are cleared before and after each test so only the drive writeDisc fills is seen;
    // shell folders resolve below the temporary folder.
    void SetUp() override
    {
        StartupTest::SetUp();
        sandbox::clearCdDrives();
        sandbox::shellRoot() = dir.path();
        Game::setShellFolderFunction(sandbox::shellFolderBelowRoot);
        g_started.clear();
        // Program starts, such as the DirectX setup, are recorded instead of run.
        Launcher::services().execute = recordStart;
    }
    // Undoes SetUp's replacements before the base class tears down.
    void TearDown() override
    {
        Launcher::resetServices();
        Game::setShellFolderFunction(nullptr);
        sandbox::clearCdDrives();
        StartupTest::TearDown();
    }

    // The demo disc's minimum installation on m:, as all three sizes, with or without the
    // renderer libraries; the disc's DirectX setup beside it.
    static void writeDisc(bool withRenderers)
    {
        std::string list = sandbox::readFile(demoDisc("install/minimum.cfg"));
        ASSERT_FALSE(list.empty());
        std::string kept;
        size_t start = 0;
        // Each kept line keeps its own newline (end + 1); without renderers, every line mentioning
        // gl_ is dropped, which leaves the libraries out of the lists and out of the copied files
        // alike.
        for (size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = list.substr(start, end + 1 - start);
            if (withRenderers || line.find("gl_") == std::string::npos)
                kept += line;
        }
        // The same list is written under every size name, so whichever size the install uses it
        // copies this content.
        for (const char* size : {"minimum", "medium", "maximum"})
            sandbox::writeFile(sandbox::cdRoot(0) + "install\\" + size + ".cfg", kept);
        sandbox::writeFile(sandbox::cdRoot(0) + "install\\programs.cfg", "");
        // The disc path keeps its backslashes for the CD root; only the lookup in the build tree
        // uses forward slashes.
        for (std::string source : listedSources(kept)) {
            std::string unixStyle = source;
            for (char& c : unixStyle)
                c = c == '\\' ? '/' : c;
            sandbox::writeFile(sandbox::cdRoot(0) + source, sandbox::readFile(demoDisc(unixStyle)));
        }
        // Stands in for the disc's DirectX setup; its content is never run, since recordStart only
        // records the start.
        sandbox::writeFile(sandbox::cdRoot(0) + "Setup.exe", "setup");
    }

    // Install pressed in the main dialog, the options accepted with the test's folder, then Quit.
    void install(std::function<void()> afterCopying)
    {
        // Copied out because the lambda runs later, inside Launcher::run.
        std::string target = installDirectory;
        // afterCopying runs before the click, so any window expectation it adds is already queued
        // when the install shows its windows; after the install the same button reads Play, and
        // Cancel then quits the launcher.
        driver.expect(getText(Str::mainCaption), [afterCopying](HWND dialog) {
            afterCopying();
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_INSTALL_PLAY, BN_CLICKED), 0);
            EXPECT_EQ(ui::itemText(dialog, IDC_INSTALL_PLAY),
                      getText(Str::mainPlayLabel)); // Play from now on
            ui::press(dialog, IDCANCEL);
        });
        // The chosen folder is written straight into the dialog's install choice instead of being
        // typed.
        driver.expect(getText(Str::optionsCaption), [target](HWND options) {
            strcpy(installChoiceOf(options).chosenDirectory, target.c_str());
            ui::press(options, IDC_OPT_INSTALL);
        });
        // The test folder does not exist yet, so the install asks to create it and is answered
        // Yes.
        driver.expectBox(getText(Str::createDirectoryCaption), installDirectory, IDYES);
        // Progress windows may or may not appear, so they are tolerated rather than expected.
        driver.tolerate(getText(Str::progressOpeningCaption))
            .tolerate(getText(Str::installProgressTitle)); // the progress dialog takes input
        Launcher::run();
        // Every expected window was shown.
        EXPECT_TRUE(driver.allMet());
    }

    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;
    // Declared after dir because it is built from dir's path, and members are initialised in
    // declaration order.
    std::string installDirectory = dir.file("Ashkeld\\");
    ui::UiDriver driver;
};

// Checks the demo disc itself: every size lists all three libraries with disc-style backslash
// paths, and the files exist in the build tree.
TEST_F(RendererInstallTest, DemoDiscListsInstallTheRenderersForEverySize)
{
    for (const char* size : {"minimum", "medium", "maximum"}) {
        std::vector<std::string> sources =
            listedSources(sandbox::readFile(demoDisc("install/") + size + ".cfg"));
        for (const char* library : kLibraries) {
            std::string line = std::string("game\\") + library;
            EXPECT_NE(std::find(sources.begin(), sources.end(), line), sources.end())
                << size << " " << library;
            EXPECT_TRUE(sandbox::fileExists(demoDisc(std::string("game/") + library))) << library;
        }
        // into the game folder itself
        EXPECT_NE(sandbox::readFile(demoDisc("install/") + size + ".cfg").find("game\\gl_6.dll \"\""),
                  std::string::npos);
    }
}

// With the renderers installed but no usable graphics under the null driver, the record ends as
// card 6, Software, version 1.0.
TEST_F(RendererInstallTest, HeadlessInstallRecordsTheSoftwareRenderer)
{
    writeDisc(true);
    install([] {}); // no notice and no DirectX offer: the UI driver fails on any other window
    for (const char* library : kLibraries)
        EXPECT_TRUE(sandbox::fileExists(installDirectory + library)) << library;
    EXPECT_EQ(sandbox::recordText("Video Card Description:"), "Software");
    EXPECT_EQ(sandbox::recordNumber("Video Card Number"), 6u);
    EXPECT_EQ(sandbox::recordNumber("Video Card Major Version:"), 1u);
    EXPECT_EQ(sandbox::recordNumber("Video Card Minor Version:"), 0u);
    // Nothing was started, so no DirectX setup ran.
    EXPECT_TRUE(g_started.empty());
}

// Without renderer libraries the install shows a no-renderer box with two text lines joined by
// CRLF, and still starts the disc's DirectX setup once.
TEST_F(RendererInstallTest, InstallWithoutRenderersStillOffersDirectX)
{
    writeDisc(false);
    // The box is queued before the click so the driver accepts it when the install shows it.
    install([this] {
        driver.expectBox(getText(Str::noRendererCaption),
                         std::string(getText(Str::noRendererFirstLine)) + "\r\n" +
                             getText(Str::noRendererSecondLine),
                         IDOK);
    });
    ASSERT_EQ(g_started.size(), 1u);
    EXPECT_EQ(g_started[0].arguments, "DirectX v5.0 Setup");
    EXPECT_EQ(sandbox::recordText("Video Card Description:"), "Software"); // the record's defaults stand
    EXPECT_EQ(sandbox::recordNumber("Video Card Number"), 6u);
}

} // namespace
