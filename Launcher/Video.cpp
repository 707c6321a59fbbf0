#include "Video.h"

#include "Action.h"
#include "AppInst.h"
#include "DiscGl.h"
#include "Elevate.h"
#include "FileIo.h"
#include "Handles.h"
#include "HwndStck.h"
#include "MemTrack.h"
#include "MsgBox.h"
#include "RegGame.h"
#include "StrTable.h"
#include "resource.h"

#include <cstdio>
#include <cstring>

namespace {

// Strings of the dialog and of the card notice.
enum : int {
    kDialogCaption = 93,
    kCardLabel = 94,
    kOkLabel = 95,
    kCancelLabel = 96,
    kNoticeCaption = 123,
    kNoticeFirst = 124,
    kNoticeSecond = 125,
    kNoticeThird = 126,
    kNoticeFourth = 127,
    kNoticeLastLine = 128,
};

// The card whose renderer comes with a notice for the player.
constexpr int kNoticeCard = 2;

constexpr DWORD kSearchLibraryFolder = 0x00000100; // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
constexpr DWORD kSearchSystem32 = 0x00000800;      // LOAD_LIBRARY_SEARCH_SYSTEM32

struct Label {
    int control;
    int string;
};
const Label kLabels[] = {
    {IDC_VIDEO_CARD_LABEL, kCardLabel},
    {IDOK, kOkLabel},
    {IDCANCEL, kCancelLabel},
};

// What one probe holds while a library is loaded; all null outside a probe.
struct ProbeState {
    HMODULE library = nullptr;
    CreateGlFunction createGl = nullptr;
    DestroyGlFunction destroyGl = nullptr;
    GlRenderer* renderer = nullptr;
};

ProbeState g_probe;
RendererEntry* g_list = nullptr; // newest first
HWND g_dialog = nullptr;

void ignoreService() {}

// "C:\..." or "\\server\...": a path that no current folder or search order completes.
bool isFullPath(const char* path)
{
    bool drive = ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && path[2] == '\\';
    return drive || (path[0] == '\\' && path[1] == '\\');
}

// A renderer library only by its full path; the libraries it needs come from its own folder and
// the system folder. Windows without the restricted search flags takes the older equivalent.
HMODULE loadRenderer(const char* path)
{
    if (!isFullPath(path))
        return nullptr;
    HMODULE library = LoadLibraryExA(path, nullptr, kSearchLibraryFolder | kSearchSystem32);
    if (!library && GetLastError() == ERROR_INVALID_PARAMETER)
        library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return library;
}

template <class Function> Function entryPoint(HMODULE library, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The library's answers once it said it is usable; the texts belong to it until DestroyGl.
void copyDescription(char** description, int32_t* majorVersion, int32_t* minorVersion, int32_t* priority)
{
    RendererInfo info = {};
    g_probe.renderer->describe(&info);
    *description = MT_STRDUP(info.description ? info.description : "");
    *majorVersion = info.majorVersion;
    *minorVersion = info.minorVersion;
    *priority = info.priority;
}

void pushEntry(char* description, int32_t number, int32_t majorVersion, int32_t minorVersion,
               int32_t priority)
{
    auto* entry = static_cast<RendererEntry*>(MT_ALLOC(sizeof(RendererEntry)));
    *entry = RendererEntry{description, number, majorVersion, minorVersion, priority, g_list};
    g_list = entry;
}

// The file a library of the install directory is probed from: the library itself, or in the
// elevated copy the disc file the install copied to it (none for a file the install did not put
// there).
const char* probedFile(const char* installedPath, const char* fileName)
{
    return DiscGl::active() ? DiscGl::discFile(fileName) : installedPath;
}

// Probes one matched file; path holds the install directory and has room for kFileNameRoom
// more characters after it.
void listLibrary(char* path, size_t directoryLength, const char* fileName, HWND comboBox)
{
    size_t nameLength = strlen(fileName);
    if (nameLength > static_cast<size_t>(Video::kFileNameRoom))
        return;
    memcpy(path + directoryLength, fileName, nameLength + 1);
    const char* library = probedFile(path, fileName);
    char* description = nullptr;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    int32_t priority = 0;
    if (!library || !Video::vOE(library, &description, &majorVersion, &minorVersion, &priority))
        return;
    pushEntry(description, Video::extractFilename(fileName), majorVersion, minorVersion, priority);
    if (comboBox)
        SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description));
}

void probeInstallDirectory(HWND comboBox)
{
    const char* directory = RegGame::installDirectory();
    size_t directoryLength = strlen(directory);
    size_t pathSize = directoryLength + Video::kFileNameRoom + 1;
    TrackedText path(MT_TEXT(pathSize));
    snprintf(path.get(), pathSize, "%s%s", directory, Video::kLibraryPattern);
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(path.get(), &found));
    if (!search.valid())
        return;
    do
        listLibrary(path.get(), directoryLength, found.cFileName, comboBox);
    while (FindNextFileA(search.get(), &found));
}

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

