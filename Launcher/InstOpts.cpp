#include "InstOpts.h"

#include "Core/MemTrack.h"
#include "Core/StrTable.h"
#include "Engine/RegGame.h"
#include "GetPath.h"
#include "LangRow.h"
#include "Ui/DlgTexts.h"
#include "Win/AppInst.h"
#include "Win/FreeSpace.h"
#include "Win/MsgBox.h"
#include "Win/SysDirs.h"
#include "resource.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <direct.h>

namespace {

constexpr int kSizeButtons[kInstallSizeCount] = {IDC_OPT_MINIMUM, IDC_OPT_MEDIUM, IDC_OPT_FULL};
constexpr int kSizeTexts[kInstallSizeCount] = {IDC_OPT_MINIMUM_BYTES, IDC_OPT_MEDIUM_BYTES,
                                               IDC_OPT_FULL_BYTES};
constexpr int kSizeDescriptions[kInstallSizeCount] = {
    Str::optionsMinimumDescription, Str::optionsMediumDescription, Str::optionsFullDescription};

constexpr ControlText kTexts[] = {
    {IDC_OPT_MINIMUM, Str::optionsMinimumLabel},
    {IDC_OPT_MEDIUM, Str::optionsMediumLabel},
    {IDC_OPT_FULL, Str::optionsFullLabel},
    {IDC_OPT_INSTALL_TO_LABEL, Str::optionsInstallToLabel},
    {IDC_OPT_REQUIRED_LABEL, Str::optionsRequiredLabel},
    {IDC_OPT_AVAILABLE_LABEL, Str::optionsAvailableLabel},
    {IDC_OPT_DESKTOP_ICON, Str::optionsDesktopIconLabel},
    {IDC_OPT_INSTALL, Str::optionsInstallLabel},
    {IDC_OPT_CHANGE_DIRECTORY, Str::optionsChangeDirectoryLabel},
    {IDCANCEL, Str::optionsCancelLabel},
    {IDC_OPT_LANGUAGE_LABEL, Str::optionsLanguageLabel},
};

int selectedSize(HWND dialog)
{
    for (int i = kInstallSizeCount - 1; i > 0; --i)
        if (IsDlgButtonChecked(dialog, kSizeButtons[i]) == BST_CHECKED)
            return i;
    return 0;
}

void selectSize(HWND dialog, int size)
{
    for (int i = 0; i < kInstallSizeCount; ++i)
        CheckDlgButton(dialog, kSizeButtons[i], i == size ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(dialog, IDC_OPT_DESCRIPTION, getText(kSizeDescriptions[size]));
}

void setBytes(HWND dialog, int control, uint64_t value, const char* unit)
{
    char text[kFormatBytesBufferSize + 64];
    formatBytes(value, text);
    strncat(text, unit, sizeof text - strlen(text) - 1);
    SetDlgItemTextA(dialog, control, text);
}

void refresh(HWND dialog)
{
    InstallChoice& game = installChoiceOf(dialog);
    SetDlgItemTextA(dialog, IDC_OPT_DIRECTORY, game.chosenDirectory);
    uint64_t freeBytes = 0;
    if (!getFreeSpace(game.chosenDirectory, freeBytes))
        return;
    setBytes(dialog, IDC_OPT_REQUIRED, game.installSizes[selectedSize(dialog)], "");
    setBytes(dialog, IDC_OPT_AVAILABLE, freeBytes, "");
}

// Every text of the dialog in the texts' language: caption, labels, sizes and description.
void showTexts(HWND dialog)
{
    InstallChoice& game = installChoiceOf(dialog);
    showDialogTexts(dialog, Str::optionsCaption, kTexts);
    for (int i = 0; i < kInstallSizeCount; ++i)
        setBytes(dialog, kSizeTexts[i], game.installSizes[i], getText(Str::bytesUnit));
    SetDlgItemTextA(dialog, IDC_OPT_DESCRIPTION, getText(kSizeDescriptions[selectedSize(dialog)]));
}

void onInitDialog(HWND dialog, InstallChoice& game)
{
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&game));
    game.optionsWindow = dialog;
    game.openedIn = loadedLanguage();
    game.directoryPicked = false;
    LangRow::setUp(dialog);
    selectSize(dialog, 2);
    showTexts(dialog);
    game.proposeDirectory(game.chosenDirectory, kChosenDirectorySize);
    refresh(dialog);
    game.desktopIcon = false;
    CheckDlgButton(dialog, IDC_OPT_DESKTOP_ICON, BST_CHECKED);
    centerWindow(dialog);
}

// The texts, and with them the default install directory, in another of the disc's languages.
bool speak(uint16_t language)
{
    if (!switchLanguage(language))
        return false;
    RegGame::retextDefaultDirectory();
    return true;
}

