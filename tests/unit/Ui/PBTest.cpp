// The progress dialog: its template, how it opens, what the installing code can change, and
// that a closed dialog ignores every call.
#include "Ui/PB.h"

#include "Core/MemTrack.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "UiDriver.h"
#include "resource.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// A DIALOG (not DIALOGEX) template read back from the resources.
struct TemplateItem {
    DWORD style;
    short x, y, cx, cy;
    int id;
    std::string className;
};

struct DialogTemplate {
    DWORD style = 0;
    short cx = 0, cy = 0;
    std::string caption;
    int pointSize = 0;
    std::string font;
    std::vector<TemplateItem> items;
};

// A string or ordinal field: 0 is empty, 0xFFFF an ordinal (written "#n"), else UTF-16 text.
const WORD* readText(const WORD* at, std::string& text)
{
    if (*at == 0xFFFF) {
        text = "#" + std::to_string(at[1]);
        return at + 2;
    }
    for (; *at; ++at)
        text += static_cast<char>(*at);
    return at + 1;
}

std::string classFromOrdinal(const std::string& name)
{
    static const char* const kOrdinals[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    if (name.size() > 1 && name[0] == '#') {
        int ordinal = atoi(name.c_str() + 1);
        if (ordinal >= 0x80 && ordinal <= 0x85)
            return kOrdinals[ordinal - 0x80];
    }
    return name;
}

DialogTemplate readTemplate(int id)
{
    DialogTemplate result;
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5)); // RT_DIALOG
    if (!resource)
        return result;
    auto header = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, resource)));
    result.style = header->style;
    result.cx = header->cx;
    result.cy = header->cy;
    std::string menu, windowClass;
    const WORD* at = reinterpret_cast<const WORD*>(header + 1);
    at = readText(at, menu);
    at = readText(at, windowClass);
    at = readText(at, result.caption);
    if (header->style & DS_SETFONT) {
        result.pointSize = *at++;
        at = readText(at, result.font);
    }
    for (int i = 0; i < header->cdit; ++i) {
        uintptr_t aligned = (reinterpret_cast<uintptr_t>(at) + 3) & ~uintptr_t(3);
        auto item = reinterpret_cast<const DLGITEMTEMPLATE*>(aligned);
        TemplateItem entry{item->style, item->x, item->y, item->cx, item->cy, item->id, ""};
        std::string title;
        at = readText(reinterpret_cast<const WORD*>(item + 1), entry.className);
        at = readText(at, title);
        WORD extra = *at++;
        at = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(at) + extra);
        entry.className = classFromOrdinal(entry.className);
        result.items.push_back(entry);
    }
    return result;
}

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

struct ControlRow {
    int id;
    const char* className;
    DWORD style;
    short x, y, cx, cy;
};

const ControlRow kControls[] = {
    {1036, "STATIC", kChild | SS_CENTER | WS_GROUP, 15, 14, 247, 10},
    {1037, "STATIC", kChild | SS_LEFT | WS_GROUP, 15, 29, 247, 33},
    {1038, "STATIC", kChild | SS_LEFT | WS_GROUP, 15, 65, 247, 33},
    {1039, "STATIC", kChild | SS_LEFT | WS_GROUP, 15, 103, 247, 33},
    {1040, "STATIC", kChild | SS_LEFT | WS_GROUP, 15, 136, 247, 33},
    {1007, "STATIC", kChild | SS_LEFT | WS_GROUP, 6, 176, 265, 8},
    {1006, "msctls_progress32", kChild | WS_BORDER, 6, 189, 265, 14},
    {1041, "BUTTON", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 111, 207, 55, 14}, // Cancel, shown when offered
};

class PBTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        MemTrack::enable();
        InitCommonControls();
    }
    void TearDown() override
    {
        if (parent)
            DestroyWindow(parent);
    }

    // A hidden owner, like the main dialog while files are copied.
    HWND makeHiddenParent()
    {
        parent =
            CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        return parent;
    }

    LRESULT bar(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendDlgItemMessageA(progress.window(), IDC_PB_BAR, message, wParam, lParam);
    }

    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND parent = nullptr;
    PB::ProgressDialog progress;
};

TEST_F(PBTest, TemplateMatchesItsTable)
{
    DialogTemplate dialog = readTemplate(IDD_PROGRESS);
    // Popup with caption and modal frame, no system menu and so no close box.
    EXPECT_EQ(dialog.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(dialog.cx, 277);
    EXPECT_EQ(dialog.cy, 226);
    EXPECT_EQ(dialog.caption, "Installing...");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.font, "MS Sans Serif");
    ASSERT_EQ(dialog.items.size(), std::size(kControls));
    for (size_t i = 0; i < dialog.items.size(); ++i) {
        const TemplateItem& item = dialog.items[i];
        const ControlRow& row = kControls[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(item.id, row.id);
        EXPECT_STRCASEEQ(item.className.c_str(), row.className);
        EXPECT_EQ(item.style, row.style);
        EXPECT_EQ(item.x, row.x);
        EXPECT_EQ(item.y, row.y);
        EXPECT_EQ(item.cx, row.cx);
        EXPECT_EQ(item.cy, row.cy);
    }
}

TEST_F(PBTest, OpensModelessCentredAndDisabledOverAHiddenParent)
{
    progress.run(instance, makeHiddenParent()); // returns at once: no message loop of its own
    HWND dialog = progress.window();
    ASSERT_TRUE(IsWindow(dialog));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), parent);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_FALSE(IsWindowEnabled(dialog)); // takes no input until a Cancel button is offered
    EXPECT_FALSE(GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU);
    EXPECT_EQ(ui::windowText(dialog), getText(Str::progressOpeningCaption));
    RECT rect;
    GetWindowRect(dialog, &rect);
    EXPECT_NEAR((rect.left + rect.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((rect.top + rect.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
    SendMessageA(dialog, WM_CLOSE, 0, 0); // nothing answers a close request or Escape
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(PBTest, TitleStatusFixedTextsRangeAndPosition)
{
    progress.run(instance, nullptr);
    HWND dialog = progress.window();
    progress.setTitle("Copying");
    EXPECT_EQ(ui::windowText(dialog), "Copying");
    EXPECT_EQ(ui::itemText(dialog, IDC_PB_TEXT1), ""); // the template's texts until the first status
    progress.setStatus("data\\maps\\m1.dat");
    EXPECT_EQ(ui::itemText(dialog, IDC_PB_STATUS), "data\\maps\\m1.dat");
    const int kFixed[][2] = {{IDC_PB_HEADING, Str::progressHeading},
                             {IDC_PB_TEXT1, Str::progressFirstParagraph},
                             {IDC_PB_TEXT2, Str::progressSecondParagraph},
                             {IDC_PB_TEXT3, Str::progressThirdParagraph},
                             {IDC_PB_TEXT4, Str::progressFourthParagraph}};
    for (const auto& fixed : kFixed)
        EXPECT_EQ(ui::itemText(dialog, fixed[0]), getText(fixed[1])) << fixed[0];
    progress.setRange(0x10003, 100000); // 32-bit bounds, not cut to 16 bits
    PBRANGE range;
    bar(PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0x10003);
    EXPECT_EQ(range.iHigh, 100000);
    progress.setPos(70000);
    EXPECT_EQ(bar(PBM_GETPOS), 70000);
}

TEST_F(PBTest, ByteRangeOfAnySizeFitsTheBar)
{
    constexpr uint64_t kGiB = 1ull << 30;
    struct Case {
        uint64_t total, added;
        int high, position;
    } const kCases[] = {
        {0, 0, 0, 0},
        {100000, 65536, 100000, 65536},                   // above 16 bits, as it is
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, // the largest bar value, unscaled
        {6 * kGiB, 3 * kGiB, 0x60000000, 0x30000000},     // scaled: half the bytes, half the bar
        {~0ull, ~0ull, 0x7FFFFFFF, 0x7FFFFFFF},           // the largest total fills the bar
    };
    progress.run(instance, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.total);
        progress.setByteRange(c.total);
        progress.addBytes(c.added / 2);
        progress.addBytes(c.added - c.added / 2);
        PBRANGE range;
        bar(PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
        EXPECT_EQ(range.iLow, 0);
        EXPECT_EQ(range.iHigh, c.high);
        EXPECT_EQ(bar(PBM_GETPOS), c.position);
    }
}

// From another thread the status and the bar are handed over and shown by the dialog's own
// thread on its next refresh: a copy never waits for the dialog.
TEST_F(PBTest, AnotherThreadsUpdatesAreShownByTheDialogsThread)
{
    progress.run(instance, nullptr);
    progress.setByteRange(1000);
    std::thread copier([this] {
        progress.setStatus("movies\\intro.avi");
        progress.addBytes(400);
    });
    copier.join(); // returns without this thread pumping a single message
    EXPECT_EQ(ui::itemText(progress.window(), IDC_PB_STATUS), "");
    EXPECT_EQ(bar(PBM_GETPOS), 0);
    ui::UiDriver driver;
    driver.tolerate(ui::windowText(progress.window()));
    EXPECT_TRUE(driver.pumpUntil([&] { return bar(PBM_GETPOS) == 400; }));
    EXPECT_EQ(ui::itemText(progress.window(), IDC_PB_STATUS), "movies\\intro.avi");
    EXPECT_EQ(ui::itemText(progress.window(), IDC_PB_HEADING), getText(Str::progressHeading));
}

// What the dialog's thread shows itself is newer than what another thread handed over before it:
// the dialog's refreshes never bring the older status or position back (the end of a removal
// under its report).
TEST_F(PBTest, OwnUpdateIsNotUndoneByAnEarlierHandOver)
{
    progress.run(instance, nullptr);
    progress.setRange(0, 10);
    std::thread worker([this] {
        progress.setStatus("data\\a.dat");
        progress.setPos(3);
    });
    worker.join();
    progress.setStatus("");
    progress.setPos(10);
    ui::UiDriver driver;
    driver.tolerate(ui::windowText(progress.window()));
    driver.pumpUntil([] { return false; }, 500); // several refreshes
    EXPECT_EQ(bar(PBM_GETPOS), 10);
    EXPECT_EQ(ui::itemText(progress.window(), IDC_PB_STATUS), "");
}

// The Cancel button below the bar, whole inside the dialog once offered and hidden until then.
TEST_F(PBTest, CancelAsksFirstAndOnlyYesCancels)
{
    SetCurrentDirectoryA(ui::buildPath("").c_str());
    ASSERT_TRUE(loadStrings());
    progress.run(instance, makeHiddenParent());
    HWND dialog = progress.window();
    HWND button = GetDlgItem(dialog, IDC_PB_CANCEL);
    EXPECT_FALSE(IsWindowVisible(button));
    RECT before;
    GetWindowRect(dialog, &before);
    progress.offerCancel();
    EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_TRUE(IsWindowEnabled(dialog)); // it can be moved, and Cancel pressed
    EXPECT_EQ(ui::windowText(button), getText(Str::progressCancelLabel));
    RECT client, place, after;
    GetClientRect(dialog, &client);
    GetWindowRect(button, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_LT(place.bottom, client.bottom); // not clipped
    GetWindowRect(dialog, &after);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
    EXPECT_NEAR((after.top + after.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1); // centred again
    SendMessageA(dialog, WM_CLOSE, 0, 0); // Escape and the close request do nothing
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(progress.cancelled());
    const int kAnswers[] = {IDNO, IDYES};
    for (int answer : kAnswers) {
        SCOPED_TRACE(answer);
        ui::UiDriver driver;
        driver.tolerate(ui::windowText(dialog));
        driver.expect(getText(Str::gameName), [answer, dialog](HWND box) {
            EXPECT_EQ(ui::boxText(box), getText(Str::cancelQuestion));
            EXPECT_EQ(GetWindow(box, GW_OWNER), dialog); // asked over the progress dialog
            ui::press(box, answer);
        });
        ui::press(dialog, IDC_PB_CANCEL);
        EXPECT_TRUE(driver.pumpUntil([&] { return driver.allMet() && IsWindowEnabled(dialog); }));
        EXPECT_EQ(progress.cancelled(), answer == IDYES);
        EXPECT_EQ(IsWindowEnabled(button) != FALSE, answer == IDNO); // pressed once for good
    }
    progress.end();
    progress.run(instance, nullptr);
    EXPECT_FALSE(progress.cancelled()); // a new dialog starts afresh
    freeStrings();
}

// Each dialog keeps what it was given and goes with its object: the removal's texts never reach
// a dialog opened after it.
TEST_F(PBTest, DialogsOneAfterTheOtherShareNothing)
{
    SetCurrentDirectoryA(ui::buildPath("").c_str());
    ASSERT_TRUE(loadStrings());
    const int kRemovalTexts[PB::kTextCount] = {Str::uninstallProgressHeading, Str::uninstallFirstParagraph,
                                               Str::uninstallSecondParagraph, Str::uninstallThirdParagraph,
                                               Str::uninstallFourthParagraph};
    HWND first;
    {
        PB::ProgressDialog removal;
        removal.setTexts(kRemovalTexts);
        removal.run(instance, nullptr);
        first = removal.window();
        removal.setStatus("");
        EXPECT_EQ(ui::itemText(first, IDC_PB_HEADING), getText(Str::uninstallProgressHeading));
    }
    EXPECT_FALSE(IsWindow(first));
    progress.run(instance, nullptr);
    progress.setStatus("data\\a.dat");
    EXPECT_EQ(ui::itemText(progress.window(), IDC_PB_HEADING), getText(Str::progressHeading));
    EXPECT_EQ(ui::itemText(progress.window(), IDC_PB_TEXT4), getText(Str::progressFourthParagraph));
    freeStrings();
}

TEST_F(PBTest, ClosedDialogIgnoresEveryCall)
{
    progress.setTitle("before");
    progress.setStatus("before");
    progress.setRange(0, 10);
    progress.setPos(5);
    progress.end();
    EXPECT_EQ(progress.window(), nullptr);
    progress.run(instance, nullptr);
    HWND first = progress.window();
    progress.end();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(progress.window(), nullptr);
    progress.setTitle("after");
    progress.setStatus("after");
    progress.setRange(0, 10);
    progress.setPos(5);
    progress.run(instance, nullptr); // opens again, untouched by the calls made while closed
    EXPECT_EQ(ui::windowText(progress.window()), getText(Str::progressOpeningCaption));
    EXPECT_EQ(ui::itemText(progress.window(), IDC_PB_STATUS), "");
    EXPECT_EQ(bar(PBM_GETPOS), 0);
}

TEST_F(PBTest, DestroyedWithItsOwnerCountsAsClosed)
{
    progress.run(instance, makeHiddenParent());
    DestroyWindow(parent);
    parent = nullptr;
    EXPECT_EQ(progress.window(), nullptr);
    progress.setPos(3); // reaches no dead window
}

TEST_F(PBTest, MissingTemplateIsFatal)
{
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            PB::ProgressDialog dialog;
            dialog.run(GetModuleHandleA("kernel32.dll"), nullptr);
        },
        ::testing::ExitedWithCode(3), "BOX\\[Fatal\\]: \\(PB \\(1\\)\\) PB::run !create dialogbox");
}

} // namespace
