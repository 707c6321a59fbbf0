/*
 * Runs the Change the Install Directory dialog, where the user walks drives and folders in a list
 * or types a path. GetPath hands a ChooserState to the dialog through DialogBoxParamA, and
 * WM_INITDIALOG stores a pointer to it with the window. Double-clicks move listedDirectory and
 * chosenPath, and OK validates and confirms the typed path. The process's current drive is put
 * back when the dialog ends.
 */
#include "GetPath.h"

#include "Core/StrTable.h"
#include "Ui/DlgTexts.h"
#include "Win/HwndStck.h"
#include "Win/MsgBox.h"
#include "Win/PathName.h"
#include "resource.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <direct.h>

namespace {

constexpr ControlText kTexts[] = {
    {IDC_PATH_EDIT_LABEL, Str::chooserDirectoryLabel},
    {IDC_PATH_LIST_LABEL, Str::chooserFoldersLabel},
    {IDOK, Str::chooserOkLabel},
    {IDCANCEL, Str::chooserCancelLabel},
};

// Drives and folders only, no files: DlgDirList shows drives as "[-c-]" and folders as "[name]",
// the forms isDriveItem and followItem parse.
constexpr UINT kListDrivesAndFolders = DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY;

// The chooser's state for as long as it runs, handed to the dialog through DialogBoxParam and
// kept with its window.
struct ChooserState {
    HWND dialog = nullptr;
    // The result handed back by GetPath, and the path a typed one is compared with.
    char chosenPath[kGetPathBufferSize] = "";
    char listedDirectory[kGetPathBufferSize] = "";
    // A working copy for DlgDirListA, which may rewrite the spec it is given.
    char listingSpec[kGetPathBufferSize] = "";
    bool cancelled = true; // a dialog that never opened counts as cancelled
};

// The state kept with the window; null before WM_INITDIALOG has handed it over.
ChooserState* chooserOf(HWND dialog)
{
    return reinterpret_cast<ChooserState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// False when text and its terminator would not fit, leaving buffer untouched.
bool copyChecked(char* buffer, const char* text)
{
    if (strlen(text) >= kGetPathBufferSize)
        return false;
    strcpy(buffer, text);
    return true;
}

// "C:\A\B\" becomes "C:\A\"; a drive root stays as it is.
void cutToParent(char* path)
{
    char* last = strrchr(path, '\\');
    if (!last)
        return;
    *last = '\0';
    char* previous = strrchr(path, '\\');
    if (!previous) {
        *last = '\\';
        return;
    }
    previous[1] = '\0';
}

void showInvalidPath(const char* path)
{
    messageTextArgs(getText(Str::invalidDirectoryCaption), MB_OK, "%s\r\n%s\r\n%s\r\n%s",
                    getText(Str::invalidDirectoryFirstLine), path, getText(Str::invalidDirectoryDriveRule),
                    getText(Str::invalidDirectoryNameRule));
}

bool isDriveItem(const char* item)
{
    return strlen(item) == 5 && item[1] == '-' && item[3] == '-' && item[4] == ']';
}

// Moves the listed directory as the item says; false when nothing is to be listed.
bool followItem(ChooserState& s, const char* item)
{
    if (isDriveItem(item)) {
        char root[] = {item[2], ':', '\\', '\0'};
        strcpy(s.listedDirectory, root);
        strcpy(s.chosenPath, root);
        return true;
    }
    if (strcmp(item, "[..]") == 0) {
        if (!strchr(s.listedDirectory, '\\'))
            return false;
        cutToParent(s.listedDirectory);
        return true;
    }
    // Example: listed "C:\Games\" and item "[Data]" give "C:\Games\Data\"; the +1 below leaves
    // room for the added backslash.
    size_t nameLength = strlen(item) - 2; // without the brackets
    if (strlen(s.listedDirectory) + nameLength + 1 >= kGetPathBufferSize) {
        char shown[kGetPathBufferSize];
        snprintf(shown, sizeof shown, "%s%s", s.listedDirectory, item + 1);
        showInvalidPath(shown);
        return false;
    }
    strncat(s.listedDirectory, item + 1, nameLength);
    strcat(s.listedDirectory, "\\");
    strcpy(s.chosenPath, s.listedDirectory);
    return true;
}

void listDirectory(ChooserState& s, const char* item)
{
    // No item means the first listing, taken from the starting path.
    if (!item)
        strcpy(s.listedDirectory, s.chosenPath);
    else if (!followItem(s, item))
        return;
    strcpy(s.listingSpec, s.listedDirectory);
    if (!DlgDirListA(s.dialog, s.listingSpec, IDC_PATH_LIST, 0, kListDrivesAndFolders)) {
        if (!item) {
            messageBox("(GETP (2)) Invalid Search string", "Error", MB_OK);
        } else {
            // A folder that cannot be listed is left again: the recorded directory and chosen path
            // step back to its parent.
            strcpy(s.listingSpec, s.listedDirectory);
            cutToParent(s.listingSpec);
            strcpy(s.listedDirectory, s.listingSpec);
            strcpy(s.chosenPath, s.listingSpec);
        }
    }
    SetDlgItemTextA(s.dialog, IDC_PATH_EDIT, s.listedDirectory);
}

void openSelectedItem(ChooserState& s)
{
    HWND list = GetDlgItem(s.dialog, IDC_PATH_LIST);
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return;
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, selected, 0);
    // A text too long for the buffer is ignored, as is any item without a leading bracket.
    if (length == LB_ERR || length >= kGetPathBufferSize)
        return;
    char item[kGetPathBufferSize];
    SendMessageA(list, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(item));
    if (item[0] == '[')
        listDirectory(s, item);
}

bool driveCanBeSelected(char letter)
{
    int previous = _getdrive();
    // _chdrive numbers drives from 1, so 'A' (65) minus 64 is 1; the letter must already be upper
    // case, as acceptPath makes it.
    if (_chdrive(letter - 64) != 0) {
        char root[8];
        snprintf(root, sizeof root, "%c:\\", letter);
        messageBox(root, getText(Str::chooserDriveUnavailableCaption), MB_OK);
        return false;
    }
    // Only a test: the previous drive is made current again.
    _chdrive(previous);
    return true;
}

bool acceptPath(ChooserState& s)
{
    // One byte more than the read limit, so the appended backslash always fits before the length
    // check.
    char path[kGetPathBufferSize + 1];
    GetDlgItemTextA(s.dialog, IDC_PATH_EDIT, path, kGetPathBufferSize);
    if (path[0] == '\0') {
        showInvalidPath(path);
        return false;
    }
    if (!PathName::endsWithBackslash(path))
        strcat(path, "\\");
    path[0] = static_cast<char>(toupper(static_cast<unsigned char>(path[0])));
    // With the backslash added, a 1023-character entry becomes 1024 and is refused here.
    if (strlen(path) >= kGetPathBufferSize) { // a typed 1023 characters plus the backslash
        showInvalidPath(path);
        return false;
    }
    // A path equal to the one reached by walking the list skips the form and drive checks.
    if (strcmp(path, s.chosenPath) != 0) {
        if (!isValidPath(path)) {
            showInvalidPath(path);
            return false;
        }
        if (!driveCanBeSelected(path[0]))
            return false;
    }
    if (messageBox(path, getText(Str::confirmDirectoryCaption), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    strcpy(s.chosenPath, path);
    return true;
}

void endChooser(ChooserState& s, int id)
{
    // Balances the push in onInitDialog.
    HwndStack::pop();
    // Only Cancel counts as cancelled, so GetPath copies out the path after OK.
    s.cancelled = id == IDCANCEL;
    EndDialog(s.dialog, id == IDOK ? 1 : 0);
}

void onInitDialog(HWND dialog, ChooserState& s)
{
    // Stored first, so chooserOf finds the state for every later message.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&s));
    s.dialog = dialog;
    HwndStack::push(dialog);
    centerWindow(dialog);
    showDialogTexts(dialog, Str::chooserCaption, kTexts);
    listDirectory(s, nullptr);
}

void onCommand(ChooserState& s, WPARAM wParam)
{
    int id = LOWORD(wParam);
    if (id == IDOK) {
        if (acceptPath(s))
            endChooser(s, IDOK);
    } else if (id == IDCANCEL) {
        endChooser(s, IDCANCEL);
    } else if (id == IDC_PATH_LIST && HIWORD(wParam) == LBN_DBLCLK) {
        openSelectedItem(s);
    }
}

INT_PTR CALLBACK chooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        onInitDialog(dialog, *reinterpret_cast<ChooserState*>(lParam));
        // TRUE lets the system set the default focus.
        return TRUE;
    }
    ChooserState* s = chooserOf(dialog);
    // Messages that arrive before WM_INITDIALOG find no state and are left to the default
    // handling.
    if (message != WM_COMMAND || !s)
        return FALSE;
    onCommand(*s, wParam);
    return LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL;
}

bool isPathCharacter(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || strchr("_ \\.~", c) != nullptr;
}

} // namespace

bool isValidPath(const char* path)
{
    // Example: "C:\My Game\" passes, while "C:\a-b" fails on the '-'.
    if (!isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' || path[2] != '\\')
        return false;
    for (const char* c = path + 3; *c; ++c)
        if (!isPathCharacter(*c))
            return false;
    return true;
}

bool GetPath(HINSTANCE instance, HWND owner, const char* initialPath, char* output)
{
    int previousDrive = _getdrive();
    ChooserState chooser;
    // A starting path that does not fit leaves the chooser starting from an empty path.
    if (!copyChecked(chooser.chosenPath, initialPath))
        chooser.chosenPath[0] = '\0';
    SetCurrentDirectoryA(chooser.chosenPath);
    // If the dialog cannot be created, cancelled keeps its default of true and GetPath returns
    // false.
    if (DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_GET_PATH), owner, chooserProc,
                        reinterpret_cast<LPARAM>(&chooser)) == -1)
        messageBox("(GETP (1)) Could not create Main Dialog box", "GetPath Error", MB_OK);
    // Puts back the drive that was current before; the current folder is not restored here.
    _chdrive(previousDrive);
    if (chooser.cancelled)
        return false;
    strcpy(output, chooser.chosenPath);
    return true;
}
