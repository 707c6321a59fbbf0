/*
 * Builds the install options dialog's language row. setUp asks LangPick::offered which of the
 * string file's tables the player may pick, given the loaded table and the system ANSI code page.
 * When at least two are offered, it fills the combo box with each language's native name, keeping
 * the language id as the entry's item data, selects the loaded language, makes room and shows the
 * row. With fewer than two, the label and list are destroyed, so selected finds no list and
 * returns 0. Both selected and select work through the item data, never through the displayed
 * names.
 */
#include "LangRow.h"

#include "Core/StrTable.h"
#include "Win/UiLang.h"
#include "resource.h"

namespace {

// Dialog units follow the dialog font; makeRoom converts them to pixels with MapDialogRect before
// moving anything.
constexpr int kRowHeight = 16; // dialog units the row takes below the desktop icon box
constexpr int kMovedDown[] = {IDC_OPT_INSTALL, IDC_OPT_CHANGE_DIRECTORY, IDCANCEL};
constexpr int kNameSize = 80;

// A control's place in its dialog's client area.
RECT placeOf(HWND control)
{
    RECT place;
    GetWindowRect(control, &place);
    // GetWindowRect gives screen coordinates. Mapping both corners into the parent yields the
    // client coordinates that SetWindowPos expects for a child control.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Keeps the window's place and width and adds height to its outer height.
void grow(HWND window, int height)
{
    RECT place;
    GetWindowRect(window, &place);
    SetWindowPos(window, nullptr, 0, 0, place.right - place.left, place.bottom - place.top + height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void moveDown(HWND control, int height)
{
    RECT place = placeOf(control);
    SetWindowPos(control, nullptr, place.left, place.top + height, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The frame and the dialog grow by the row's height, the buttons below move down by it.
void makeRoom(HWND dialog)
{
    // For example, if 16 units map to 26 pixels, the frame and the dialog each grow by 26 pixels
    // and the three buttons move 26 pixels down, so the row fits under the desktop icon box.
    RECT row = {0, 0, 0, kRowHeight};
    MapDialogRect(dialog, &row);
    grow(GetDlgItem(dialog, IDC_OPT_FRAME), row.bottom);
    for (int id : kMovedDown)
        moveDown(GetDlgItem(dialog, id), row.bottom);
    grow(dialog, row.bottom);
}

// The tables the player may pick among, by index into the file's tables.
int offeredTables(int* offered)
{
    TableLanguage languages[kMaxLanguages];
    int count = languageCount();
    for (int index = 0; index < count; ++index)
        languages[index] = tableLanguage(index);
    // offered receives indexes into the file's tables, not language ids, and the count of them is
    // returned.
    return LangPick::offered(languages, count, loadedTable(), static_cast<uint16_t>(UiLang::ansiCodePage()),
                             offered);
}

void fill(HWND list, const int* offered, int count)
{
    for (int entry = 0; entry < count; ++entry) {
        uint16_t id = tableLanguage(offered[entry]).id;
        char name[kNameSize];
        UiLang::nativeName(id, name, sizeof name);
        // CB_ADDSTRING returns the index where the name actually landed, which differs from entry
        // in a sorted box, so the id is attached at that index.
        LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendMessageA(list, CB_SETITEMDATA, at, id);
    }
}

} // namespace

namespace LangRow {

void setUp(HWND dialog)
{
    HWND label = GetDlgItem(dialog, IDC_OPT_LANGUAGE_LABEL);
    HWND list = GetDlgItem(dialog, IDC_OPT_LANGUAGE);
    int offered[kMaxLanguages];
    int count = offeredTables(offered);
    // One language or none leaves nothing to choose, so the hidden row is removed instead of
    // shown.
    if (count < 2) {
        DestroyWindow(label);
        DestroyWindow(list);
        return;
    }
    fill(list, offered, count);
    select(dialog, loadedLanguage());
    makeRoom(dialog);
    ShowWindow(label, SW_SHOWNA);
    ShowWindow(list, SW_SHOWNA);
}

uint16_t selected(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_OPT_LANGUAGE);
    LRESULT at = list ? SendMessageA(list, CB_GETCURSEL, 0, 0) : CB_ERR;
    // No list or no selection both give 0, the value callers read as "no row".
    return at == CB_ERR ? 0 : static_cast<uint16_t>(SendMessageA(list, CB_GETITEMDATA, at, 0));
}

void select(HWND dialog, uint16_t id)
{
    HWND list = GetDlgItem(dialog, IDC_OPT_LANGUAGE);
    LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    // An id with no entry leaves the selection as it was; with duplicate ids the last matching
    // entry ends up selected.
    for (LRESULT at = 0; at < count; ++at)
        if (static_cast<uint16_t>(SendMessageA(list, CB_GETITEMDATA, at, 0)) == id)
            SendMessageA(list, CB_SETCURSEL, at, 0);
}

} // namespace LangRow
