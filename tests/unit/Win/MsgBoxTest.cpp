/*
 * Checks the message box helpers against live windows, with a UI driver that answers each box as
 * it appears. The owner comes from the top of the window stack, or is none when the bottom entry
 * is null. Formatted text is built from printf-style arguments, a null format is reported in place
 * of text, and text longer than 4095 characters is cut. centerWindow halves with C++ integer
 * division, and a dead handle is a fatal error.
 */
#include "Win/MsgBox.h"

#include "Startup.h"
#include "UiDriver.h"
#include "Win/HwndStck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MsgBoxTest : public StartupTest {};

HWND makePopup(int width, int height)
{
    return CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           nullptr, nullptr);
}

TEST_F(MsgBoxTest, BoxWithNullBottomEntryHasNoOwner)
{
    ui::UiDriver driver;
    // Seeded with a non-null value so a null result proves the owner was actually read from the
    // box.
    HWND owner = reinterpret_cast<HWND>(1);
    driver.expect("Caption", [&](HWND box) {
        owner = GetWindow(box, GW_OWNER);
        ui::press(box, IDOK);
    });
    EXPECT_EQ(messageBox("Text", "Caption", MB_OK), IDOK);
    EXPECT_EQ(owner, nullptr);
}

TEST_F(MsgBoxTest, BoxIsOwnedByTopOfStack)
{
    HWND top = makePopup(100, 100);
    HwndStack::push(top);
    ui::UiDriver driver;
    HWND owner = nullptr;
    driver.expect("Owned", [&](HWND box) {
        owner = GetWindow(box, GW_OWNER);
        ui::press(box, IDCANCEL);
    });
    EXPECT_EQ(messageBox("Text", "Owned", MB_OKCANCEL), IDCANCEL); // the pressed button comes back
    EXPECT_EQ(owner, top);
    HwndStack::pop();
    DestroyWindow(top);
}

TEST_F(MsgBoxTest, FormattedTextAndNullFormat)
{
    ui::UiDriver driver;
    driver.expectBox("Two lines", "first\r\nsecond", IDOK);
    driver.expectBox("No format", "(null) - messageTextArgs", IDOK);
    messageTextArgs("Two lines", MB_OK, "%s\r\n%s", "first", "second");
    messageTextArgs("No format", MB_OK, nullptr);
}

TEST_F(MsgBoxTest, OverlongTextIsCutAt4095Characters)
{
    std::string longText(5000, 'y');
    ui::UiDriver driver;
    size_t shown = 0;
    driver.expect("Long", [&](HWND box) {
        char text[6000] = "";
        // Returns the number of characters copied; the 6000-byte buffer is larger than both the
        // input and the expected cut.
        shown = GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        ui::press(box, IDOK);
    });
    messageTextArgs("Long", MB_OK, "%s", longText.c_str());
    EXPECT_EQ(shown, 4095u);
}

TEST_F(MsgBoxTest, CenterWindowUsesHalvesRoundedTowardZero)
{
    int screenX = GetSystemMetrics(SM_CXSCREEN);
    int screenY = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        int width, height;
    } cases[] = {{200, 100}, {201, 99}, {screenX + 3, screenY + 5}};
    for (const Case& c : cases) {
        HWND window = makePopup(c.width, c.height);
        centerWindow(window);
        RECT rect;
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.left, (screenX - c.width) / 2)
            << c.width; // larger than the screen: negative, toward zero
        EXPECT_EQ(rect.top, (screenY - c.height) / 2) << c.height;
        EXPECT_EQ(rect.right - rect.left, c.width); // size kept
        EXPECT_EQ(rect.bottom - rect.top, c.height);
        DestroyWindow(window);
    }
}

TEST_F(MsgBoxTest, CenterWindowOnDeadWindowIsFatal)
{
    // Runs in a child process. Boxes are written to stderr rather than shown, so the fatal box
    // text can be matched and exit code 3 observed.
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            centerWindow(reinterpret_cast<HWND>(0x1234));
        },
        ::testing::ExitedWithCode(3), "BOX\\[Fatal\\]: !GetClientRect");
}

} // namespace
