// Picture controls on their own: attaching a bitmap resource to a window and giving it back.
#include "Ui/Picture.h"

#include "Core/MemTrack.h"
#include "PictureCheck.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        MemTrack::enable();
        window_ = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 150, 100, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        ownProc_ = GetWindowLongPtrA(window_, GWLP_WNDPROC);
    }
    void TearDown() override { DestroyWindow(window_); }

    HWND window_ = nullptr;
    LONG_PTR ownProc_ = 0;
};

TEST_F(PictureTest, AttachedWindowShowsItsBitmapAndDetachGivesItBack)
{
    unsigned before = MemTrack::liveBytes();
    Picture::Control control;
    ASSERT_TRUE(Picture::attach(control, window_, GetModuleHandleA(nullptr), IDB_INSERT_CD_OK));
    EXPECT_EQ(control.window, window_);
    EXPECT_NE(control.palette, nullptr);
    EXPECT_TRUE(control.realize);
    EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Picture::paintProc));
    ui::repaintOverSentinel(window_);
    EXPECT_EQ(ui::pictureMismatches(window_, ui::programBitmap(IDB_INSERT_CD_OK)), "");
    EXPECT_FALSE(control.realize); // the palette was realized by the paint

    // Messages other than WM_PAINT still reach the window's own procedure.
    SendMessageA(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("kept"));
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
    EXPECT_FALSE(Picture::attach(control, window_, GetModuleHandleA(nullptr), 9999));
    EXPECT_EQ(control.window, nullptr);
    EXPECT_EQ(control.dib.header, nullptr);
    EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), ownProc_);
    Picture::detach(control); // harmless on an unattached record
    EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), ownProc_);
}

// What a window shows, one COLORREF per pixel, row by row from the top.
std::vector<COLORREF> shownPixels(HWND window, int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, copy);
    HDC dc = GetDC(window);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    GdiFlush();
    std::vector<COLORREF> pixels;
    for (int i = 0; i < width * height; ++i) {
        DWORD bgr = static_cast<const DWORD*>(bits)[i];
        pixels.push_back(RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF));
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(copy);
    return pixels;
}

struct ScaleCase {
    int percent; // client size against the bitmap's pixels
    bool blends; // the filter makes colours between neighbouring pixels
};

class PictureScaleTest : public PictureTest, public ::testing::WithParamInterface<ScaleCase> {};

// At 100 % the picture is its own pixels; larger (144 and 192 DPI) it is filtered, so colours
// between two neighbours appear, and every pixel stays within the colours of its source area.
TEST_P(PictureScaleTest, EnlargedPictureIsSmoothedAndItsOwnSizeIsExact)
{
    Picture::DibView dib = ui::programBitmap(IDB_INSERT_CD_OK);
    ASSERT_NE(dib.header, nullptr);
    int width = dib.header->biWidth * GetParam().percent / 100;
    int height = dib.header->biHeight * GetParam().percent / 100;
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, WS_POPUP, FALSE);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER);
    Picture::Control control;
    ASSERT_TRUE(Picture::attach(control, window_, GetModuleHandleA(nullptr), IDB_INSERT_CD_OK));
    ui::repaintOverSentinel(window_);

    std::set<COLORREF> table;
    for (int i = 0; i < dib.colourCount; ++i)
        table.insert(RGB(dib.colours[i].rgbRed, dib.colours[i].rgbGreen, dib.colours[i].rgbBlue));
    std::vector<COLORREF> pixels = shownPixels(window_, width, height);
    int blended = 0;
    int outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            COLORREF shown = pixels[y * width + x];
            blended += table.count(shown) == 0;
            outside += !ui::nearSourcePixel(dib, x * dib.header->biWidth / width,
                                            y * dib.header->biHeight / height, shown);
        }
    EXPECT_EQ(outside, 0);
    if (GetParam().blends)
        EXPECT_GT(blended, width * height / 100); // the words' edges at least
    else
        EXPECT_EQ(blended, 0);
    Picture::detach(control);
}

INSTANTIATE_TEST_SUITE_P(Scales, PictureScaleTest,
                         ::testing::Values(ScaleCase{100, false}, ScaleCase{150, true}, ScaleCase{200, true}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                             return "Percent" + std::to_string(info.param.percent);
                         });

} // namespace
