/*
 * Chooses the renderer and records it in the game record. autoSelectRenderer enumerates the
 * renderers, records the best one through applyRenderer and shows the card notice. selectVideoCard
 * runs the selection dialog with a VideoCardChoice on its stack, owned by HwndStack's top window.
 * WM_INITDIALOG stores that choice with the window, pushes the window, and fills the combo box
 * through enumerateRenderers' callback before selecting the recorded card. OK looks for a listed
 * renderer whose description equals the box text exactly. It records that renderer directly with
 * administrator rights, or through an elevated copy's request otherwise.
 */
#include "Video.h"

#include "Action.h"
#include "CardNote.h"
#include "Core/Fatal.h"
#include "Core/StrTable.h"
#include "Elevate.h"
#include "Engine/RegGame.h"
#include "Ui/DlgTexts.h"
#include "Win/AppInst.h"
#include "Win/HwndStck.h"
#include "Win/MsgBox.h"
#include "resource.h"

#include <cstring>

namespace {

// Control ids paired with string ids, applied with the caption by showDialogTexts.
const ControlText kLabels[] = {
    {IDC_VIDEO_CARD_LABEL, Str::videoCardListLabel},
    {IDOK, Str::videoCardOkLabel},
    {IDCANCEL, Str::videoCardCancelLabel},
};

VideoCardChoice* choiceOf(HWND dialog)
{
    return reinterpret_cast<VideoCardChoice*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

const char* recordedCard()
{
    const char* description = RegGame::record().videoCardDescription;
    // A missing description becomes an empty string, so the combo box search and WM_SETTEXT always
    // get a valid string.
    return description ? description : "";
}

LRESULT findRecordedCard(HWND comboBox)
{
    // Start index -1 searches the whole list from its first entry; CB_FINDSTRINGEXACT ignores
    // case.
    return SendMessageA(comboBox, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(recordedCard()));
}

// Selects the recorded card; when it is not listed the best renderer is recorded first, and
// when nothing fits the recorded text stands in a disabled box.
void selectRecordedCard(HWND comboBox, const RendererList& renderers)
{
    // For example, if the record names a card that is no longer listed, the best renderer is
    // recorded and searched for again. If there is no best renderer, or the new text is still not
    // listed, the box shows the recorded text and is disabled.
    LRESULT index = findRecordedCard(comboBox);
    if (index == CB_ERR) {
        if (const RendererEntry* best = pickBest(renderers)) {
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
    // The void pointer is the combo box handle that fillCardBox passed as the callback's context.
    SendMessageA(static_cast<HWND>(comboBox), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.description));
}

// Lists the renderers in the box as they are found, then selects the recorded card.
void fillCardBox(HWND comboBox, RendererList& renderers)
{
    // Emptied first so the box holds only this enumeration's entries.
    SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
    enumerateRenderers(renderers, addCard, comboBox);
    selectRecordedCard(comboBox, renderers);
}

void onInitDialog(HWND dialog, VideoCardChoice& choice)
{
    // Stored before anything else, so WM_COMMAND finds the choice through choiceOf.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&choice));
    choice.window = dialog;
    centerWindow(dialog);
    // finish pops this window before ending the dialog.
    HwndStack::push(dialog);
    showDialogTexts(dialog, Str::videoCardCaption, kLabels);
    fillCardBox(GetDlgItem(dialog, IDC_VIDEO_CARD_LIST), choice.renderers);
}

// Without administrator rights the record is written by an elevated copy, given the card.
void recordChosenCard(const VideoCardChoice& choice, const RendererEntry* entry, const char* description)
{
    if (Elevation::tokenElevated()) {
        applyRenderer(entry);
        return;
    }
    // The request carries the card number, version and description, so the elevated copy can
    // record the card without enumerating again.
    Action::Request request;
    request.kind = Action::Kind::videoCard;
    request.cardNumber = entry->number;
    request.majorVersion = entry->majorVersion;
    request.minorVersion = entry->minorVersion;
    strcpy(request.description, description); // the box's text, which has the same size
    Action::askElevatedCopy(request, choice.window);
}

// OK records the listed renderer whose description is exactly the box's text; a text of the
// user's own records nothing.
void applyTypedCard(const VideoCardChoice& choice)
{
    char text[Video::kCardTextSize] = "";
    // The box text is read, not the selection, so typed text is compared too; longer text is cut
    // to the buffer.
    GetDlgItemTextA(choice.window, IDC_VIDEO_CARD_LIST, text, sizeof text);
    for (const RendererEntry* entry = choice.renderers.head(); entry; entry = entry->next) {
        // strcmp is case-sensitive, and the first renderer whose description matches wins.
        if (strcmp(entry->description, text) == 0) {
            recordChosenCard(choice, entry, text);
            return;
        }
    }
}

void finish(const VideoCardChoice& choice, int result)
{
    HwndStack::pop();
    EndDialog(choice.window, result);
}

void onCommand(VideoCardChoice& choice, int id)
{
    if (id == IDOK) {
        applyTypedCard(choice);
        finish(choice, IDOK);
    } else if (id == IDCANCEL) {
        finish(choice, IDCANCEL);
    }
}

} // namespace

bool autoSelectRenderer(const DiscGl::Notes* fromDisc)
{
    RendererList renderers;
    // No callback and no context: nothing is listed, only enumerated for pickBest.
    enumerateRenderers(renderers, nullptr, nullptr, fromDisc);
    const RendererEntry* best = pickBest(renderers);
    if (best) {
        applyRenderer(best);
        // The notice appears only when a renderer was recorded; false tells installRoad to warn
        // and offer the DirectX setup.
        showCardNotice();
    }
    return best != nullptr;
}

void selectVideoCard()
{
    VideoCardChoice choice;
    // Owned by the topmost launcher window, so it stays above whichever dialog opened it.
    INT_PTR result = DialogBoxParamA(appInstance(), MAKEINTRESOURCEA(IDD_VIDEO_CARD), HwndStack::top(),
                                     videoCardDialogProc, reinterpret_cast<LPARAM>(&choice));
    if (result == -1)
        fatalError("(VID (1)) Video !create DialogBox (%d)", static_cast<int>(result));
    // Only OK shows the notice; Cancel records nothing.
    if (result == IDOK)
        showCardNotice();
}

INT_PTR CALLBACK videoCardDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        onInitDialog(dialog, *reinterpret_cast<VideoCardChoice*>(lParam));
    } else if (message == WM_COMMAND) {
        if (VideoCardChoice* choice = choiceOf(dialog)) // none before WM_INITDIALOG
            onCommand(*choice, LOWORD(wParam));
    }
    // Returning 0 for every message leaves all of them to default dialog processing, including the
    // default focus after WM_INITDIALOG.
    return 0;
}
