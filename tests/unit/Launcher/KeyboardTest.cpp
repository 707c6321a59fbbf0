// Every dialog driven by the keyboard alone: the tab order follows the layout, each input field
// has its label just before it, every button and check box has an access key of its own, and
// Alt with that key, Enter and Escape reach the dialog as the player expects. Keys are posted to
// the focused control and taken through IsDialogMessage, as the dialog's own message loop does.
// Also the layout at the screen's resolution: texts whole, controls apart (CTest runs these
// again at 144 and 192 DPI). Each translation runs both again: the access keys are taken from the
// texts the table holds, so each language's own keys are pressed.
#include "Core/MemTrack.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Game.h"
#include "GetPath.h"
#include "InstOpts.h"
#include "Launcher.h"
#include "LayoutCheck.h"
#include "Program.h"
#include "Startup.h"
#include "Ui/InsertCd.h"
#include "Ui/PB.h"
#include "UiDriver.h"
#include "Video.h"
#include "Win/AppInst.h"
#include "Win/HwndStck.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kNone = 0;

// Every dialog's commands are recorded and swallowed while keys are pressed, so a key shows
// which button it reaches without starting what the button does.
WNDPROC g_dialogProc = nullptr;
std::vector<int> g_commands;

LRESULT CALLBACK recordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        g_commands.push_back(LOWORD(wParam));
        return 0;
    }
    return CallWindowProcA(g_dialogProc, window, message, wParam, lParam);
}

void startRecording(HWND dialog)
{
    g_commands.clear();
    g_dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recordCommands)));
}

void stopRecording(HWND dialog)
{
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_dialogProc));
}

// The messages waiting for this thread, handled as a dialog's modal loop handles them.
void pump(HWND dialog)
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
}

// One key pressed and released on the focused control (the dialog when none has the focus),
// with Alt held when asked.
void pressKey(HWND dialog, UINT key, bool alt = false)
{
    HWND target = GetFocus();
    if (!target || (target != dialog && !IsChild(dialog, target)))
        target = dialog;
    LPARAM down = 1 | static_cast<LPARAM>(MapVirtualKeyA(key, 0)) << 16 | (alt ? 1 << 29 : 0);
    PostMessageA(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, down);
    PostMessageA(target, alt ? WM_SYSKEYUP : WM_KEYUP, key, down | 0xC0000000);
    pump(dialog);
}

