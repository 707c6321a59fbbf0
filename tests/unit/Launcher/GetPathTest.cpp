/*
 * These tests drive the directory chooser behind GetPath through UiDriver. Each test first queues,
 * in order, the dialogs and message boxes it expects and the action to take in each. It then calls
 * GetPath and checks the result and the output buffer. The fixture fills that buffer with
 * "untouched" before every test, so a cancelled or refused chooser can be shown to have written
 * nothing. The last test checks isValidPath against a table of path strings.
 */
#include "GetPath.h"

#include "Core/MemTrack.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "Startup.h"
#include "UiDriver.h"
#include "Win/HwndStck.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <direct.h>
#include <string>

namespace {

class GetPathTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // The sentinel that only a confirmed choice may overwrite; tests ending in Cancel compare
        // against it.
        strcpy(output, "untouched");
    }
    void TearDown() override { StartupTest::TearDown(); }

    bool run(const std::string& initial)
    {
        // Passes the process's own module handle and no owner window. The initial path is what the
        // chooser lists first.
        return GetPath(GetModuleHandleA(nullptr), nullptr, initial.c_str(), output);
    }

    // The chooser's caption, and the invalid-path message for a path as normalised.
    static std::string caption() { return getText(Str::chooserCaption); }
    // Matches the box body exactly: four lines joined by CRLF, with the path as the second line.
    static std::string invalidText(const std::string& path)
    {
        return std::string(getText(Str::invalidDirectoryFirstLine)) + "\r\n" + path + "\r\n" +
               getText(Str::invalidDirectoryDriveRule) + "\r\n" + getText(Str::invalidDirectoryNameRule);
    }
    static void type(HWND dialog, const std::string& text)
    {
        SetDlgItemTextA(dialog, IDC_PATH_EDIT, text.c_str());
    }
    static void typeAndOk(HWND dialog, const std::string& text)
    {
        type(dialog, text);
        ui::press(dialog, IDOK);
    }
    static void doubleClick(HWND dialog, const std::string& item)
    {
        HWND list = GetDlgItem(dialog, IDC_PATH_LIST);
        // Entries are found by their exact listed text, such as "[Alpha]", "[-c-]" or "[..]". An
        // ASSERT failure here returns only from this helper, not from the test.
        LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(item.c_str()));
        ASSERT_NE(index, LB_ERR) << item;
        SendMessageA(list, LB_SETCURSEL, index, 0);
        // LB_SETCURSEL sends no notification, so the double-click the list would report is sent to
        // the dialog by hand.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PATH_LIST, LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(list));
    }

    char output[kGetPathBufferSize];
    ui::UiDriver driver;
};

TEST_F(GetPathTest, TypedPathIsNormalisedAndConfirmed)
{
    driver.expect(caption(), [](HWND d) { typeAndOk(d, "c:\\games"); });
    driver.expectBox(getText(Str::confirmDirectoryCaption), "C:\\games\\",
                     IDYES); // upper-case letter, final backslash
    EXPECT_TRUE(run("C:\\"));
    EXPECT_STREQ(output, "C:\\games\\");
}

TEST_F(GetPathTest, MalformedPathsShowTheInvalidPathMessage)
{
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"C:\\my-games", "C:\\my-games\\"}, {"\\\\server\\share", "\\\\server\\share\\"}, {"", ""}};
    for (const Case& c : cases) {
        std::string typed = c.typed;
        driver.expect(caption(), [typed](HWND d) { typeAndOk(d, typed); });
        driver.expectBox(getText(Str::invalidDirectoryCaption), invalidText(c.shown), IDOK);
    }
    // Each refusal's OK leaves the chooser open, so all three attempts happen in one session and a
    // single Cancel ends it.
    driver.expect(caption(), [](HWND d) { ui::press(d, IDCANCEL); }); // the dialog stayed open
    EXPECT_FALSE(run("C:\\"));
    EXPECT_STREQ(output, "untouched");
}

TEST_F(GetPathTest, MissingDriveShowsItsRoot)
{
    driver.expect(caption(), [](HWND d) { typeAndOk(d, "q:\\games"); });
    // Only the typed path's root is named, with its letter upper-cased.
    driver.expectBox(getText(Str::chooserDriveUnavailableCaption), "Q:\\", IDOK);
    driver.expect(caption(), [](HWND d) { ui::press(d, IDCANCEL); });
    EXPECT_FALSE(run("C:\\"));
}

TEST_F(GetPathTest, UntouchedInitialPathSkipsTheChecks)
{
    driver.expect(caption(), [](HWND d) {
        EXPECT_EQ(ui::itemText(d, IDC_PATH_EDIT), "C:\\"); // first listing shown in the field
        ui::press(d, IDOK);
    });
    // OK on the untouched first listing still asks for confirmation before returning.
    driver.expectBox(getText(Str::confirmDirectoryCaption), "C:\\", IDYES);
    EXPECT_TRUE(run("C:\\"));
    EXPECT_STREQ(output, "C:\\");
}