void onInitDialog(HWND dialog)
{
    g_dialog = dialog;
    centerWindow(dialog);
    HwndStack::push(dialog);
    SetWindowTextA(dialog, getText(kDialogCaption));
    for (const Label& label : kLabels)
        SetDlgItemTextA(dialog, label.control, getText(label.string));
    resetProbeState();
    enumerateRenderers(GetDlgItem(dialog, IDC_VIDEO_CARD_LIST));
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
    for (RendererEntry* entry = g_list; entry; entry = entry->next) {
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

namespace Video {

void fillGlServices(GlServices& services)
{
    memset(&services, 0, sizeof services);
    services.allocate = MemTrack::allocateFor;
    services.release = MemTrack::releaseFor;
    services.fatalError = fatalError;
    services.reserved3 = ignoreService;
    services.reserved4 = ignoreService;
}

bool vOE(const char* libraryPath, char** description, int32_t* majorVersion, int32_t* minorVersion,
         int32_t* priority)
{
    LibraryHandle library(loadRenderer(libraryPath));
    if (!library.get())
        return false;
    g_probe.library = library.get();
    g_probe.createGl = entryPoint<CreateGlFunction>(g_probe.library, "CreateGl");
    if (!g_probe.createGl)
        fatalError("(VID (3)) Video::vOE create failed '%s'", libraryPath);
    g_probe.destroyGl = entryPoint<DestroyGlFunction>(g_probe.library, "DestroyGl");
    if (!g_probe.destroyGl)
        fatalError("(VID (4)) Video::vOE destroy failed '%s'", libraryPath);
    auto initGl = entryPoint<InitGlFunction>(g_probe.library, "InitGl");
    if (!initGl)
        fatalError("(VID (5)) Video::vOE init failed '%s'", libraryPath);

    GlServices services;
    fillGlServices(services);
    initGl(&services);
    g_probe.renderer = g_probe.createGl();
    bool usable = g_probe.renderer && g_probe.renderer->detect(0) == 1;
    if (usable)
        copyDescription(description, majorVersion, minorVersion, priority);
    g_probe.destroyGl(g_probe.renderer);
    g_probe = ProbeState(); // the library is unloaded as this returns
    return usable;
}

int extractFilename(const char* fileName)
{
    const char* digits = fileName;
    while (*digits && (*digits < '0' || *digits > '9'))
        ++digits;
    const char* end = digits;
    long long number = 0;
    for (; *end >= '0' && *end <= '9'; ++end) {
        if (number <= INT32_MAX)
            number = number * 10 + (*end - '0');
    }
    if (end == digits || *end == '\0' || number > INT32_MAX)
        fatalError("(VID (6)) Video::extractFilename bad filename: '%s'", fileName);
    return static_cast<int>(number);
}

} // namespace Video

void enumerateRenderers(HWND comboBox)
{
    if (comboBox)
        SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
    releaseRenderers();
    probeInstallDirectory(comboBox);
    if (comboBox)
        selectRecordedCard(comboBox);
}

RendererEntry* rendererList()
{
    return g_list;
}

RendererEntry* pickBest()
{
    RendererEntry* best = g_list;
    for (RendererEntry* entry = g_list; entry; entry = entry->next) {
        if (entry->priority > best->priority)
            best = entry;
    }
    return best;
}

void applyRenderer(const RendererEntry* entry)
{
    RegGame::recordVideoCard(entry->number, entry->majorVersion, entry->minorVersion, entry->description);
}

bool autoSelectRenderer()
{
    resetProbeState();
    enumerateRenderers(nullptr);
    RendererEntry* best = pickBest();
    if (best) {
        applyRenderer(best);
        showCardNotice();
    }
    releaseRenderers();
    resetProbeState();
    return best != nullptr;
}

void showCardNotice()
{
    if (RegGame::record().videoCardNumber != kNoticeCard)
        return;
    char text[kMessageTextSize];
    snprintf(text, sizeof text, "\t%s  %s  %s  %s\r\n\t%s", getText(kNoticeFirst), getText(kNoticeSecond),
             getText(kNoticeThird), getText(kNoticeFourth), getText(kNoticeLastLine));
    messageBox(text, getText(kNoticeCaption), MB_OK | MB_ICONEXCLAMATION);
}

void releaseRenderers()
{
    while (g_list) {
        RendererEntry* next = g_list->next;
        MT_FREE(g_list->description);
        MT_FREE(g_list);
        g_list = next;
    }
}

void resetProbeState()
{
    g_probe = ProbeState();
    releaseRenderers();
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
