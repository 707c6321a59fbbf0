// A scripted player for the demo disc: drives a running Launcher.exe through install, play and
// uninstall as a person would, saving a screenshot (BMP) of each stage into the folder given on the
// command line, and prints how long the progress dialog took to appear after Install.
// Run it from the disc's folder, so that it finds install.iff for the captions to look for.
// With --insert-disc it plays only the start with the disc out of its drive.
#include "Core/MemTrack.h"
#include "Engine/Translate.h"
#include "resource.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_shots;
std::string g_installDirectory;
int g_failures = 0;

struct Found {
    std::string caption;
    HWND window = nullptr;
};

BOOL CALLBACK matchCaption(HWND window, LPARAM param)
{
    auto* found = reinterpret_cast<Found*>(param);
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    if (IsWindowVisible(window) && found->caption == text) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

HWND findWindow(const std::string& caption)
{
    Found found{caption};
    EnumWindows(matchCaption, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

// Waits until a visible, enabled window with the caption exists; null after the time is up.
HWND waitFor(const std::string& caption, DWORD timeoutMs = 15000, DWORD pollMs = 20)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = findWindow(caption);
        if (window && IsWindowEnabled(window))
            return window;
        if (GetTickCount() - start > timeoutMs) {
            printf("tour: no window \"%s\"\n", caption.c_str());
            ++g_failures;
            return nullptr;
        }
        Sleep(pollMs);
    }
}

void click(HWND dialog, int id)
{
    if (dialog)
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A control's text, without hanging on a launcher that is busy waiting for a program.
std::string itemText(HWND dialog, int id)
{
    char text[512] = "";
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(GetDlgItem(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    return text;
}

// The whole screen as a 24-bit BMP file, after giving the windows time to paint.
void screenshot(const char* name, DWORD settleMs = 400)
{
    Sleep(settleMs);
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    DWORD rowBytes = (width * 3 + 3) & ~3u;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + rowBytes * height;
    std::string path = g_shots + "\\" + name + ".bmp";
    if (FILE* out = fopen(path.c_str(), "wb")) {
        fwrite(&file, sizeof file, 1, out);
        fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
        fwrite(bits, rowBytes, height, out);
        fclose(out);
        printf("tour: screenshot %s\n", name);
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// The progress dialog has shown its paragraphs and its Cancel button (or has closed).
void waitForProgressTexts(HWND progress)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 2000 && IsWindow(progress); Sleep(2))
        if (itemText(progress, IDC_PB_TEXT4) == getText(Str::progressFourthParagraph) &&
            IsWindowVisible(GetDlgItem(progress, IDC_PB_CANCEL)))
            return;
}

// The options' list of the disc's languages dropped open, where the disc has several.
void showLanguages(HWND options)
{
    HWND list = GetDlgItem(options, IDC_OPT_LANGUAGE);
    if (!list)
        return;
    SendMessageTimeoutA(list, CB_SHOWDROPDOWN, TRUE, 0, SMTO_ABORTIFHUNG, 2000, nullptr);
    screenshot("languages");
    SendMessageTimeoutA(list, CB_SHOWDROPDOWN, FALSE, 0, SMTO_ABORTIFHUNG, 2000, nullptr);
}

void install(HWND main)
{
    click(main, IDC_INSTALL_PLAY);
    HWND options = waitFor(getText(Str::optionsCaption));
    screenshot("options");
    showLanguages(options);
    click(options, IDC_OPT_CHANGE_DIRECTORY);
    HWND chooser = waitFor(getText(Str::chooserCaption));
    screenshot("chooser");
    click(chooser, IDCANCEL);
    options = waitFor(getText(Str::optionsCaption));
    g_installDirectory = itemText(options, IDC_OPT_DIRECTORY);
    printf("tour: installing into %s\n", g_installDirectory.c_str());
    click(options, IDC_OPT_INSTALL);
    DWORD pressed = GetTickCount();
    for (DWORD start = GetTickCount(); GetTickCount() - start < 15000; Sleep(2)) {
        if (HWND question = findWindow(getText(Str::createDirectoryCaption))) {
            click(question, IDYES);
            pressed = GetTickCount();
        }
        if (HWND progress = findWindow(getText(Str::installProgressTitle))) {
            printf("tour: progress dialog shown %lu ms after Install\n", GetTickCount() - pressed);
            waitForProgressTexts(progress);
            screenshot("progress", 30); // copying is over in well under a second
            return;
        }
    }
    printf("tour: the progress dialog never appeared\n");
    ++g_failures;
}

// After copying: the notice that no renderer works, then the DirectX setup stand-in's question
// (the launcher waits for it with its dialog hidden). Done once the dialog has shown Play for a
// while with nothing else up.
HWND afterInstall()
{
    DWORD quietSince = GetTickCount();
    for (DWORD start = GetTickCount(); GetTickCount() - start < 120000; Sleep(50)) {
        if (HWND notice = findWindow(getText(Str::noRendererCaption))) {
            screenshot("no-renderer");
            click(notice, IDOK);
            quietSince = GetTickCount();
        }
        if (HWND notice =
                findWindow(getText(Str::cardNoticeCaption))) { // the card notice of the OpenGL renderer
            click(notice, IDOK);
            quietSince = GetTickCount();
        }
        if (HWND setup = findWindow("DirectX Setup")) {
            click(setup, IDNO); // no restart
            quietSince = GetTickCount();
        }
        HWND main = findWindow(getText(Str::mainCaption));
        if (!main || !IsWindowEnabled(main))
            quietSince = GetTickCount();
        else if (GetTickCount() - quietSince > 2000)
            return main;
    }
    printf("tour: the main dialog did not come back after the install\n");
    ++g_failures;
    return nullptr;
}

// Select Video Card: the renderers the install found, with the list dropped down, then Cancel.
void showVideoCards(HWND main)
{
    click(main, IDC_SELECT_VIDEO_CARD);
    HWND dialog = waitFor(getText(Str::videoCardCaption));
    if (!dialog)
        return;
    HWND list = GetDlgItem(dialog, IDC_VIDEO_CARD_LIST);
    DWORD_PTR count = 0;
    SendMessageTimeoutA(list, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
    for (DWORD_PTR i = 0; i < count; ++i) {
        wchar_t item[256] = L""; // Wine hands list texts to another process as UTF-16
        SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        printf("tour: video card %lu: %ls\n", static_cast<unsigned long>(i + 1), item);
    }
    // The list drops down from a box that has the focus, as after a click.
    SendMessageTimeoutA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE, SMTO_ABORTIFHUNG, 2000,
                        nullptr);
    SendMessageTimeoutA(list, CB_SHOWDROPDOWN, TRUE, 0, SMTO_ABORTIFHUNG, 2000, nullptr);
    screenshot("video");
    SendMessageTimeoutA(list, CB_SHOWDROPDOWN, FALSE, 0, SMTO_ABORTIFHUNG, 2000, nullptr);
    click(dialog, IDCANCEL);
    waitFor(getText(Str::mainCaption));
}

void play(HWND main)
{
    click(main, IDC_INSTALL_PLAY);
    Sleep(1500);
    screenshot("game");
    HWND game = GetForegroundWindow();
    if (game && game != main)
        PostMessageA(game, WM_CLOSE, 0, 0);
}

bool waitForFile(const char* path, DWORD timeoutMs)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100))
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
            return true;
    printf("tour: %s never appeared\n", path);
    ++g_failures;
    return false;
}

// A launcher started with the disc out of its drive asks for it. Once the prompt's screenshot
// is saved, the script puts the disc back into E:; OK then leads to the main dialog, which is
// closed again.
void insertDisc()
{
    HWND prompt = waitFor("KT: Ashkeld CD-ROM #1", 30000);
    screenshot("insert-disc");
    if (!prompt || !waitForFile("E:\\install.iff", 60000))
        return;
    click(prompt, IDOK);
    HWND main = waitFor(getText(Str::mainCaption));
    click(main, IDCANCEL);
    for (DWORD start = GetTickCount(); main && IsWindow(main) && GetTickCount() - start < 15000;)
        Sleep(50);
}

// The uninstaller's report: a box captioned like its confirmation, with one of the two report texts.
HWND waitForUninstallReport()
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(20)) {
        HWND box = findWindow(getText(Str::uninstallCaption));
        char text[256] = "";
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        std::string shown = text;
        if (box && (shown == getText(Str::uninstallDoneText) ||
                    shown.compare(0, strlen(getText(Str::uninstallItemsLeftText)),
                                  getText(Str::uninstallItemsLeftText)) == 0))
            return box;
    }
    printf("tour: no report from the uninstaller\n");
    ++g_failures;
    return nullptr;
}

