#include "Uninst.h"

#include "Core/FileIo.h"
#include "Core/MemTrack.h"
#include "Engine/AppStart.h"
#include "Engine/InstLog.h"
#include "Engine/RegGame.h"
#include "Engine/Removal.h"
#include "Engine/Translate.h"
#include "Quiet.h"
#include "SelfCopy.h"
#include "Ui/InsertCd.h"
#include "Ui/PB.h"
#include "Win/AppInst.h"
#include "Win/Handles.h"
#include "Win/HwndStck.h"
#include "Win/MsgBox.h"
#include "Win/SuiteMtx.h"
#include "Win/UiThread.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kUninstallMutexIndex = 4;
constexpr int kProgressTexts[PB::kTextCount] = {Str::uninstallProgressHeading, Str::uninstallFirstParagraph,
                                                Str::uninstallSecondParagraph, Str::uninstallThirdParagraph,
                                                Str::uninstallFourthParagraph};
constexpr size_t kLeftListSize = 3000; // the report box holds at most kMessageTextSize
constexpr DWORD kStatusMs = 100;       // the progress dialog's status: readable, and cheap

// The progress dialog with the uninstaller's texts; it stays up under the final report.
class RemovalScreen {
  public:
    explicit RemovalScreen(int count)
    {
        progress_.setTexts(kProgressTexts);
        progress_.run(appInstance(), HwndStack::top());
        progress_.setTitle(getText(Str::uninstallProgressTitle));
        progress_.setRange(0, count);
        progress_.setStatus(""); // the texts at once, before the first item
    }
    PB::ProgressDialog& progress() { return progress_; }

    // The end of the removal, shown at once on the dialog's thread before the report opens.
    void showEnd(int count)
    {
        progress_.setStatus("");
        progress_.setPos(count);
    }

  private:
    PB::ProgressDialog progress_;
};

// The removal on a thread of its own while this thread keeps the progress dialog answering. The
// item being removed is handed to the dialog at most ten times a second, which shows it on its
// next refresh; items in the game folder are named below it, as the install names its files.
class RemovalWork {
  public:
    RemovalWork(Removal& removal, const char* folder, PB::ProgressDialog& progress)
        : removal_(removal), folder_(folder), progress_(progress), lastShown_(GetTickCount() - kStatusMs)
    {
    }
    static void run(void* context)
    {
        auto& work = *static_cast<RemovalWork*>(context);
        work.removal_.run(step, &work);
    }

  private:
    static void step(void* context, int done, int, const char* path)
    {
        auto& work = *static_cast<RemovalWork*>(context);
        if (GetTickCount() - work.lastShown_ < kStatusMs)
            return;
        size_t length = strlen(work.folder_);
        work.progress_.setStatus(_strnicmp(path, work.folder_, length) == 0 ? path + length : path);
        work.progress_.setPos(done);
        work.lastShown_ = GetTickCount();
    }

    Removal& removal_;
    const char* folder_;
    PB::ProgressDialog& progress_;
    DWORD lastShown_;
};

// The game folder's own string table, read before its file goes, in the language the game was
// installed in; else the usual search, which asks for the disc unless the run is unattended.
bool loadStringsFrom(const char* folder, Uninstall::Mode mode)
{
    char path[MAX_PATH + sizeof kStringsFileName];
    int length = snprintf(path, sizeof path, "%s%s", folder, kStringsFileName);
    if (length > 0 && static_cast<size_t>(length) < sizeof path &&
        GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        readStringsFile(path, languageWish(0, folder));
        return true;
    }
    return loadStrings(mode == Uninstall::Mode::asking ? InsertCd::askForDisc : nullptr);
}

// No folder being removed may be this process's current directory.
void leaveFolder()
{
    char temp[MAX_PATH];
    DWORD length = GetTempPathA(sizeof temp, temp);
    if (length > 0 && length < sizeof temp)
        SetCurrentDirectoryA(temp);
}

int reportBadLog(InstallLog::Status status, const char* folder)
{
    int first =
        status == InstallLog::Status::missing ? Str::uninstallLogMissingText : Str::uninstallLogDamagedText;
    messageTextArgs(getText(Str::uninstallCaption), MB_OK | MB_ICONSTOP, "%s\r\n\r\n%s\r\n\r\n%s",
                    getText(first), folder, getText(Str::uninstallNothingRemoved));
    return Uninstall::kFailed;
}

bool confirmed(const char* folder)
{
    return messageTextArgs(getText(Str::uninstallCaption), MB_YESNO | MB_ICONQUESTION,
                           "%s\r\n\r\n%s\r\n\r\n%s", getText(Str::uninstallConfirmFirstLine), folder,
                           getText(Str::uninstallConfirmLastLine)) == IDYES;
}

// One line per item left, "path (reason)"; a closing line when not all of them fit. Texts of any
// length are cut at the end of the list, never written past it.
void writeLeftList(const Removal& removal, char* list, size_t capacity)
{
    const char* more = getText(Str::itemsLeftMore);
    size_t reserved = strlen(more) + 1;
    size_t room = capacity > reserved ? capacity - reserved : 0; // for the lines, "more" after them
    size_t used = 0;
    list[0] = '\0';
    for (int index = 0; index < removal.leftCount(); ++index) {
        const Removal::Left& left = removal.left(index);
        int length =
            snprintf(list + used, room - used, "%s (%s)\r\n", left.path, Uninstall::reasonText(left.reason));
        if (length < 0 || static_cast<size_t>(length) >= room - used) {
            snprintf(list + used, capacity - used, "%s", more);
            return;
        }
        used += static_cast<size_t>(length);
    }
}

