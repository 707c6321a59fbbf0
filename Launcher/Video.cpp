#include "Video.h"

#include "Action.h"
#include "AppInst.h"
#include "CardNote.h"
#include "Elevate.h"
#include "Fatal.h"
#include "GlList.h"
#include "HwndStck.h"
#include "MsgBox.h"
#include "RegGame.h"
#include "StrTable.h"
#include "resource.h"

#include <cstring>

namespace {

// Strings of the dialog.
enum : int {
    kDialogCaption = 93,
    kCardLabel = 94,
    kOkLabel = 95,
    kCancelLabel = 96,
};

struct Label {
    int control;
    int string;
};
const Label kLabels[] = {
    {IDC_VIDEO_CARD_LABEL, kCardLabel},
    {IDOK, kOkLabel},
    {IDCANCEL, kCancelLabel},
};

HWND g_dialog = nullptr;

const char* recordedCard()
{
    const char* description = RegGame::record().videoCardDescription;
    return description ? description : "";
}

LRESULT findRecordedCard(HWND comboBox)
{
    return SendMessageA(comboBox, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(recordedCard()));
}

// Selects the recorded card; when it is not listed the best renderer is recorded first, and
// when nothing fits the recorded text stands in a disabled box.
void selectRecordedCard(HWND comboBox)
{
    LRESULT index = findRecordedCard(comboBox);
    if (index == CB_ERR) {
        if (RendererEntry* best = pickBest()) {
            applyRenderer(best);
            index = findRecordedCard(comboBox);
        }
    }
    if (index == CB_ERR) {
        SendMessageA(comboBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(recordedCard()));
        EnableWindow(comboBox, FALSE);
        return;
    }
    SendMessageA(comboBox, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void addCard(const RendererEntry& entry, void* comboBox)
{
    SendMessageA(static_cast<HWND>(comboBox), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.description));
}

// Lists the renderers in the box as they are found, then selects the recorded card.
void fillCardBox(HWND comboBox)
{
    SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
    enumerateRenderers(addCard, comboBox);
    selectRecordedCard(comboBox);
}

void onInitDialog(HWND dialog)
{
    g_dialog = dialog;
    centerWindow(dialog);
    HwndStack::push(dialog);
    SetWindowTextA(dialog, getText(kDialogCaption));
    for (const Label& label : kLabels)
        SetDlgItemTextA(dialog, label.control, getText(label.string));
    resetProbeState();
    fillCardBox(GetDlgItem(dialog, IDC_VIDEO_CARD_LIST));
}

void finish(int result)
{
    HwndStack::pop();
    releaseRenderers();
    EndDialog(g_dialog, result);
}

// Without administrator rights the record is written by an elevated copy, given the card.
void recordChosenCard(const RendererEntry* entry, const char* description)
{
    if (Elevation::tokenElevated()) {
        applyRenderer(entry);
        return;
    }
    Action::Request request;
    request.kind = Action::Kind::videoCard;
    request.cardNumber = entry->number;
    request.majorVersion = entry->majorVersion;
    request.minorVersion = entry->minorVersion;
    strcpy(request.description, description); // the box's text, which has the same size
    Action::askElevatedCopy(request, g_dialog);
}

// OK records the listed renderer whose description is exactly the box's text; a text of the
// user's own records nothing.
void applyTypedCard()
{
    char text[Video::kCardTextSize] = "";
    GetDlgItemTextA(g_dialog, IDC_VIDEO_CARD_LIST, text, sizeof text);
    for (RendererEntry* entry = rendererList(); entry; entry = entry->next) {
        if (strcmp(entry->description, text) == 0) {
            recordChosenCard(entry, text);
            return;
        }
    }
}

void onCommand(int id)
{
    if (id == IDOK) {
        applyTypedCard();
        finish(IDOK);
    } else if (id == IDCANCEL) {
        finish(IDCANCEL);
    }
}

} // namespace

bool autoSelectRenderer()
{
    resetProbeState();
    enumerateRenderers();
    RendererEntry* best = pickBest();
    if (best) {
        applyRenderer(best);
        showCardNotice();
    }
    releaseRenderers();
    resetProbeState();
    return best != nullptr;
}

void selectVideoCard()
{
    INT_PTR result = DialogBoxParamA(appInstance(), MAKEINTRESOURCEA(IDD_VIDEO_CARD), HwndStack::top(),
                                     videoCardDialogProc, 0);
    if (result == -1)
        fatalError("(VID (1)) Video !create DialogBox (%d)", static_cast<int>(result));
    if (result == IDOK)
        showCardNotice();
}

INT_PTR CALLBACK videoCardDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        onInitDialog(dialog);
    else if (message == WM_COMMAND)
        onCommand(LOWORD(wParam));
    return 0;
}
