#include "Ui/PB.h"

#include "Core/FileIo.h"
#include "Core/StrTable.h"
#include "Engine/CfgParsr.h"
#include "Ui/XferMsg.h"
#include "Win/Handles.h"
#include "Win/MsgBox.h"
#include "resource.h"

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshNow = WM_APP + 2; // the first status handed over is shown at once
constexpr UINT kRefreshMs = 100;         // ten times a second: each refresh repaints
constexpr DWORD kListStatusMs = 100;     // a list's status line: readable, and cheap to repaint
constexpr uint64_t kLargestBarValue = 0x7FFFFFFF;
constexpr size_t kStatusSize = 1024;
constexpr int kCancelText = 163;
constexpr int kCancelQuestion = 164;
constexpr int kGameName = 10;
constexpr int kHeightWithoutCancel = 210; // dialog units: the dialog down to below the bar
constexpr int kHeightWithCancel = 226;    // and down to below the Cancel button

HWND g_dialog = nullptr;
HWND g_bar = nullptr;
HWND g_status = nullptr;
int g_byteShift = 0;       // bar units are bytes shifted right by this
bool g_fixedShown = false; // the five fixed texts were set

// What another thread handed over, shown by the dialog's thread on its next refresh.
struct Pending {
    CriticalSection lock;
    char status[kStatusSize] = "";
    bool statusChanged = false;
    int position = 0;
    bool positionChanged = false;
};
Pending g_pending;
std::atomic<uint64_t> g_bytes{0};
std::atomic<bool> g_cancelled{false};
bool g_asking = false; // the Cancel question is open

// The five fixed texts and the strings they show: the installer's unless set otherwise.
constexpr int kFixedControls[PB::kTextCount] = {IDC_PB_HEADING, IDC_PB_TEXT1, IDC_PB_TEXT2, IDC_PB_TEXT3,
                                                IDC_PB_TEXT4};
constexpr int kInstallTexts[PB::kTextCount] = {142, 143, 144, 145, 161};
const int* g_texts = kInstallTexts;

void forget()
{
    g_dialog = nullptr;
    g_bar = nullptr;
    g_status = nullptr;
}

bool onDialogThread()
{
    return GetWindowThreadProcessId(g_dialog, nullptr) == GetCurrentThreadId();
}