void expectGone(const std::string& path)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(50))
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return;
    printf("tour: still there after uninstalling: %s\n", path.c_str());
    ++g_failures;
}

void expectKeyGone(const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    RegCloseKey(key);
    printf("tour: registry key still there after uninstalling: %s\n", path);
    ++g_failures;
}

std::string shellFolder(int csidl)
{
    char folder[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

// The last stage: Uninstall in the main dialog, the uninstaller's confirmation, progress and
// report; afterwards the game folder, both shortcuts and both registry keys must be gone.
void uninstall()
{
    HWND main = nullptr; // the game stand-in's box has the same caption: wait until it is gone
    for (DWORD start = GetTickCount(); !main && GetTickCount() - start < 30000; Sleep(50)) {
        HWND found = findWindow(getText(Str::mainCaption));
        if (found && GetDlgItem(found, IDC_UNINSTALL) && IsWindowEnabled(found))
            main = found;
    }
    click(main, IDC_UNINSTALL);
    HWND confirm = waitFor(getText(Str::uninstallCaption), 30000);
    screenshot("uninstall-confirm");
    click(confirm, IDYES);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 15000; Sleep(1)) {
        if (findWindow(getText(Str::uninstallProgressTitle))) {
            screenshot("uninstall-progress", 10); // the removal takes well under a second
            break;
        }
    }
    HWND report = waitForUninstallReport();
    screenshot("uninstall-report");
    click(report, IDOK);
    if (!g_installDirectory.empty())
        expectGone(g_installDirectory);
    expectGone(shellFolder(CSIDL_COMMON_PROGRAMS) + "\\Brightmoor\\KT Ashkeld OEM\\Talvorn Ashkeld.lnk");
    expectGone(shellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\Ashkeld.lnk");
    expectKeyGone("Software\\Brightmoor\\Talvorn Ashkeld OEM");
    expectKeyGone("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvorn Ashkeld OEM");
}

// Screenshots and window places in real pixels at every resolution (Vista and later).
void beDpiAware()
{
    using SetAware = BOOL(WINAPI*)();
    auto setAware = reinterpret_cast<SetAware>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDPIAware")));
    if (setAware)
        setAware();
}

} // namespace

int main(int argc, char** argv)
{
    bool insertDiscStage = argc >= 3 && strcmp(argv[1], "--insert-disc") == 0;
    if (argc < 2) {
        printf("usage: uitour [--insert-disc] SCREENSHOT-FOLDER\n");
        return 2;
    }
    g_shots = argv[insertDiscStage ? 2 : 1];
    beDpiAware();
    HDC screen = GetDC(nullptr);
    printf("tour: screen at %d DPI\n", GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    MemTrack::enable();
    if (!loadStrings()) {
        printf("tour: install.iff not found\n");
        return 2;
    }
    if (insertDiscStage) {
        insertDisc();
        printf("tour: insert-disc stage %s\n", g_failures ? "FAILED" : "done");
        return g_failures ? 1 : 0;
    }
    HWND main = waitFor(getText(Str::mainCaption), 30000);
    screenshot("main");
    if (main && itemText(main, IDC_INSTALL_PLAY) == getText(Str::mainInstallLabel)) {
        install(main);
        main = afterInstall();
        screenshot("installed");
        if (main)
            showVideoCards(main);
    }
    if (main && itemText(main, IDC_INSTALL_PLAY) == getText(Str::mainPlayLabel)) {
        play(main);
        main = waitFor(getText(Str::mainCaption), 30000);
    } else {
        printf("tour: the game is not shown as installed\n");
        ++g_failures;
    }
    if (main)
        uninstall();
    printf("tour: %s\n", g_failures ? "FAILED" : "done");
    return g_failures ? 1 : 0;
}
