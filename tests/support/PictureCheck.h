// Checks of what a picture control shows against the bitmap it paints.
#pragma once
#include "Ui/Picture.h"

#include <windows.h>

#include <string>

namespace ui {

// The bitmap resource of the running program, or a view with a null header.
Picture::DibView programBitmap(int bitmapId);
// The colour shown lies, channel by channel, within the colours of source pixel x, y (counted
// from the top) and its neighbours: the pixel itself, or a blend the smoothing filter made of them.
bool nearSourcePixel(const Picture::DibView& dib, int x, int y, COLORREF shown);
// Rounding room of the filter, per channel.
constexpr int kBlendSlack = 2;
// Fills the window with a sentinel colour and has it repaint itself at once.
void repaintOverSentinel(HWND window);
// Every sample point across the client area (corners, centre and between) shows the bitmap
// stretched over it; the points that do not, as text, empty when all do.
std::string pictureMismatches(HWND window, const Picture::DibView& dib);

constexpr COLORREF kSentinelColour = RGB(255, 0, 255);

} // namespace ui