// The status line; the five fixed texts with the first status (setting them again would only
// repaint the same texts).
void showStatus(const char* text)
{
    SendMessageA(g_status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    if (g_fixedShown)
        return;
    for (int index = 0; index < PB::kTextCount; ++index)
        SetDlgItemTextA(g_dialog, kFixedControls[index], getText(g_texts[index]));
    g_fixedShown = true;
}

int barValue(uint64_t bytes)
{
    return static_cast<int>(bytes >> g_byteShift);
}

// On the dialog's thread: what other threads handed over since the last refresh.
void refresh()
{
    char status[kStatusSize];
    bool statusChanged;
    int position;
    bool positionChanged;
    {
        SectionLock lock(g_pending.lock);
        statusChanged = g_pending.statusChanged;
        positionChanged = g_pending.positionChanged;
        position = g_pending.position;
        if (statusChanged)
            memcpy(status, g_pending.status, sizeof status);
        g_pending.statusChanged = g_pending.positionChanged = false;
    }
    if (statusChanged)
        showStatus(status);
    if (positionChanged)
        SendMessageA(g_bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// The dialog's thread shows a status or position itself: what another thread handed over before
// is older, and must not come back at the next refresh.
void dropHandedOver(bool status, bool position)
{
    SectionLock lock(g_pending.lock);
    g_pending.statusChanged = g_pending.statusChanged && !status;
    g_pending.positionChanged = g_pending.positionChanged && !position;
}

void handOverPosition(int position)
{
    SectionLock lock(g_pending.lock);
    g_pending.position = position;
    g_pending.positionChanged = true;
}

// The dialog's client area made as high as the given dialog units, keeping its width.
void fitHeight(HWND dialog, int dialogUnits)
{
    RECT height{0, 0, 0, dialogUnits};
    MapDialogRect(dialog, &height);
    RECT client;
    GetClientRect(dialog, &client);
    RECT window{0, 0, client.right, height.bottom};
    AdjustWindowRectEx(&window, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Cancel pressed: asks first, owned by the dialog, and only once at a time.
void onCancel()
{
    if (g_asking || g_cancelled)
        return;
    g_asking = true;
    int answer = MessageBoxA(g_dialog, getText(kCancelQuestion), getText(kGameName),
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    g_asking = false;
    if (answer != IDYES || !g_dialog)
        return;
    g_cancelled = true;
    EnableWindow(GetDlgItem(g_dialog, IDC_PB_CANCEL), FALSE);
}

void initialise(HWND dialog)
{
    g_dialog = dialog;
    SetWindowTextA(dialog, getText(97));
    g_bar = GetDlgItem(dialog, IDC_PB_BAR);
    g_status = GetDlgItem(dialog, IDC_PB_STATUS);
    g_byteShift = 0;
    g_bytes = 0;
    g_fixedShown = false;
    g_cancelled = false;
    g_asking = false;
    {
        SectionLock lock(g_pending.lock);
        g_pending.statusChanged = g_pending.positionChanged = false;
    }
    fitHeight(dialog, kHeightWithoutCancel); // the Cancel button's strip only when it is offered
    centerWindow(dialog);
    EnableWindow(dialog, FALSE); // no input unless Cancel is offered, and disabled before it shows
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetTimer(dialog, kRefreshTimer, kRefreshMs, nullptr);
    UpdateWindow(dialog);
}

} // namespace

namespace PB {

void run(HINSTANCE instance, HWND parent)
{
    end();
    if (!CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), parent, dialogProc, 0))
        fatalError("(PB (1)) PB::run !create dialogbox");
}

void end()
{
    if (g_dialog)
        DestroyWindow(g_dialog);
    forget();
}

void setTitle(const char* text)
{
    if (g_dialog)
        SendMessageA(g_dialog, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void setStatus(const char* text)
{
    if (!g_dialog)
        return;
    if (onDialogThread()) {
        dropHandedOver(true, false);
        showStatus(text);
        UpdateWindow(g_dialog);
        return;
    }
    SectionLock lock(g_pending.lock);
    snprintf(g_pending.status, sizeof g_pending.status, "%s", text);
    g_pending.statusChanged = true;
    if (!g_fixedShown)
        PostMessageA(g_dialog, kRefreshNow, 0, 0);
}

void setTexts(const int* strings)
{
    g_texts = strings ? strings : kInstallTexts;
    g_fixedShown = false; // shown with the next status
}

void setRange(int low, int high)
{
    if (!g_dialog)
        return;
    g_byteShift = 0;
    SendMessageA(g_bar, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
}

void setPos(int position)
{
    if (!g_dialog)
        return;
    if (onDialogThread()) {
        dropHandedOver(false, true);
        SendMessageA(g_bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    } else {
        handOverPosition(position);
    }
}

void setByteRange(uint64_t total)
{
    if (!g_dialog)
        return;
    g_byteShift = 0;
    while ((total >> g_byteShift) > kLargestBarValue)
        ++g_byteShift;
    g_bytes = 0;
    SendMessageA(g_bar, PBM_SETRANGE32, 0, barValue(total));
    SendMessageA(g_bar, PBM_SETPOS, 0, 0);
}

void addBytes(uint64_t bytes)
{
    if (g_dialog)
        setPos(barValue(g_bytes += bytes));
}

void offerCancel()
{
    if (!g_dialog)
        return;
    HWND button = GetDlgItem(g_dialog, IDC_PB_CANCEL);
    SetWindowTextA(button, getText(kCancelText));
    fitHeight(g_dialog, kHeightWithCancel);
    centerWindow(g_dialog);
    ShowWindow(button, SW_SHOWNORMAL);
    EnableWindow(g_dialog, TRUE);
}

bool cancelled()
{
    return g_cancelled;
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        initialise(dialog);
    else if (message == WM_COMMAND && LOWORD(wParam) == IDC_PB_CANCEL && HIWORD(wParam) == BN_CLICKED)
        onCancel();
    else if (((message == WM_TIMER && wParam == kRefreshTimer) || message == kRefreshNow) &&
             dialog == g_dialog)
        refresh();
    else if (message == WM_DESTROY && dialog == g_dialog)
        forget(); // destroyed with its owner: later calls must not reach a dead window
    return FALSE;
}

HWND window()
{
    return g_dialog;
}

ListProgress::ListProgress(int done) : done_(done), lastShown_(GetTickCount() - kListStatusMs) {}

bool ListProgress::starting(const ConfigEntry* entry)
{
    if (cancelled())
        return false;
    current_ = entry;
    if (GetTickCount() - lastShown_ < kListStatusMs)
        return true;
    setStatus(entry->dest);
    lastShown_ = GetTickCount();
    return true;
}

bool ListProgress::written(uint32_t bytes)
{
    addBytes(bytes);
    return !cancelled(); // the player stopped the install: the files in hand are left
}

void ListProgress::failed(const char* source)
{
    FileTransfer::reportFailedCopy(source);
}

bool copyList(ConfigParser& list, const char* sourceRoot, const char* targetFolder, int& counter,
              FileTransfer::Folders folders)
{
    if (!list.hasRoom(targetFolder))
        return false;
    ListProgress progress(counter);
    bool copied = list.copyEntries(sourceRoot, targetFolder, progress, folders);
    counter = progress.finish();
    return copied;
}

int ListProgress::finish()
{
    if (current_)
        setStatus(current_->dest);
    addBytes(0);
    return done_;
}

} // namespace PB