int report(const Removal& removal)
{
    if (removal.leftCount() == 0) {
        messageTextArgs(getText(Str::uninstallCaption), MB_OK | MB_ICONINFORMATION, "%s",
                        getText(Str::uninstallDoneText));
        return Uninstall::kRemoved;
    }
    TrackedText list(MT_TEXT(kLeftListSize));
    writeLeftList(removal, list.get(), kLeftListSize);
    messageTextArgs(getText(Str::uninstallCaption), MB_OK | MB_ICONEXCLAMATION, "%s\r\n\r\n%s",
                    getText(Str::uninstallItemsLeftText), list.get());
    return Uninstall::kItemsLeft;
}

// The folder the program file lies in, with its trailing backslash.
bool ownFolder(char* folder, size_t capacity)
{
    if (!ownPath(folder, static_cast<DWORD>(capacity)))
        return false;
    char* slash = strrchr(folder, '\\');
    if (!slash)
        return false;
    slash[1] = '\0';
    return true;
}

int removeLoadedGame(const char* folder, Uninstall::Mode mode)
{
    leaveFolder();
    RegGame::resetToDefaults();
    return Uninstall::removeGame(folder, mode);
}

// The removal by this process, once it has its strings.
int removeHere(const char* folder, Uninstall::Mode mode)
{
    if (loadStringsFrom(folder, mode))
        return removeLoadedGame(folder, mode);
    return mode == Uninstall::Mode::quiet ? Quiet::stringsNotFound() : Uninstall::kCancelled;
}

// After Yes: the removal beside the progress dialog, then the report.
int removeAsked(Removal& removal, const char* folder)
{
    RemovalScreen screen(removal.count());
    RemovalWork work(removal, folder, screen.progress());
    UiThread::runBeside(RemovalWork::run, &work);
    screen.showEnd(removal.count());
    return report(removal);
}

} // namespace

namespace Uninstall {

bool folderFromCommandLine(const char* commandLine, char* folder, size_t capacity)
{
    const char* start = commandLine ? commandLine : "";
    start += strspn(start, " \t");
    const char* end;
    if (*start == '"') {
        ++start;
        end = strchr(start, '"');
        end = end ? end : start + strlen(start);
    } else {
        end = start + strlen(start);
        while (end > start && (end[-1] == ' ' || end[-1] == '\t'))
            --end;
    }
    char named[MAX_PATH];
    size_t length = static_cast<size_t>(end - start);
    if (length == 0) // the system's list starts it with the caller's current folder
        return ownFolder(folder, capacity);
    if (length >= sizeof named)
        return false;
    memcpy(named, start, length);
    named[length] = '\0';
    DWORD full = GetFullPathNameA(named, static_cast<DWORD>(capacity), folder, nullptr);
    if (full == 0 || full >= capacity)
        return false;
    if (folder[full - 1] != '\\') {
        if (full + 1 >= capacity)
            return false;
        strcpy(folder + full, "\\");
    }
    return true;
}

bool takeQuietSwitch(const char* commandLine, const char** rest)
{
    const char* start = commandLine ? commandLine : "";
    *rest = start;
    start += strspn(start, " \t");
    size_t length = sizeof kQuietSwitch - 1;
    if (_strnicmp(start, kQuietSwitch, length) != 0 || !strchr(" \t\"", start[length]))
        return false; // strchr also finds the terminating zero: the switch alone
    *rest = start + length + strspn(start + length, " \t");
    return true;
}

int removeGame(const char* folder, Mode mode)
{
    bool quiet = mode == Mode::quiet;
    HeldMutex guard(
        lockProgramMutex(kUninstallMutexIndex, nullptr, 0, !quiet)); // held while the removal runs
    if (!guard.get())
        return quiet ? Quiet::guardRefused() : kCancelled;
    Removal removal;
    InstallLog::Status status = removal.open(folder);
    if (status != InstallLog::Status::read)
        return quiet ? Quiet::badLog(status, folder) : reportBadLog(status, folder);
    if (quiet) {
        removal.run();
        return Quiet::outcome(removal, folder);
    }
    return confirmed(folder) ? removeAsked(removal, folder) : kCancelled;
}

int programMain(HINSTANCE instance, const char* commandLine)
{
    const char* named = commandLine;
    Mode mode = takeQuietSwitch(commandLine, &named) ? Mode::quiet : Mode::asking;
    showFatalBox(mode == Mode::asking);
    AppStart start(instance); // gives back the strings, the record and the stack, then reports leaks
    InitCommonControls();
    char folder[MAX_PATH];
    if (!folderFromCommandLine(named, folder, sizeof folder))
        fatalError("(UNIN (1)) Uninstall::programMain !folder too long '%.200s'", named);
    int result = kRemoved; // handed over: the copy in the temp folder reports
    if (!SelfCopy::runsFrom(folder) || !SelfCopy::handOver(folder, mode == Mode::quiet ? kQuietSwitch : ""))
        result = removeHere(folder, mode);
    SelfCopy::deleteLaterWhenInTemp();
    return result;
}

} // namespace Uninstall
