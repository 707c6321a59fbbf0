// Picture controls on their own: attaching a bitmap resource to a window and giving it back.
#include "Picture.h"

#include "MemTrack.h"
#include "PictureCheck.h"
#include "resource.h"

#include <gtest/gtest.h>

namespace {

class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Tracking is switched on before anything is attached, so the live byte count read in a
        // test covers the palette and bitmap blocks that attach allocates.
        MemTrack::enable();
        // A plain visible STATIC popup serves as the host window; its size does not matter to the
        // checks, which compare against the bitmap itself.
        window_ = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 150, 100, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        // Kept so the tests can show that detach, or a failed attach, leaves the window's own
        // procedure in place.
        ownProc_ = GetWindowLongPtrA(window_, GWLP_WNDPROC);
    }
    void TearDown() override { DestroyWindow(window_); }

    HWND window_ = nullptr;
    LONG_PTR ownProc_ = 0;
};

TEST_F(PictureTest, AttachedWindowShowsItsBitmapAndDetachGivesItBack)
{
    // Read before the Control exists, so equality at the end shows that detach released every
    // block attach took.
    unsigned before = MemTrack::liveBytes();
    Picture::Control control;
    ASSERT_TRUE(Picture::attach(control, window_, GetModuleHandleA(nullptr), IDB_INSERT_CD_OK));
    EXPECT_EQ(control.window, window_);
    EXPECT_NE(control.palette, nullptr);
    EXPECT_TRUE(control.realize);
    // Attaching subclasses the window: its procedure becomes Picture::paintProc, and the tests
    // compare against ownProc_ to see it restored.
    EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Picture::paintProc));
    ui::repaintOverSentinel(window_);
    EXPECT_EQ(ui::pictureMismatches(window_, ui::programBitmap(IDB_INSERT_CD_OK)), "");
    EXPECT_FALSE(control.realize); // the palette was realized by the paint

    // Messages other than WM_PAINT still reach the window's own procedure.
    SendMessageA(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("kept"));
    // Eight bytes hold "kept" and its NUL, so the text must come back whole through the original
    // procedure.
    char text[8] = "";
    GetWindowTextA(window_, text, sizeof text);
    EXPECT_STREQ(text, "kept");

    Picture::detach(control);
    EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), ownProc_);
    EXPECT_EQ(control.window, nullptr);
    EXPECT_EQ(control.palette, nullptr);
    EXPECT_EQ(MemTrack::liveBytes(), before);
}

TEST_F(PictureTest, MissingBitmapLeavesTheWindowAlone)
{
    Picture::Control control;
    // The id names no bitmap in the module, so attach must fail before it touches the window or
    // fills in the record.
    EXPECT_FALSE(Picture::attach(control, window_, GetModuleHandleA(nullptr), 9999));
    EXPECT_EQ(control.window, nullptr);
    EXPECT_EQ(control.dib.header, nullptr);
    EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), ownProc_);
    Picture::detach(control); // harmless on an unattached record
    EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), ownProc_);
}

} // namespace
