// The insert-disc prompt of start-up: the disc search asking through it, the dialog with its three
// pictures, and the pictures themselves. The prefix has the CD-ROM drives m: and n: on empty
// folders; c: and z: are fixed drives.
#include "Ui/InsertCd.h"

#include "Core/MemTrack.h"
#include "Engine/AppStart.h"
#include "Engine/RegGame.h"
#include "PictureCheck.h"
#include "Sandbox.h"
#include "Startup.h"
#include "Ui/Picture.h"
#include "UiDriver.h"
#include "Win/CdScan.h"
#include "Win/HwndStck.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kCaption = "KT: Ashkeld CD-ROM #1";
constexpr const char* kFile = "install.iff";
using sandbox::kGameKey;

// The search of start-up: the disc search with the prompt, the drive found not recorded.
bool findOnDisc(const char* relativeName, char* outPath)
{
    // Every test searches through this one call, so the prompt is always the real askForDisc
    // dialog that the UiDriver answers.
    return RegGame::searchDisc(relativeName, InsertCd::askForDisc, nullptr, false, outPath);
}

// Index 0 is drive m: and index 1 is drive n:, as the scan cases show: writing cdFile(0) makes the
// search return "m:\install.iff".
std::string cdFile(int index)
{
    return sandbox::cdRoot(index) + kFile;
}

// The CD drives are emptied both before and after each test, so a file written by one test can
// never satisfy the search of the next.
class InsertCdTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        sandbox::clearCdDrives();
    }
    void TearDown() override
    {
        // Puts back the default drive type query, so the recording hook of the scan test is not
        // used by later tests.
        CdScan::setDriveTypeFunction(nullptr);
        sandbox::clearCdDrives();
        StartupTest::TearDown();
    }

    // Starts as "stale" so a test can tell whether the search wrote the buffer, for instance
    // emptying it on Cancel.
    char out[RegGame::kSourcePathSize] = "stale";
    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;
};

struct ScanCase {
    const char* name;
    const char* sourceRoot;
    bool onM;
    bool onN;
    const char* found;
};
// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ScanCase& c, std::ostream* out)
{
    *out << c.name;
}

class DiscScanTest : public InsertCdTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(DiscScanTest, SourceRootThenLowestCdLetterWithoutAPrompt)
{
    const ScanCase& c = GetParam();
    // The stored source root is the first place searched, so each case sets it before the search.
    strcpy(RegGame::record().sourceRoot, c.sourceRoot);
    if (c.onM)
        sandbox::writeFile(cdFile(0), "strings");
    if (c.onN)
        sandbox::writeFile(cdFile(1), "strings");
    // No expectation is given, so any window the search opens would show up in seen() and fail the
    // check below.
    ui::UiDriver driver; // no window is expected
    EXPECT_TRUE(findOnDisc(kFile, out));
    EXPECT_STREQ(out, c.found);
    EXPECT_TRUE(findOnDisc(kFile, nullptr)); // the path is optional
    EXPECT_TRUE(driver.seen().empty());
    // The drive found is neither put into the record nor written anywhere.
    EXPECT_STREQ(RegGame::record().sourceRoot, c.sourceRoot);
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
}

