// What the elevated copy trusts: the renderer libraries it probes come from the game's disc, not
// from the install directory; the disc files it reads come from a CD-ROM drive (or the root it
// was started from), not from a drive it is only told of. The one-process road keeps its own
// ways, side by side with the copy's in each table.
#include "Game.h"
#include "Launcher.h"

#include "Elevate.h"
#include "ElevatedCopy.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "Startup.h"
#include "UiDriver.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using sandbox::kGameKey;

std::vector<std::string> g_started;

int recordStart(const char* path, const char*, HWND, bool, int* exitCode)
{
    g_started.push_back(path);
    if (exitCode)
        *exitCode = 0;
    return 1;
}

// Install lists of every size at root, each copying the game program and the given entries.
void writeLists(const std::string& root, const std::string& entries)
{
    for (const char* size : {"minimum", "medium", "maximum"})
        sandbox::writeFile(root + "install\\" + size + ".cfg", "Ashkeld.exe \"\"\r\n" + entries);
    sandbox::writeFile(root + "install\\programs.cfg", "");
    sandbox::writeFile(root + "Ashkeld.exe", "game");
}

// A copy of the test renderer at path, answering with its settings (Companions/Renderers/GlTest.cpp).
void placeRenderer(const std::string& path, const std::string& settings)
{
    sandbox::writeFile(path, "");
    ASSERT_TRUE(CopyFileA(ui::buildPath("Companions/testgl.dll").c_str(), path.c_str(), FALSE)) << path;
    sandbox::writeFile(path.substr(0, path.size() - 4) + ".txt", settings);
}

std::string callsOf(const std::string& library)
{
    return sandbox::readFile(library.substr(0, library.size() - 4) + ".log");
}

class CopyTrustTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        sandbox::clearCdDrives();
        sandbox::shellRoot() = dir.path();
        Game::setShellFolderFunction(sandbox::shellFolderBelowRoot);
        g_started.clear();
        Launcher::services().execute = recordStart;
    }
    void TearDown() override
    {
        copy.reset();
        Launcher::resetServices();
        Game::setShellFolderFunction(nullptr);
        sandbox::clearCdDrives();
        StartupTest::TearDown();
    }

    // The copy's road through the in-process stand-in for the shell, or the one-process road,
    // from a machine without the game.
    void chooseRoad(bool elevatedCopy)
    {
        sandbox::CleanRegistry::wipe();
        RegGame::resetToDefaults();
        if (elevatedCopy)
            copy = std::make_unique<fake::ElevatedCopy>(fake::ElevatedCopy::Answer::run);
    }

    // Install pressed in the main dialog, then Quit; the options dialog gets the test's folder.
    void expectInstall()
    {
        std::string target = installDirectory;
        driver.expect(getText(Str::mainCaption), [](HWND dialog) {
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_INSTALL_PLAY, BN_CLICKED), 0);
            ui::press(dialog, IDCANCEL);
        });
        driver.expect(getText(Str::optionsCaption), [target](HWND options) {
            strcpy(installChoiceOf(options).chosenDirectory, target.c_str());
            ui::press(options, IDC_OPT_INSTALL);
        });
        driver.tolerate(getText(Str::progressOpeningCaption))
            .tolerate(getText(Str::installProgressTitle)); // the progress dialog takes input
    }

    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;
    std::string installDirectory = dir.file("Ashkeld\\");
    std::unique_ptr<fake::ElevatedCopy> copy;
    ui::UiDriver driver;
};

// A folder the player chose already holds a library nobody installed, of the highest priority.
TEST_F(CopyTrustTest, CopyProbesTheDiscsRenderersNeverTheInstallDirectorys)
{
    const struct {
        bool elevatedCopy;
        const char* description;
        DWORD card;
    } cases[] = {
        {true, "Disc Five", 5}, {false, "Planted", 9}, // one process: the folder is probed as it always was
    };
    std::string disc = sandbox::cdRoot(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elevatedCopy ? "elevated copy" : "one process");
        sandbox::removeTree(installDirectory);
        sandbox::clearCdDrives();
        writeLists(disc, "game\\gl_5.dll \"\"\r\n");
        placeRenderer(disc + "game\\gl_5.dll", "description=Disc Five\nmajor=5\nminor=1\npriority=3\n");
        placeRenderer(installDirectory + "gl_9.dll", "description=Planted\npriority=99\n");
        chooseRoad(c.elevatedCopy);
        expectInstall();
        Launcher::run();
        EXPECT_TRUE(driver.allMet());
        copy.reset();
        EXPECT_EQ(sandbox::recordText("Video Card Description:"), c.description);
        EXPECT_EQ(sandbox::recordNumber("Video Card Number"), c.card);
        EXPECT_EQ(callsOf(installDirectory + "gl_9.dll").empty(), c.elevatedCopy); // never loaded
        EXPECT_EQ(callsOf(disc + "game\\gl_5.dll").empty(), !c.elevatedCopy);
        EXPECT_EQ(callsOf(installDirectory + "gl_5.dll").empty(), c.elevatedCopy); // nor the copied one
        EXPECT_TRUE(sandbox::fileExists(installDirectory + "gl_5.dll"));
    }
}

// Install lists, the game and a DirectX setup that a player put at the root of C:, for as long
// as it lives.
class PlayersRoot {
  public:
    PlayersRoot()
    {
        writeLists(root, "");
        sandbox::writeFile(root + "Setup.exe", "setup");
    }
    ~PlayersRoot()
    {
        DeleteFileA((root + "Setup.exe").c_str());
        DeleteFileA((root + "Ashkeld.exe").c_str());
        sandbox::removeTree(root + "install");
    }
    PlayersRoot(const PlayersRoot&) = delete;
    PlayersRoot& operator=(const PlayersRoot&) = delete;
    static bool taken()
    {
        return sandbox::fileExists(root + "install") || sandbox::fileExists(root + "Setup.exe");
    }

    static inline const std::string root = "C:\\";
};

// Without a recorded source the root is C:\, where a player may make C:\install\.
TEST_F(CopyTrustTest, CopyReadsNothingFromAFixedDriveItIsOnlyTold)
{
    if (PlayersRoot::taken())
        GTEST_SKIP() << "the prefix's C:\\ holds install lists of its own";
    PlayersRoot players;
    for (bool elevatedCopy : {true, false}) {
        SCOPED_TRACE(elevatedCopy ? "elevated copy" : "one process");
        chooseRoad(elevatedCopy);
        driver.expect(getText(Str::mainCaption), [](HWND dialog) {
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_INSTALL_PLAY, BN_CLICKED), 0);
            ui::press(dialog, IDCANCEL);
        });
        if (elevatedCopy) // asks for the disc as the install does when no CD-ROM drive holds it
            driver.expectBox(
                getText(Str::gameName),
                std::string(getText(Str::discPromptStart)) + " " + getText(Str::installDiscPrompt), IDCANCEL);
        else // the lists of C:\ are read and the options offered, as they always were
            driver.expect(getText(Str::optionsCaption), [](HWND options) { ui::press(options, IDCANCEL); });
        driver.expectBox(getText(Str::installCancelledCaption), getText(Str::installCancelledText), IDOK);
        Launcher::run();
        EXPECT_TRUE(driver.allMet());
        copy.reset();
        EXPECT_TRUE(g_started.empty());
        EXPECT_FALSE(sandbox::keyExists(kGameKey));
    }
}

} // namespace