TEST_F(GetPathTest, NoKeepsTheDialogWithTheTextAsTyped)
{
    driver.expect(caption(), [](HWND d) { typeAndOk(d, "c:\\later"); });
    driver.expectBox(getText(Str::confirmDirectoryCaption), "C:\\later\\", IDNO);
    driver.expect(caption(), [](HWND d) {
        EXPECT_EQ(ui::itemText(d, IDC_PATH_EDIT), "c:\\later"); // not normalised in the field
        ui::press(d, IDCANCEL);
    });
    EXPECT_FALSE(run("C:\\"));
    EXPECT_STREQ(output, "untouched");
}

TEST_F(GetPathTest, OpeningADriveListsItAndOkUpperCasesIt)
{
    driver.expect(caption(), [](HWND d) {
        doubleClick(d, "[-c-]");
        EXPECT_EQ(ui::itemText(d, IDC_PATH_EDIT), "c:\\"); // as listed, lower case
        ui::press(d, IDOK);
    });
    driver.expectBox(getText(Str::confirmDirectoryCaption), "C:\\", IDYES);
    EXPECT_TRUE(run("C:\\windows\\"));
    EXPECT_STREQ(output, "C:\\");
}

TEST_F(GetPathTest, WalkingFoldersAndTheParentEntry)
{
    sandbox::TempDir dir;
    CreateDirectoryA(dir.file("Alpha").c_str(), nullptr);
    CreateDirectoryA(dir.file("Gone").c_str(), nullptr);
    std::string root = dir.path();
    driver.expect(caption(), [&](HWND d) {
        doubleClick(d, "[Alpha]");
        EXPECT_EQ(ui::itemText(d, IDC_PATH_EDIT), root + "Alpha\\");
        doubleClick(d, "[..]");
        EXPECT_EQ(ui::itemText(d, IDC_PATH_EDIT), root);
        RemoveDirectoryA(dir.file("Gone").c_str());
        // Gone is still listed but no longer exists, so opening it fails and the field keeps the
        // parent.
        doubleClick(d, "[Gone]"); // listing fails: silently one level up
        EXPECT_EQ(ui::itemText(d, IDC_PATH_EDIT), root);
        ui::press(d, IDCANCEL);
    });
    EXPECT_FALSE(run(root));
}

TEST_F(GetPathTest, FirstListingOfAMissingFolderReportsIt)
{
    // The error box is queued before the chooser because the failed first listing is reported
    // before the chooser is handled. The field still holds the path as given.
    driver.expectBox("Error", "(GETP (2)) Invalid Search string", IDOK);
    driver.expect(caption(), [](HWND d) {
        EXPECT_EQ(ui::itemText(d, IDC_PATH_EDIT), "C:\\no such folder\\");
        ui::press(d, IDCANCEL);
    });
    EXPECT_FALSE(run("C:\\no such folder\\"));
}

TEST_F(GetPathTest, OverlongTypedPathIsRefused)
{
    // 3 + 1020 = 1023 characters; the refusal still shows the path with the backslash appended.
    std::string typed = "C:\\" + std::string(1020, 'a'); // 1023 characters, no room for the backslash
    driver.expect(caption(), [typed](HWND d) { typeAndOk(d, typed); });
    driver.expectBox(getText(Str::invalidDirectoryCaption), invalidText(typed + "\\"), IDOK);
    driver.expect(caption(), [](HWND d) { ui::press(d, IDCANCEL); });
    EXPECT_FALSE(run("C:\\"));
}

TEST_F(GetPathTest, PreviousDriveIsRestored)
{
    // Opening [-c-] changes the process's current drive, and GetPath must put back the drive that
    // was current before it ran.
    int before = _getdrive();
    driver.expect(caption(), [](HWND d) {
        doubleClick(d, "[-c-]");
        ui::press(d, IDCANCEL);
    });
    run("Z:\\");
    EXPECT_EQ(_getdrive(), before);
}

TEST(IsValidPathTest, FormOnly)
{
    struct Case {
        const char* path;
        bool valid;
    } cases[] = {
        {"C:\\", true},
        {"d:\\Games\\Ashkeld OEM\\", true},
        {"C:\\a_b.c~1\\", true},
        {"C:\\\\double\\", true},
        {"C:\\my-games\\", false},
        {"\\\\server\\share\\", false},
        {"1:\\", false},
        {"C:games", false},
        {"C:\\caf\xe9\\", false},
    };
    // Only the form is judged: a doubled backslash passes, while a hyphen, a UNC path, a digit for
    // a drive, a colon with no backslash and a non-ASCII byte fail.
    for (const Case& c : cases)
        EXPECT_EQ(isValidPath(c.path), c.valid) << c.path;
}

} // namespace
