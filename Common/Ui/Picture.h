// Picture controls: a static control that shows a bitmap resource of the program, stretched over
// its client area with a smoothing filter, through a logical palette made from the bitmap's
// colour table. The main
// dialog's cover and the insert-disc prompt's pictures are painted this way.
#pragma once
#include <windows.h>

#include <cstddef>

namespace Picture {

// A packed device-independent bitmap as it lies in memory: header, colour table, pixels.
struct DibView {
    const BITMAPINFOHEADER* header = nullptr;
    const RGBQUAD* colours = nullptr;
    int colourCount = 0;
    const BYTE* bits = nullptr;
};
// Checks that the header, the colour table and the pixel rows all lie inside size bytes.
bool parseDib(const void* data, size_t size, DibView& view);
// A bitmap resource (RT_BITMAP) of the module, locked and checked; false when it is missing or
// malformed. The view points into the resource, which is never copied or released.
bool loadDib(HINSTANCE instance, int bitmapId, DibView& view);

// Entries of the logical palette made from the colour table: at most 256.
constexpr int kPaletteCapacity = 256;

// One control that carries a picture. Zero-initialised it is unattached.
struct Control {
    HWND window = nullptr;
    HPALETTE palette = nullptr;
    DibView dib;
    WNDPROC savedProc = nullptr;
    bool realize = true; // realize the palette at the next paint
};

// Shows the bitmap on the window: loads it, makes its palette and puts paintProc in place of
// the window's procedure. The record must stay where it is until detach. False when the bitmap
// cannot be loaded; the record is then left unattached.
bool attach(Control& control, HWND window, HINSTANCE instance, int bitmapId);
// Puts the window's own procedure back, deletes the palette and resets the record.
void detach(Control& control);
// Another window realized a palette: maps the picture's colours again in place, unless that
// window is the picture itself.
void remapColours(Control& control, HWND changedBy);

// The procedure of every attached window: paints on WM_PAINT, hands the rest to the window's
// own procedure.
LRESULT CALLBACK paintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Puts a picture control back over its place in the dialog, given in dialog units by its edges,
// so it fills that place in every font and resolution: a bitmap static sizes itself to its
// bitmap's pixels when it is created.
void placeInFrame(HWND dialog, int control, const RECT& frame);

// The palette messages of a dialog showing count pictures: WM_QUERYNEWPALETTE (the dialog's turn
// to realize their palettes: repainted whole) and WM_PALETTECHANGED (another window realized one:
// their colours are mapped again).
void onQueryNewPalette(HWND dialog, Control* pictures, int count);
void onPaletteChanged(HWND dialog, HWND changedBy, Control* pictures, int count);

// WM_PAINT of a dialog whose pictures paint themselves: validates the dialog and gives it the
// focus.
void paintDialog(HWND dialog);

} // namespace Picture