// The focus moved to a control as Tab moves it (a push button then becomes the default one).
void focusOn(HWND dialog, int id)
{
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

// The control has the focus, or its edit field does (a drop-down combo box).
bool hasFocus(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return GetFocus() == control || IsChild(control, GetFocus());
}

std::string textOf(HWND window)
{
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The letter after the single "&" of a control's text (upper case), 0 without one.
char accessKey(const std::string& text)
{
    for (size_t at = text.find('&'); at != std::string::npos && at + 1 < text.size();
         at = text.find('&', at + 2))
        if (text[at + 1] != '&')
            return static_cast<char>(toupper(static_cast<unsigned char>(text[at + 1])));
    return 0;
}

bool isButton(HWND control)
{
    return ui::className(control) == "Button" &&
           (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX;
}

bool isInputField(HWND control)
{
    std::string name = ui::className(control);
    return name == "Edit" || name == "ListBox" || name == "ComboBox";
}

RECT placeOf(HWND dialog, HWND control)
{
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// The controls Tab visits from the first one, by id, until it comes round again.
std::vector<int> tabWalk(HWND dialog)
{
    std::vector<int> ids;
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    for (HWND at = first; at && ids.size() < 32;) {
        ids.push_back(GetDlgCtrlID(at));
        at = GetNextDlgTabItem(dialog, at, FALSE);
        if (at == first)
            break;
    }
    return ids;
}

// The same controls in reading order: row by row from the top, left to right in a row.
std::vector<int> readingOrder(HWND dialog, std::vector<int> ids)
{
    std::stable_sort(ids.begin(), ids.end(), [dialog](int a, int b) {
        RECT first = placeOf(dialog, GetDlgItem(dialog, a));
        RECT second = placeOf(dialog, GetDlgItem(dialog, b));
        return first.top != second.top ? first.top < second.top : first.left < second.left;
    });
    return ids;
}

// An access key, as the text of control `owner` marks it in the table's language, and what it
// must do: click the button `command`, or move the focus to control `focus`.
struct KeyCase {
    int owner;
    int command;
    int focus;
};

struct DialogCase {
    const char* name;
    std::function<std::string()> caption;
    std::function<void()> open; // runs the dialog modally until it is closed
    std::vector<int> tabOrder;  // with every control enabled
    std::vector<KeyCase> accessKeys;
    int enter; // the command Enter gives with the focus on the first control
};

void PrintTo(const DialogCase& dialog, std::ostream* out)
{
    *out << dialog.name;
}

class KeyboardTest : public StartupFixture<::testing::TestWithParam<DialogCase>> {
  protected:
    // Runs the dialog and the checks on it, then closes it with Cancel.
    void withDialog(const std::function<void(HWND)>& checks)
    {
        ui::UiDriver driver;
        driver.expect(GetParam().caption(), [&](HWND dialog) {
            for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                EnableWindow(child, TRUE); // the video card list is disabled without renderers
            checks(dialog);
            ui::press(dialog, IDCANCEL);
        });
        GetParam().open();
        EXPECT_TRUE(driver.allMet());
    }
};

TEST_P(KeyboardTest, TabFollowsTheLayoutAndEachFieldFollowsItsLabel)
{
    withDialog([](HWND dialog) {
        std::vector<int> walk = tabWalk(dialog);
        EXPECT_EQ(walk, GetParam().tabOrder);
        EXPECT_EQ(walk, readingOrder(dialog, walk));

        // The Tab key itself moves along that order, and round from the last control to the first.
        focusOn(dialog, walk.front());
        for (size_t step = 1; step <= walk.size(); ++step) {
            pressKey(dialog, VK_TAB);
            EXPECT_TRUE(hasFocus(dialog, walk[step % walk.size()])) << "Tab " << step;
        }

        // A screen reader names a field by the label just before it.
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!isInputField(child))
                continue;
            HWND label = GetWindow(child, GW_HWNDPREV);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(ui::className(label), "Static") << GetDlgCtrlID(child);
            EXPECT_NE(accessKey(textOf(label)), 0) << textOf(label);
        }
    });
}

TEST_P(KeyboardTest, EveryButtonHasAnAccessKeyOfItsOwnAndAltReachesIt)
{
    withDialog([](HWND dialog) {
        std::map<char, int> owners;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char key = accessKey(textOf(child));
            if (isButton(child)) {
                EXPECT_NE(key, 0) << "no access key: " << textOf(child);
            }
            if (key) {
                EXPECT_TRUE(owners.emplace(key, GetDlgCtrlID(child)).second)
                    << "'" << key << "' twice, the second on " << textOf(child);
            }
        }

        startRecording(dialog);
        for (const KeyCase& key : GetParam().accessKeys) {
            char letter = accessKey(textOf(GetDlgItem(dialog, key.owner)));
            ASSERT_NE(letter, 0) << "no access key on " << key.owner;
            focusOn(dialog, GetParam().tabOrder.back());
            g_commands.clear();
            pressKey(dialog, static_cast<UINT>(letter), true);
            if (key.command != kNone) {
                EXPECT_EQ(g_commands, std::vector<int>{key.command}) << "Alt+" << letter;
            }
            if (key.focus != kNone) {
                EXPECT_TRUE(hasFocus(dialog, key.focus)) << "Alt+" << letter;
                EXPECT_TRUE(g_commands.empty()) << "Alt+" << letter;
            }
        }
        stopRecording(dialog);
    });
}

TEST_P(KeyboardTest, EscapeCancelsAndEnterPressesTheDefault)
{
    withDialog([](HWND dialog) {
        startRecording(dialog);
        focusOn(dialog, GetParam().tabOrder.front());
        pressKey(dialog, VK_ESCAPE);
        EXPECT_EQ(g_commands, std::vector<int>{IDCANCEL});
        g_commands.clear();
        focusOn(dialog, GetParam().tabOrder.front());
        pressKey(dialog, VK_RETURN);
        EXPECT_EQ(g_commands, std::vector<int>{GetParam().enter});
        stopRecording(dialog);
    });
}

std::string mainCaption()
{
    return getText(Str::mainCaption);
}

void openMain()
{
    Launcher::run();
}

void openOptions()
{
    TrackedText directory(MT_TEXT(Game::kDirectoryBufferSize));
    Game::State choice;
    choice.chosenDirectory = directory.get();
    choice.chosenDirectory[0] = '\0';
    choice.proposeDirectory = Game::findDefaultInstallDirectory;
    DialogBoxParamA(appInstance(), MAKEINTRESOURCEA(IDD_INSTALL_OPTIONS), nullptr, installOptionsProc,
                    reinterpret_cast<LPARAM>(&choice));
}

void openChooser()
{
    char chosen[kGetPathBufferSize];
    GetPath(appInstance(), nullptr, "C:\\", chosen);
}

void openVideoCards()
{
    VideoCardChoice choice;
    DialogBoxParamA(appInstance(), MAKEINTRESOURCEA(IDD_VIDEO_CARD), nullptr, videoCardDialogProc,
                    reinterpret_cast<LPARAM>(&choice));
}

void openInsertDisc()
{
    InsertCd::Prompt prompt;
    DialogBoxParamA(appInstance(), MAKEINTRESOURCEA(IDD_INSERT_CD), nullptr, InsertCd::dialogProc,
                    reinterpret_cast<LPARAM>(&prompt));
}

const DialogCase kDialogs[] = {
    // The main dialog has no default button: Enter on Install presses Install, the focused button.
    DialogCase{"Main",
               mainCaption,
               openMain,
               {IDC_INSTALL_PLAY, IDC_UNINSTALL, IDC_VIEW_README, IDC_CALIBRATE_JOYSTICK,
                IDC_SELECT_VIDEO_CARD, IDC_OPENGL_SETUP, IDCANCEL},
               {{IDC_INSTALL_PLAY, IDC_INSTALL_PLAY, kNone},
                {IDC_UNINSTALL, IDC_UNINSTALL, kNone},
                {IDC_VIEW_README, IDC_VIEW_README, kNone},
                {IDC_CALIBRATE_JOYSTICK, IDC_CALIBRATE_JOYSTICK, kNone},
                {IDC_SELECT_VIDEO_CARD, IDC_SELECT_VIDEO_CARD, kNone},
                {IDC_OPENGL_SETUP, IDC_OPENGL_SETUP, kNone},
                {IDCANCEL, IDCANCEL, kNone}},
               IDC_INSTALL_PLAY},
    // Tab reaches the size group at the checked size (Full); Enter installs. The build's table
    // holds the disc's five languages, so the dialog has its list of languages.
    DialogCase{"InstallOptions",
               [] { return std::string(getText(Str::optionsCaption)); },
               openOptions,
               {IDC_OPT_FULL, IDC_OPT_DESKTOP_ICON, IDC_OPT_LANGUAGE, IDC_OPT_INSTALL,
                IDC_OPT_CHANGE_DIRECTORY, IDCANCEL},
               {{IDC_OPT_MINIMUM, IDC_OPT_MINIMUM, kNone},
                {IDC_OPT_MEDIUM, IDC_OPT_MEDIUM, kNone},
                {IDC_OPT_FULL, IDC_OPT_FULL, kNone},
                {IDC_OPT_DESKTOP_ICON, IDC_OPT_DESKTOP_ICON, kNone},
                {IDC_OPT_LANGUAGE_LABEL, kNone, IDC_OPT_LANGUAGE},
                {IDC_OPT_INSTALL, IDC_OPT_INSTALL, kNone},
                {IDC_OPT_CHANGE_DIRECTORY, IDC_OPT_CHANGE_DIRECTORY, kNone},
                {IDCANCEL, IDCANCEL, kNone}},
               IDC_OPT_INSTALL},
    DialogCase{"Chooser",
               [] { return std::string(getText(Str::chooserCaption)); },
               openChooser,
               {IDC_PATH_EDIT, IDC_PATH_LIST, IDOK, IDCANCEL},
               {{IDC_PATH_EDIT_LABEL, kNone, IDC_PATH_EDIT},
                {IDC_PATH_LIST_LABEL, kNone, IDC_PATH_LIST},
                {IDOK, IDOK, kNone},
                {IDCANCEL, IDCANCEL, kNone}},
               IDOK},
    DialogCase{"VideoCard",
               [] { return std::string(getText(Str::videoCardCaption)); },
               openVideoCards,
               {IDC_VIDEO_CARD_LIST, IDOK, IDCANCEL},
               {{IDC_VIDEO_CARD_LABEL, kNone, IDC_VIDEO_CARD_LIST},
                {IDOK, IDOK, kNone},
                {IDCANCEL, IDCANCEL, kNone}},
               IDOK},
    // The prompt's buttons are pictures; their texts still carry the keys.
    DialogCase{"InsertDisc",
               [] { return std::string("KT: Ashkeld CD-ROM #1"); },
               openInsertDisc,
               {IDOK, IDCANCEL},
               {{IDOK, IDOK, kNone}, {IDCANCEL, IDCANCEL, kNone}},
               IDOK},
};

std::string dialogName(const ::testing::TestParamInfo<DialogCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, KeyboardTest, ::testing::ValuesIn(kDialogs), dialogName);

class DialogLayoutTest : public KeyboardTest {};

TEST_P(DialogLayoutTest, TextsAreWholeAndNothingOverlaps)
{
    withDialog([](HWND dialog) { EXPECT_EQ(ui::layoutProblems(dialog), ""); });
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogLayoutTest, ::testing::ValuesIn(kDialogs), dialogName);

// The progress dialog with Cancel offered: Escape does nothing; Alt+C is Cancel, which asks first.
class ProgressKeyboardTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        progress_.run(GetModuleHandleA(nullptr), nullptr);
        progress_.offerCancel();
        dialog_ = progress_.window();
        ASSERT_NE(dialog_, nullptr);
    }

    PB::ProgressDialog progress_;
    HWND dialog_ = nullptr;
};

