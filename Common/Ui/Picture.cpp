/*
 * Draws DIB bitmap resources inside existing controls. attach loads and bounds-checks a bitmap,
 * builds a palette from its colour table, and subclasses the control so paintProc stretches the
 * bits over the client area. The Control record is reached from the window through a window
 * property, so it must stay at the same address until detach restores the saved procedure and
 * deletes the palette. The dialog helpers place controls by dialog-unit edges and pass palette
 * messages on. A gained focus marks every picture to realize its palette at the next paint, and a
 * palette changed by another window remaps each picture's colours.
 */
#include "Ui/Picture.h"

#include "Core/MemTrack.h"
#include "Win/Handles.h"

#include <cstdint>

namespace {

// The window property that leads paintProc from a window to its record.
constexpr const char* kRecordProperty = "Ashkeld.Picture";

// Null for a window that was never subclassed, or whose property detach has removed.
Picture::Control* recordOf(HWND window)
{
    return static_cast<Picture::Control*>(GetPropA(window, kRecordProperty));
}

HPALETTE createPalette(const Picture::DibView& dib)
{
    // The table is capped at kPaletteCapacity entries. A bitmap with no colour table gets no
    // palette, and the paint and remap code then skip realizing.
    int entries = dib.colourCount < Picture::kPaletteCapacity ? dib.colourCount : Picture::kPaletteCapacity;
    if (entries == 0)
        return nullptr;
    // LOGPALETTE declares a single entry, so the block is sized for the full capacity whatever the
    // count is.
    auto* block = static_cast<LOGPALETTE*>(
        MT_ALLOC(sizeof(LOGPALETTE) + (Picture::kPaletteCapacity - 1) * sizeof(PALETTEENTRY)));
    block->palVersion = 0x300;
    block->palNumEntries = static_cast<WORD>(entries);
    for (int i = 0; i < entries; ++i)
        block->palPalEntry[i] = {dib.colours[i].rgbRed, dib.colours[i].rgbGreen, dib.colours[i].rgbBlue, 0};
    // CreatePalette copies the entries into the GDI object, so the block can be freed at once.
    HPALETTE palette = CreatePalette(block);
    MT_FREE(block);
    return palette;
}

void subclass(Picture::Control& control)
{
    auto saved = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control.window, GWLP_WNDPROC));
    // The procedure is swapped only after the property is set, so paintProc never runs without its
    // record. If either step fails, savedProc stays null, the control keeps its own painting, and
    // detach leaves the window alone.
    if (!saved || !SetPropA(control.window, kRecordProperty, &control))
        return;
    control.savedProc = saved;
    SetWindowLongPtrA(control.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Picture::paintProc));
}

void paint(Picture::Control& control)
{
    RECT client;
    GetClientRect(control.window, &client);
    PaintScope scope(control.window);
    const BITMAPINFOHEADER* header = control.dib.header;
    if (!header)
        return;
    SelectedPalette selected(scope.dc(), control.palette);
    // realize is set by onQueryNewPalette, so the palette is realized once per request rather than
    // on every paint.
    if (control.palette && control.realize) {
        control.realize = false;
        RealizePalette(scope.dc());
    }
    // A picture drawn larger than its pixels (large fonts, high-DPI screens) is filtered, not
    // repeated in blocks; HALFTONE needs the brush origin set after the mode.
    SetStretchBltMode(scope.dc(), HALFTONE);
    SetBrushOrgEx(scope.dc(), 0, 0, nullptr);
    // The whole bitmap is stretched onto the whole client area.
    StretchDIBits(scope.dc(), 0, 0, client.right, client.bottom, 0, 0, header->biWidth, header->biHeight,
                  control.dib.bits, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
}

} // namespace