// Each case's name becomes its test name. The last case shows that an upper-case root holding no
// file falls through to the scan, which reports n: in lower case.
INSTANTIATE_TEST_SUITE_P(
    Drives, DiscScanTest,
    ::testing::Values(ScanCase{"BothCdsTheLowerLetterWins", "C:\\", true, true, "m:\\install.iff"},
                      ScanCase{"SecondCdOnly", "C:\\", false, true, "n:\\install.iff"},
                      // The source root is tried before any scan, and keeps its letter as stored.
                      ScanCase{"SourceRootBeforeTheScan", "n:\\", true, true, "n:\\install.iff"},
                      ScanCase{"SourceRootKeepsItsCase", "N:\\", true, true, "N:\\install.iff"},
                      ScanCase{"UpperCaseRootScansInLowerCase", "E:\\", false, true, "n:\\install.iff"}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST_F(InsertCdTest, FixedDriveHoldingTheFileIsNeverUsed)
{
    // The file lies on c:, a fixed drive, under the same relative name; only CD-ROMs count.
    std::string relative = dir.file(kFile).substr(3);
    sandbox::writeFile(dir.file(kFile), "strings");
    // m: is empty, so the stored root fails and the prompt appears. The Cancel answer then proves
    // the c: copy was never taken.
    strcpy(RegGame::record().sourceRoot, "m:\\");
    ui::UiDriver driver;
    driver.expect(kCaption, [](HWND dialog) { ui::press(dialog, IDCANCEL); });
    EXPECT_FALSE(findOnDisc(relative.c_str(), out));
    EXPECT_TRUE(driver.allMet());
}

struct AnswerCase {
    const char* name;
    void (*answer)(HWND dialog);
};
void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class GiveUpTest : public InsertCdTest, public ::testing::WithParamInterface<AnswerCase> {};

// The answer is the test parameter, so the Cancel button and the close box both have to end the
// search the same way.
TEST_P(GiveUpTest, CancelEndsTheSearchWithAnEmptyPath)
{
    unsigned before = MemTrack::liveBytes();
    ui::UiDriver driver;
    driver.expect(kCaption, GetParam().answer);
    EXPECT_FALSE(findOnDisc(kFile, out));
    EXPECT_TRUE(driver.allMet());
    EXPECT_STREQ(out, "");
    EXPECT_EQ(MemTrack::liveBytes(), before); // the palettes' blocks are released
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GiveUpTest,
    ::testing::Values(AnswerCase{"CancelButton", [](HWND dialog) { ui::press(dialog, IDCANCEL); }},
                      // The close box and Escape come as Cancel.
                      AnswerCase{"CloseBox", ui::closeWindow}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// Pressing OK makes the search scan again and, still finding nothing, show a fresh dialog. The
// second answer writes the file to n: before pressing OK, so the search ends after two prompts.
TEST_F(InsertCdTest, OkScansAgainAndAsksAgainUntilTheDiscIsIn)
{
    ui::UiDriver driver;
    driver.expect(kCaption, [](HWND dialog) { ui::press(dialog, IDOK); }); // still no disc
    driver.expect(kCaption, [](HWND dialog) {
        sandbox::writeFile(cdFile(1), "strings"); // the player inserts the disc
        ui::press(dialog, IDOK);
    });
    EXPECT_TRUE(findOnDisc(kFile, out));
    EXPECT_TRUE(driver.allMet());
    EXPECT_EQ(driver.seen().size(), 2u);
    EXPECT_STREQ(out, "n:\\install.iff");
}

// Every drive type query of the scan, with the process error mode at the time.
std::vector<std::string> g_roots;
// Holds one entry per query, at the same index as g_roots.
std::vector<UINT> g_modes;

// SetErrorMode only reports the old mode by setting a new one, so the mode is read by setting 0
// and then putting the old value straight back.
UINT currentErrorMode()
{
    UINT mode = SetErrorMode(0);
    SetErrorMode(mode);
    return mode;
}

// Records each query and passes it on to the real GetDriveTypeA, so the scan still sees the true
// drive types.
UINT WINAPI recordingDriveType(LPCSTR root)
{
    g_roots.push_back(root);
    g_modes.push_back(currentErrorMode());
    return GetDriveTypeA(root);
}

// A known mode without SEM_FAILCRITICALERRORS is set first. The scan must add that flag during its
// queries, then put the known mode back both before the prompt and after the search returns.
TEST_F(InsertCdTest, ScanWalksATozQuietlyAndPromptsWithTheModeRestored)
{
    g_roots.clear();
    g_modes.clear();
    CdScan::setDriveTypeFunction(recordingDriveType);
    const UINT sentinel = SEM_NOGPFAULTERRORBOX;
    UINT saved = SetErrorMode(sentinel);
    // Overwritten only if the prompt actually runs, so the check below also fails when no dialog
    // appeared.
    UINT modeAtPrompt = 0xdeadbeef;
    ui::UiDriver driver;
    driver.expect(kCaption, [&](HWND dialog) {
        modeAtPrompt = currentErrorMode();
        ui::press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(findOnDisc(kFile, out));
    UINT modeAfter = currentErrorMode();
    // The process mode is restored before any EXPECT runs, so a failing check cannot leave the
    // changed mode behind for other tests.
    SetErrorMode(saved);

    std::vector<std::string> expected;
    for (char letter = 'a'; letter <= 'z'; ++letter)
        expected.push_back(std::string(1, letter) + ":\\");
    EXPECT_EQ(g_roots, expected); // every letter once, in order, in lower case
    for (UINT mode : g_modes)
        EXPECT_EQ(mode & SEM_FAILCRITICALERRORS,
                  static_cast<UINT>(SEM_FAILCRITICALERRORS)); // no "no disk" box
    EXPECT_EQ(modeAtPrompt, sentinel);
    EXPECT_EQ(modeAfter, sentinel);
}

TEST_F(InsertCdTest, PathBeyondItsBufferIsRefusedWithoutAPrompt)
{
    strcpy(RegGame::record().sourceRoot, "m:\\");
    // kSourcePathSize - 4 characters, plus the three-character root and the NUL, fill the buffer
    // exactly; one more character overflows it by one byte.
    std::string fits(RegGame::kSourcePathSize - 4, 'x'); // with "m:\" and the NUL: 256 bytes
    ui::UiDriver driver;
    // The driver holds a single expectation, so the longer name further down must be refused
    // without a second dialog.
    driver.expect(kCaption, [](HWND dialog) { ui::press(dialog, IDCANCEL); }); // searched for
    EXPECT_FALSE(findOnDisc(fits.c_str(), out));
    EXPECT_TRUE(driver.allMet());
    // Reset so the next call is seen to empty the buffer even when it refuses the name.
    strcpy(out, "stale");
    EXPECT_FALSE(findOnDisc((fits + "x").c_str(), out)); // no prompt: the driver fails on one
    EXPECT_STREQ(out, "");
}

// ---------------------------------------------------------------------------------------------
// The dialog

struct BitmapCase {
    int id;
    LONG width;
    LONG height;
};

// 40 is the size of a BITMAPINFOHEADER. Each picture must be 8-bit, uncompressed and carry all 256
// colour entries, with its width and height matching the table.
TEST(InsertCdArtworkTest, PicturesAre8BitWithAFullColourTable)
{
    for (BitmapCase c : {BitmapCase{IDB_INSERT_CD, 210, 250}, BitmapCase{IDB_INSERT_CD_OK, 107, 70},
                         BitmapCase{IDB_INSERT_CD_CANCEL, 103, 71}}) {
        Picture::DibView dib = ui::programBitmap(c.id);
        ASSERT_NE(dib.header, nullptr) << c.id;
        EXPECT_EQ(dib.header->biSize, 40u) << c.id;
        EXPECT_EQ(dib.header->biWidth, c.width) << c.id;
        EXPECT_EQ(dib.header->biHeight, c.height) << c.id;
        EXPECT_EQ(dib.header->biBitCount, 8) << c.id;
        EXPECT_EQ(dib.header->biCompression, static_cast<DWORD>(BI_RGB)) << c.id;
        EXPECT_EQ(dib.colourCount, 256) << c.id;
    }
}

// Converts a rectangle in dialog units to pixels with the dialog's own font, so the layout checks
// follow the template on any font or display setting.
RECT templateRect(HWND dialog, int x, int y, int width, int height)
{
    RECT rect = {x, y, x + width, y + height};
    MapDialogRect(dialog, &rect);
    return rect;
}

// The control's screen rectangle is mapped into the dialog's client coordinates, treating the RECT
// as its two corner POINTs.
RECT placeOf(HWND dialog, HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool sameRect(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

// Pairs a control of the dialog with the bitmap resource it must display.
struct PictureSlot {
    int control;
    int bitmap;
};
const PictureSlot kSlots[] = {
    {IDC_INSERT_CD_PICTURE, IDB_INSERT_CD}, {IDOK, IDB_INSERT_CD_OK}, {IDCANCEL, IDB_INSERT_CD_CANCEL}};

// Runs the prompt with the action on its dialog; the action ends it.
void withPrompt(const std::function<void(HWND)>& action)
{
    ui::UiDriver driver;
    driver.expect(kCaption, [&](HWND dialog) {
        action(dialog);
        ui::press(dialog, IDCANCEL);
    });
    // A local buffer, so the fixture's out member keeps its contents.
    char path[RegGame::kSourcePathSize];
    EXPECT_FALSE(findOnDisc(kFile, path));
    EXPECT_TRUE(driver.allMet());
}

TEST_F(InsertCdTest, DialogLayoutKeepsItsCaptionAndShowsEveryPictureWhole)
{
    withPrompt([](HWND dialog) {
        EXPECT_EQ(ui::windowText(dialog), kCaption); // never replaced at run time
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
        RECT client;
        GetClientRect(dialog, &client);
        // The client area must be 152 by 198 dialog units, as converted by templateRect.
        EXPECT_TRUE(sameRect(client, templateRect(dialog, 0, 0, 152, 198)));

        HWND picture = GetDlgItem(dialog, IDC_INSERT_CD_PICTURE);
        HWND ok = GetDlgItem(dialog, IDOK);
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        EXPECT_EQ(ui::className(picture), "Static");
        EXPECT_EQ(GetWindowLongA(picture, GWL_STYLE) & SS_TYPEMASK, SS_BITMAP);
        for (HWND button : {ok, cancel}) {
            LONG style = GetWindowLongA(button, GWL_STYLE);
            EXPECT_EQ(ui::className(button), "Button");
            // The buttons are owner-drawn, so the dialog paints their bitmaps itself instead of
            // leaving that to the standard button face.
            EXPECT_EQ(style & BS_TYPEMASK, BS_OWNERDRAW);
            EXPECT_TRUE(style & WS_TABSTOP);
            EXPECT_TRUE(style & WS_VISIBLE);
        }
        EXPECT_TRUE(sameRect(placeOf(dialog, ok), templateRect(dialog, 5, 159, 71, 32)));
        EXPECT_TRUE(sameRect(placeOf(dialog, cancel), templateRect(dialog, 76, 159, 69, 32)));

        // The disc picture fills the place above the buttons, from OK's left edge to Cancel's
        // right edge, so no part of it is hidden and none of the dialog is left bare.
        EXPECT_TRUE(sameRect(placeOf(dialog, picture), templateRect(dialog, 5, 5, 140, 154)));
    });
}

TEST_F(InsertCdTest, EachControlPaintsItsBitmapOverItsWholeClientArea)
{
    withPrompt([](HWND dialog) {
        for (const PictureSlot& slot : kSlots) {
            HWND control = GetDlgItem(dialog, slot.control);
            // Every slot, the static picture and both buttons alike, must have been subclassed
            // with paintProc.
            EXPECT_EQ(GetWindowLongPtrA(control, GWLP_WNDPROC),
                      reinterpret_cast<LONG_PTR>(Picture::paintProc));
            ui::repaintOverSentinel(control);
            EXPECT_EQ(ui::pictureMismatches(control, ui::programBitmap(slot.bitmap)), "") << slot.control;
        }
    });
}

TEST_F(InsertCdTest, ButtonsShowTheirPictureWhenPressedAndFocused)
{
    withPrompt([](HWND dialog) {
        for (const PictureSlot& slot : kSlots) {
            if (slot.control == IDC_INSERT_CD_PICTURE)
                continue;
            HWND button = GetDlgItem(dialog, slot.control);
            // Focus is set before each state change, so neither a focus rectangle nor the pushed
            // state may change a single pixel of the bitmap.
            SetFocus(button);
            SendMessageA(button, BM_SETSTATE, TRUE, 0); // held down
            EXPECT_EQ(ui::pictureMismatches(button, ui::programBitmap(slot.bitmap)), "") << slot.control;
            SendMessageA(button, BM_SETSTATE, FALSE, 0);
            EXPECT_EQ(ui::pictureMismatches(button, ui::programBitmap(slot.bitmap)), "") << slot.control;
        }
    });
}

TEST_F(InsertCdTest, PushedOwnerOwnsThePrompt)
{
    HWND owner = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The pushed window must become the dialog's owner. It is popped and destroyed afterwards, so
    // later prompts have no owner.
    HwndStack::push(owner);
    withPrompt([owner](HWND dialog) { EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner); });
    HwndStack::pop();
    DestroyWindow(owner);
}

struct RepaintCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    enum { Other, Self, None } from; // the window in lParam (WM_ACTIVATE) or wParam (palette)
    bool repainted;
};
void PrintTo(const RepaintCase& c, std::ostream* out)
{
    *out << c.name;
}

class PromptRepaintTest : public InsertCdTest, public ::testing::WithParamInterface<RepaintCase> {};

TEST_P(PromptRepaintTest, PicturesRepaintOnlyWhenTheMessageAsksForIt)
{
    const RepaintCase& c = GetParam();
    withPrompt([&c](HWND dialog) {
        HWND other = GetDesktopWindow();
        HWND from = c.from == RepaintCase::Other ? other : c.from == RepaintCase::Self ? dialog : nullptr;
        // Pending paints are flushed first, so only a repaint caused by the message under test can
        // cover the sentinel colour.
        UpdateWindow(dialog);
        std::vector<HWND> controls;
        for (const PictureSlot& slot : kSlots) {
            HWND control = GetDlgItem(dialog, slot.control);
            RECT client;
            GetClientRect(control, &client);
            HDC dc = GetDC(control);
            HBRUSH sentinel = CreateSolidBrush(ui::kSentinelColour);
            FillRect(dc, &client, sentinel);
            DeleteObject(sentinel);
            ReleaseDC(control, dc);
            controls.push_back(control);
        }
        // WM_ACTIVATE carries the other window in lParam, while the palette messages carry it in
        // wParam.
        if (c.message == WM_ACTIVATE)
            SendMessageA(dialog, c.message, c.wParam, reinterpret_cast<LPARAM>(from));
        else
            SendMessageA(dialog, c.message, reinterpret_cast<WPARAM>(from), 0);
        UpdateWindow(dialog);
        for (HWND control : controls) {
            HDC dc = GetDC(control);
            // A single point inside each control's client area shows whether the control drew over
            // the sentinel.
            COLORREF centre = GetPixel(dc, 20, 20);
            ReleaseDC(control, dc);
            EXPECT_EQ(centre != ui::kSentinelColour, c.repainted) << ui::windowText(control);
        }
    });
}

// The pictures repaint only on WA_ACTIVE coming from a different window or from no window, and on
// WM_QUERYNEWPALETTE. A click activation, self-activation and deactivation leave them as they are.
INSTANTIATE_TEST_SUITE_P(
    Messages, PromptRepaintTest,
    ::testing::Values(
        RepaintCase{"ActivatedFromAnotherWindow", WM_ACTIVATE, WA_ACTIVE, RepaintCase::Other, true},
        RepaintCase{"ActivatedFromNoWindow", WM_ACTIVATE, WA_ACTIVE, RepaintCase::None, true},
        RepaintCase{"ActivatedByAClick", WM_ACTIVATE, WA_CLICKACTIVE, RepaintCase::Other, false},
        RepaintCase{"ActivatedFromItself", WM_ACTIVATE, WA_ACTIVE, RepaintCase::Self, false},
        RepaintCase{"Deactivated", WM_ACTIVATE, WA_INACTIVE, RepaintCase::Other, false},
        // The pictures realize their palettes again as they repaint.
        RepaintCase{"NewPaletteWanted", WM_QUERYNEWPALETTE, 0, RepaintCase::None, true},
        // Colours are mapped again in place, without a repaint.
        RepaintCase{"PaletteChangedElsewhere", WM_PALETTECHANGED, 0, RepaintCase::Other, false}),
    [](const ::testing::TestParamInfo<RepaintCase>& info) { return std::string(info.param.name); });

TEST(InsertCdDeathTest, DialogThatCannotBeCreatedIsFatal)
{
    // The child process must exit with code 3, and its stderr must match the fatal box's text.
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            AppStart start(GetModuleHandleA("kernel32.dll")); // a module without template 109
            sandbox::clearCdDrives();
            findOnDisc(kFile, nullptr);
        },
        ::testing::ExitedWithCode(3),
        "BOX\\[Fatal\\]: \\(TRANS \\(1\\)\\) Could not create the 'Insert CD' dialogbox");
}

} // namespace
