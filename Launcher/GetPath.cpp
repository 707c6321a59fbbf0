#include "GetPath.h"

#include "HwndStck.h"
#include "MsgBox.h"
#include "PathName.h"
#include "StrTable.h"
#include "resource.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <direct.h>

namespace {

constexpr UINT kListDrivesAndFolders = DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY;

struct ChooserState {
    HWND dialog = nullptr;
    char chosenPath[kGetPathBufferSize] = "";
    char listedDirectory[kGetPathBufferSize] = "";
    char listingSpec[kGetPathBufferSize] = "";
    bool cancelled = false;
};

ChooserState g_chooser;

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
    messageTextArgs(getText(6), MB_OK, "%s\r\n%s\r\n%s\r\n%s", getText(2), path, getText(3), getText(4));
}

bool isDriveItem(const char* item)
{
    return strlen(item) == 5 && item[1] == '-' && item[3] == '-' && item[4] == ']';
}

// Moves the listed directory as the item says; false when nothing is to be listed.
bool followItem(const char* item)
{
    ChooserState& s = g_chooser;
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

void listDirectory(const char* item)
{
    ChooserState& s = g_chooser;
    if (!item)
        strcpy(s.listedDirectory, s.chosenPath);
    else if (!followItem(item))
        return;
    strcpy(s.listingSpec, s.listedDirectory);
    if (!DlgDirListA(s.dialog, s.listingSpec, IDC_PATH_LIST, 0, kListDrivesAndFolders)) {
        if (!item) {
            messageBox("(GETP (2)) Invalid Search string", "Error", MB_OK);
        } else {
            strcpy(s.listingSpec, s.listedDirectory);
            cutToParent(s.listingSpec);
            strcpy(s.listedDirectory, s.listingSpec);
            strcpy(s.chosenPath, s.listingSpec);
        }
    }
    SetDlgItemTextA(s.dialog, IDC_PATH_EDIT, s.listedDirectory);
}

void openSelectedItem()
{
    HWND list = GetDlgItem(g_chooser.dialog, IDC_PATH_LIST);
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return;
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, selected, 0);
    if (length == LB_ERR || length >= kGetPathBufferSize)
        return;
    char item[kGetPathBufferSize];
    SendMessageA(list, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(item));
    if (item[0] == '[')
        listDirectory(item);
}

bool driveCanBeSelected(char letter)
{
    int previous = _getdrive();
    if (_chdrive(letter - 64) != 0) {
        char root[8];
        snprintf(root, sizeof root, "%c:\\", letter);
        messageBox(root, getText(5), MB_OK);
        return false;
    }
    _chdrive(previous);
    return true;
}

bool acceptPath()
{
    ChooserState& s = g_chooser;
    char path[kGetPathBufferSize + 1];
    GetDlgItemTextA(s.dialog, IDC_PATH_EDIT, path, kGetPathBufferSize);
    if (path[0] == '\0') {
        showInvalidPath(path);
        return false;
    }
    if (!PathName::endsWithBackslash(path))
        strcat(path, "\\");
    path[0] = static_cast<char>(toupper(static_cast<unsigned char>(path[0])));
    if (strlen(path) >= kGetPathBufferSize) { // a typed 1023 characters plus the backslash
        showInvalidPath(path);
        return false;
    }
    if (strcmp(path, s.chosenPath) != 0) {
        if (!isValidPath(path)) {
            showInvalidPath(path);
            return false;
        }
        if (!driveCanBeSelected(path[0]))
            return false;
    }
    if (messageBox(path, getText(1), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    strcpy(s.chosenPath, path);
    return true;
}

void endChooser(int id)
{
    HwndStack::pop();
    g_chooser.cancelled = id == IDCANCEL;
    EndDialog(g_chooser.dialog, id == IDOK ? 1 : 0);
}

void onInitDialog(HWND dialog)
{
    g_chooser.dialog = dialog;
    HwndStack::push(dialog);
    centerWindow(dialog);
    SetWindowTextA(dialog, getText(79));
    SetDlgItemTextA(dialog, IDC_PATH_EDIT_LABEL, getText(191));
    SetDlgItemTextA(dialog, IDC_PATH_LIST_LABEL, getText(192));
    SetDlgItemTextA(dialog, IDOK, getText(80));
    SetDlgItemTextA(dialog, IDCANCEL, getText(81));
    listDirectory(nullptr);
}

void onCommand(WPARAM wParam)
{
    int id = LOWORD(wParam);
    if (id == IDOK) {
        if (acceptPath())
            endChooser(IDOK);
    } else if (id == IDCANCEL) {
        endChooser(IDCANCEL);
    } else if (id == IDC_PATH_LIST && HIWORD(wParam) == LBN_DBLCLK) {
        openSelectedItem();
    }
}

INT_PTR CALLBACK chooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        onCommand(wParam);
        return LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL;
    default:
        return FALSE;
    }
}

bool isPathCharacter(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || strchr("_ \\.~", c) != nullptr;
}

} // namespace

bool isValidPath(const char* path)
{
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
    if (!copyChecked(g_chooser.chosenPath, initialPath))
        g_chooser.chosenPath[0] = '\0';
    SetCurrentDirectoryA(g_chooser.chosenPath);
    g_chooser.cancelled = true; // a dialog that never opened counts as cancelled
    if (DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_GET_PATH), owner, chooserProc, 0) == -1)
        messageBox("(GETP (1)) Could not create Main Dialog box", "GetPath Error", MB_OK);
    _chdrive(previousDrive);
    if (g_chooser.cancelled)
        return false;
    strcpy(output, g_chooser.chosenPath);
    return true;
}
