#include "Ui/PB.h"

#include "Core/Fatal.h"
#include "Core/StrTable.h"
#include "Win/MsgBox.h"
#include "resource.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshNow = WM_APP + 2; // the first status handed over is shown at once
constexpr UINT kRefreshMs = 100;         // ten times a second: each refresh repaints
constexpr uint64_t kLargestBarValue = 0x7FFFFFFF;
constexpr int kHeightWithoutCancel = 210; // dialog units: the dialog down to below the bar
constexpr int kHeightWithCancel = 226;    // and down to below the Cancel button

// The five fixed texts and the strings the installer shows in them.
constexpr int kFixedControls[PB::kTextCount] = {IDC_PB_HEADING, IDC_PB_TEXT1, IDC_PB_TEXT2, IDC_PB_TEXT3,
                                                IDC_PB_TEXT4};
constexpr int kInstallTexts[PB::kTextCount] = {Str::progressHeading, Str::progressFirstParagraph,
                                               Str::progressSecondParagraph, Str::progressThirdParagraph,
                                               Str::progressFourthParagraph};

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

} // namespace

namespace PB {

ProgressDialog::~ProgressDialog()
{
    end();
}

void ProgressDialog::run(HINSTANCE instance, HWND parent)
{
    end();
    if (!CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), parent, dialogProc,
                            reinterpret_cast<LPARAM>(this)))
        fatalError("(PB (1)) PB::run !create dialogbox");
}

void ProgressDialog::end()
{
    if (dialog_)
        DestroyWindow(dialog_);
    forget();
}