// The player picked another language: the dialog speaks it and shows the sizes of its lists and,
// unless the player chose a directory, its default directory. When its texts or lists cannot be
// read (the disc was taken out), the dialog stays as it was.
void changeLanguage(HWND dialog)
{
    InstallChoice& game = installChoiceOf(dialog);
    uint16_t before = loadedLanguage();
    uint16_t chosen = LangRow::selected(dialog);
    if (chosen == before)
        return;
    if (!speak(chosen) || (game.measureSizes && !game.measureSizes(game))) {
        speak(before);
        LangRow::select(dialog, before);
        return;
    }
    if (!game.directoryPicked)
        game.proposeDirectory(game.chosenDirectory, kChosenDirectorySize);
    showTexts(dialog);
    refresh(dialog);
}

// The Windows drive root, or "C:\" when the Windows directory cannot be read.
void windowsDriveRoot(char* root, size_t capacity)
{
    snprintf(root, capacity, "C:\\");
    char* windows = nullptr;
    int windowsCapacity = 0;
    if (getWindowsDir(windows, windowsCapacity, 0)) {
        const char* backslash = strchr(windows, '\\');
        if (backslash && static_cast<size_t>(backslash - windows + 1) < capacity)
            snprintf(root, capacity, "%.*s", static_cast<int>(backslash - windows + 1), windows);
    }
    MT_FREE(windows);
}

void changeDirectory(HWND dialog)
{
    char start[MAX_PATH];
    windowsDriveRoot(start, sizeof start);
    char chosen[kGetPathBufferSize];
    if (!GetPath(appInstance(), dialog, start, chosen))
        return;
    snprintf(installChoiceOf(dialog).chosenDirectory, kChosenDirectorySize, "%s", chosen);
    installChoiceOf(dialog).directoryPicked = true;
    refresh(dialog);
}

// The process's current drive and folder, put back when the owner ends. What the launcher starts
// later by a bare name (the OpenGL setup beside it on the disc) is then still looked for, and
// runs, where the launcher was started.
class CurrentFolderKept {
  public:
    CurrentFolderKept()
    {
        DWORD length = GetCurrentDirectoryA(sizeof folder_, folder_);
        kept_ = length > 0 && length < sizeof folder_;
    }
    ~CurrentFolderKept()
    {
        if (kept_)
            SetCurrentDirectoryA(folder_);
    }
    CurrentFolderKept(const CurrentFolderKept&) = delete;
    CurrentFolderKept& operator=(const CurrentFolderKept&) = delete;

  private:
    char folder_[MAX_PATH];
    bool kept_;
};

// Checks the chosen directory: its drive must exist; a missing directory needs a Yes. The check
// moves to the directory's drive and folder for its own time only.
bool directoryAccepted(const char* directory)
{
    CurrentFolderKept kept;
    if (_chdrive(toupper(static_cast<unsigned char>(directory[0])) - 64) != 0) {
        char root[8];
        snprintf(root, sizeof root, "%c:\\", directory[0]);
        messageBox(root, getText(Str::optionsDriveUnavailableCaption), MB_OK);
        return false;
    }
    if (SetCurrentDirectoryA(directory))
        return true;
    return messageBox(directory, getText(Str::createDirectoryCaption), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void onCommand(HWND dialog, int id, int notification)
{
    switch (id) {
    case IDC_OPT_MINIMUM:
    case IDC_OPT_MEDIUM:
    case IDC_OPT_FULL:
        selectSize(dialog, id == IDC_OPT_MINIMUM ? 0 : id == IDC_OPT_MEDIUM ? 1 : 2);
        refresh(dialog);
        break;
    case IDC_OPT_CHANGE_DIRECTORY:
        changeDirectory(dialog);
        break;
    case IDC_OPT_INSTALL:
        if (!directoryAccepted(installChoiceOf(dialog).chosenDirectory))
            break;
        installChoiceOf(dialog).sizeIndex = selectedSize(dialog);
        installChoiceOf(dialog).desktopIcon = IsDlgButtonChecked(dialog, IDC_OPT_DESKTOP_ICON) == BST_CHECKED;
        EndDialog(dialog, 1);
        break;
    case IDC_OPT_LANGUAGE:
        if (notification == CBN_SELCHANGE)
            changeLanguage(dialog);
        break;
    case IDCANCEL:
        if (loadedLanguage() != installChoiceOf(dialog).openedIn)
            speak(installChoiceOf(dialog).openedIn);
        EndDialog(dialog, 0);
        break;
    default:
        break;
    }
}

} // namespace

InstallChoice& installChoiceOf(HWND dialog)
{
    return *reinterpret_cast<InstallChoice*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void formatBytes(uint64_t value, char* buffer)
{
    char digits[32];
    int count = snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
    char* out = buffer;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0)
            *out++ = ',';
        *out++ = digits[i];
    }
    *out = '\0';
}

INT_PTR CALLBACK installOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog(dialog, *reinterpret_cast<InstallChoice*>(lParam));
        return FALSE;
    case WM_COMMAND:
        onCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}
