/*
 * Checks that a window shows the 8-bit bitmap it should be painting. repaintOverSentinel floods
 * the client area with kSentinelColour and then forces a paint, so any area the window leaves
 * unpainted keeps the sentinel and fails. pictureMismatches samples a 5-by-5 grid of points and
 * tests each one against the neighbourhood of its source pixel.
 */
#include "PictureCheck.h"

#include <sstream>

namespace ui {

Picture::DibView programBitmap(int bitmapId)
{
    Picture::DibView dib;
    Picture::loadDib(GetModuleHandleA(nullptr), bitmapId, dib);
    return dib;
}

bool nearSourcePixel(const Picture::DibView& dib, int x, int y, COLORREF shown)
{
    // Rows hold one byte per pixel and are padded to a multiple of four, so a width of 37 gives a
    // stride of 40.
    int stride = (dib.header->biWidth + 3) & ~3;
    int low[3] = {255, 255, 255};
    int high[3] = {0, 0, 0};
    // Takes the per-channel minimum and maximum over the 3x3 block around the pixel, clipped at
    // the edges, so a scaled image that blends neighbours still passes within kBlendSlack.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int sx = x + dx;
            int sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= dib.header->biWidth || sy >= dib.header->biHeight)
                continue;
            // The rows are stored bottom-up, so image row sy sits at stored row biHeight-1-sy.
            const RGBQUAD& c = dib.colours[dib.bits[(dib.header->biHeight - 1 - sy) * stride + sx]];
            const int channels[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
            for (int i = 0; i < 3; ++i) {
                low[i] = channels[i] < low[i] ? channels[i] : low[i];
                high[i] = channels[i] > high[i] ? channels[i] : high[i];
            }
        }
    const int seen[3] = {GetRValue(shown), GetGValue(shown), GetBValue(shown)};
    for (int i = 0; i < 3; ++i)
        if (seen[i] < low[i] - kBlendSlack || seen[i] > high[i] + kBlendSlack)
            return false;
    return true;
}

void repaintOverSentinel(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HBRUSH sentinel = CreateSolidBrush(kSentinelColour);
    FillRect(dc, &client, sentinel);
    DeleteObject(sentinel);
    ReleaseDC(window, dc);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

std::string pictureMismatches(HWND window, const Picture::DibView& dib)
{
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    std::ostringstream out;
    for (int ny = 0; ny <= 4; ++ny)
        for (int nx = 0; nx <= 4; ++nx) {
            // Samples quarter steps up to the last pixel: a width of 201 gives x = 0, 50, 100,
            // 150, 200.
            int x = (client.right - 1) * nx / 4;
            int y = (client.bottom - 1) * ny / 4;
            COLORREF shown = GetPixel(dc, x, y);
            // Scales each point in proportion to the bitmap: x 200 in a 201 px window over a 100
            // px bitmap maps to 20000/201 = 99.
            int sourceX = x * dib.header->biWidth / client.right;
            int sourceY = y * dib.header->biHeight / client.bottom;
            if (!nearSourcePixel(dib, sourceX, sourceY, shown))
                out << x << "," << y << "=" << std::hex << shown << std::dec << " ";
        }
    ReleaseDC(window, dc);
    return out.str();
}

} // namespace ui