TEST_F(ProgressKeyboardTest, EscapeDoesNothingAndCancelByKeyAsksFirst)
{
    ui::UiDriver driver; // any other window that opens unasked fails the test
    driver.tolerate(getText(Str::progressOpeningCaption));
    EXPECT_EQ(tabWalk(dialog_), std::vector<int>{IDC_PB_CANCEL});
    for (bool onButton : {true, false}) {
        if (onButton)
            focusOn(dialog_, IDC_PB_CANCEL);
        else
            SetFocus(dialog_);
        pressKey(dialog_, VK_ESCAPE);
        EXPECT_EQ(progress_.window(), dialog_); // still open, not asking
        EXPECT_FALSE(progress_.cancelled());
    }
    EXPECT_TRUE(driver.seen().empty());

    // Alt with Cancel's key, and Enter on the focused button, are Cancel: the question comes first.
    char cancelKey = accessKey(textOf(GetDlgItem(dialog_, IDC_PB_CANCEL)));
    ASSERT_NE(cancelKey, 0);
    driver.expectBox(getText(Str::gameName), getText(Str::cancelQuestion), IDNO);
    pressKey(dialog_, static_cast<UINT>(cancelKey), true);
    EXPECT_TRUE(driver.allMet());
    driver.expectBox(getText(Str::gameName), getText(Str::cancelQuestion), IDNO);
    focusOn(dialog_, IDC_PB_CANCEL);
    pressKey(dialog_, VK_RETURN);
    EXPECT_TRUE(driver.allMet());
    EXPECT_FALSE(progress_.cancelled()); // answered No
    EXPECT_EQ(progress_.window(), dialog_);
}

TEST_F(ProgressKeyboardTest, LayoutTextsAreWholeAndNothingOverlaps)
{
    progress_.setStatus("data\\core.pak"); // shows the heading and the paragraphs too
    EXPECT_EQ(ui::layoutProblems(dialog_), "");
}

} // namespace