void ProgressDialog::setTitle(const char* text)
{
    if (dialog_)
        SendMessageA(dialog_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void ProgressDialog::setStatus(const char* text)
{
    if (!dialog_)
        return;
    if (onDialogThread()) {
        dropHandedOver(true, false);
        showStatus(text);
        UpdateWindow(dialog_);
        return;
    }
    SectionLock lock(pending_.lock);
    snprintf(pending_.status, sizeof pending_.status, "%s", text);
    pending_.statusChanged = true;
    if (!fixedShown_)
        PostMessageA(dialog_, kRefreshNow, 0, 0);
}

void ProgressDialog::setTexts(const int* strings)
{
    texts_ = strings;
    fixedShown_ = false; // shown with the next status
}

void ProgressDialog::setRange(int low, int high)
{
    if (!dialog_)
        return;
    byteShift_ = 0;
    SendMessageA(bar_, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
}

void ProgressDialog::setPos(int position)
{
    if (!dialog_)
        return;
    if (onDialogThread()) {
        dropHandedOver(false, true);
        SendMessageA(bar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    } else {
        handOverPosition(position);
    }
}

void ProgressDialog::setByteRange(uint64_t total)
{
    if (!dialog_)
        return;
    byteShift_ = 0;
    while ((total >> byteShift_) > kLargestBarValue)
        ++byteShift_;
    bytes_ = 0;
    SendMessageA(bar_, PBM_SETRANGE32, 0, barValue(total));
    SendMessageA(bar_, PBM_SETPOS, 0, 0);
}

void ProgressDialog::addBytes(uint64_t bytes)
{
    if (dialog_)
        setPos(barValue(bytes_ += bytes));
}

void ProgressDialog::offerCancel()
{
    if (!dialog_)
        return;
    HWND button = GetDlgItem(dialog_, IDC_PB_CANCEL);
    SetWindowTextA(button, getText(Str::progressCancelLabel));
    fitHeight(dialog_, kHeightWithCancel);
    centerWindow(dialog_);
    ShowWindow(button, SW_SHOWNORMAL);
    EnableWindow(dialog_, TRUE);
}

INT_PTR CALLBACK ProgressDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        reinterpret_cast<ProgressDialog*>(lParam)->onInitDialog(dialog);
        return FALSE;
    }
    auto* progress = reinterpret_cast<ProgressDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!progress)
        return FALSE;
    if (message == WM_COMMAND)
        progress->onCommand(wParam);
    else if ((message == WM_TIMER && wParam == kRefreshTimer) || message == kRefreshNow)
        progress->refresh();
    else if (message == WM_DESTROY)
        progress->forget(); // destroyed with its owner: later calls must not reach a dead window
    return FALSE;
}

void ProgressDialog::onInitDialog(HWND dialog)
{
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
    dialog_ = dialog;
    SetWindowTextA(dialog, getText(Str::progressOpeningCaption));
    bar_ = GetDlgItem(dialog, IDC_PB_BAR);
    status_ = GetDlgItem(dialog, IDC_PB_STATUS);
    byteShift_ = 0;
    bytes_ = 0;
    fixedShown_ = false;
    cancelled_ = false;
    asking_ = false;
    {
        SectionLock lock(pending_.lock);
        pending_.statusChanged = pending_.positionChanged = false;
    }
    fitHeight(dialog, kHeightWithoutCancel); // the Cancel button's strip only when it is offered
    centerWindow(dialog);
    EnableWindow(dialog, FALSE); // no input unless Cancel is offered, and disabled before it shows
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetTimer(dialog, kRefreshTimer, kRefreshMs, nullptr);
    UpdateWindow(dialog);
}

void ProgressDialog::onCommand(WPARAM wParam)
{
    if (LOWORD(wParam) == IDC_PB_CANCEL && HIWORD(wParam) == BN_CLICKED)
        onCancel();
}

// Cancel pressed: asks first, owned by the dialog, and only once at a time.
void ProgressDialog::onCancel()
{
    if (asking_ || cancelled_)
        return;
    asking_ = true;
    int answer = MessageBoxA(dialog_, getText(Str::cancelQuestion), getText(Str::gameName),
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    asking_ = false;
    if (answer != IDYES || !dialog_)
        return;
    cancelled_ = true;
    EnableWindow(GetDlgItem(dialog_, IDC_PB_CANCEL), FALSE);
}

void ProgressDialog::forget()
{
    dialog_ = nullptr;
    bar_ = nullptr;
    status_ = nullptr;
}

// On the dialog's thread: what other threads handed over since the last refresh.
void ProgressDialog::refresh()
{
    char status[kStatusSize];
    bool statusChanged;
    int position;
    bool positionChanged;
    {
        SectionLock lock(pending_.lock);
        statusChanged = pending_.statusChanged;
        positionChanged = pending_.positionChanged;
        position = pending_.position;
        if (statusChanged)
            memcpy(status, pending_.status, sizeof status);
        pending_.statusChanged = pending_.positionChanged = false;
    }
    if (statusChanged)
        showStatus(status);
    if (positionChanged)
        SendMessageA(bar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// The status line; the five fixed texts with the first status (setting them again would only
// repaint the same texts).
void ProgressDialog::showStatus(const char* text)
{
    SendMessageA(status_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    if (fixedShown_)
        return;
    const int* texts = texts_ ? texts_ : kInstallTexts;
    for (int index = 0; index < kTextCount; ++index)
        SetDlgItemTextA(dialog_, kFixedControls[index], getText(texts[index]));
    fixedShown_ = true;
}

// The dialog's thread shows a status or position itself: what another thread handed over before
// is older, and must not come back at the next refresh.
void ProgressDialog::dropHandedOver(bool status, bool position)
{
    SectionLock lock(pending_.lock);
    pending_.statusChanged = pending_.statusChanged && !status;
    pending_.positionChanged = pending_.positionChanged && !position;
}

void ProgressDialog::handOverPosition(int position)
{
    SectionLock lock(pending_.lock);
    pending_.position = position;
    pending_.positionChanged = true;
}

bool ProgressDialog::onDialogThread() const
{
    return GetWindowThreadProcessId(dialog_, nullptr) == GetCurrentThreadId();
}

int ProgressDialog::barValue(uint64_t bytes) const
{
    return static_cast<int>(bytes >> byteShift_);
}

} // namespace PB