namespace Picture {

bool parseDib(const void* data, size_t size, DibView& view)
{
    // The view is reset first, so every failure leaves an empty view.
    view = DibView();
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return false;
    const auto* bytes = static_cast<const BYTE*>(data);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(data);
    WORD bitCount = header->biBitCount;
    bool knownDepth =
        bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    // Only uncompressed BI_RGB bitmaps of the six listed depths with a positive width are
    // accepted.
    if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > size || header->biWidth <= 0 ||
        header->biHeight == 0 || header->biCompression != BI_RGB || !knownDepth)
        return false;
    // A table size of zero means 2^bitCount entries at 8 bits or fewer, and none above that. For
    // example, 8 bits with biClrUsed 0 gives 256 entries.
    uint64_t colours = header->biClrUsed ? header->biClrUsed : bitCount <= 8 ? 1u << bitCount : 0;
    // Each row is padded to a multiple of 4 bytes. For example, width 10 at 24 bits gives (240 +
    // 31) / 32 * 4 = 32 bytes.
    uint64_t rowBytes = (static_cast<uint64_t>(header->biWidth) * bitCount + 31) / 32 * 4;
    int64_t height = header->biHeight;
    // A negative height marks a top-down bitmap, so its magnitude gives the row count.
    uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    uint64_t tableEnd = header->biSize + colours * sizeof(RGBQUAD);
    // The check divides instead of multiplying rows by rowBytes, which cannot overflow. For
    // example, 256 rows of 32 bytes need 8192 bytes after the table.
    if (tableEnd > size || (rows > 0 && rowBytes > (size - tableEnd) / rows))
        return false;
    view.header = header;
    view.colours = reinterpret_cast<const RGBQUAD*>(bytes + header->biSize);
    view.colourCount = static_cast<int>(colours);
    // Bitmap resources carry no file header, so the pixels start right after the colour table.
    view.bits = bytes + tableEnd;
    return true;
}

bool loadDib(HINSTANCE instance, int bitmapId, DibView& view)
{
    view = DibView();
    // The view points into the loaded resource memory, and nothing here frees it.
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(bitmapId), RT_BITMAP);
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // SizeofResource bounds every check in parseDib.
    return data && parseDib(data, SizeofResource(instance, found), view);
}

bool attach(Control& control, HWND window, HINSTANCE instance, int bitmapId)
{
    // The record is cleared before loading. On failure, window and savedProc stay null, so detach
    // changes nothing on the window.
    control = Control();
    if (!window || !loadDib(instance, bitmapId, control.dib)) {
        control.dib = DibView();
        return false;
    }
    control.window = window;
    control.palette = createPalette(control.dib);
    subclass(control);
    return true;
}

void detach(Control& control)
{
    // If the window is already destroyed, only the palette is deleted. The procedure is restored
    // before the property is removed, so no message reaches paintProc without its record.
    if (control.savedProc && IsWindow(control.window)) {
        SetWindowLongPtrA(control.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control.savedProc));
        RemovePropA(control.window, kRecordProperty);
    }
    if (control.palette)
        DeleteObject(control.palette);
    control = Control();
}

void remapColours(Control& control, HWND changedBy)
{
    // Skips the picture whose own window changed the palette, and any picture without a palette.
    if (changedBy == control.window || !control.palette)
        return;
    WindowDc dc(control.window);
    if (!dc.get())
        return;
    SelectedPalette selected(dc.get(), control.palette);
    UINT mapped = RealizePalette(dc.get());
    // RealizePalette returns how many entries were remapped. UpdateColors recolours the existing
    // pixels only when that count is a real, non-zero one.
    if (mapped != 0 && mapped != GDI_ERROR)
        UpdateColors(dc.get());
}

LRESULT CALLBACK paintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Control* control = recordOf(window);
    // Without a record the original procedure is unknown, so the message falls back to default
    // handling.
    if (!control || !control->savedProc)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message != WM_PAINT)
        return CallWindowProcA(control->savedProc, window, message, wParam, lParam);
    paint(*control);
    // WM_PAINT never reaches the original procedure while the control is subclassed.
    return 1;
}

void paintDialog(HWND dialog)
{
    {
        // The scope opens and closes at once. The dialog itself draws nothing here, since each
        // picture paints in its own control.
        PaintScope paint(dialog);
    }
    SetFocus(dialog);
}

void placeInFrame(HWND dialog, int control, const RECT& frame)
{
    RECT placed = frame;
    // MapDialogRect maps each edge separately, so two frames that share an edge meet on the same
    // pixel.
    MapDialogRect(dialog, &placed);
    SetWindowPos(GetDlgItem(dialog, control), nullptr, placed.left, placed.top, placed.right - placed.left,
                 placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void onQueryNewPalette(HWND dialog, Control* pictures, int count)
{
    // Every picture realizes its palette at its next paint, and the invalidation makes that paint
    // follow.
    for (int index = 0; index < count; ++index)
        pictures[index].realize = true;
    InvalidateRect(dialog, nullptr, TRUE);
}

void onPaletteChanged(HWND dialog, HWND changedBy, Control* pictures, int count)
{
    // A change the dialog made itself needs no remapping.
    if (changedBy == dialog)
        return;
    for (int index = 0; index < count; ++index)
        remapColours(pictures[index], changedBy);
}

} // namespace Picture
