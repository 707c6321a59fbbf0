#include "Engine/CopyQueue.h"

#include "Core/CfgGram.h"
#include "Core/FileIo.h"
#include "Core/MemTrack.h"
#include "Engine/FileXFer.h"
#include "Win/Handles.h"
#include "Win/Unlink.h"

#include <windows.h>

#include <climits>
#include <cstring>

namespace {

constexpr int kCopies = 2;

CopyQueue::WaitHook g_waitHook = nullptr;

// A folder path followed by room for one list path; with() completes it.
class PathBuffer {
  public:
    explicit PathBuffer(const char* folder)
        : folderLength_(strlen(folder)), block_(MT_TEXT(folderLength_ + CfgGrammar::kMaxPathLength + 1))
    {
        memcpy(block_.get(), folder, folderLength_);
    }

    const char* with(const char* tail)
    {
        size_t length = strlen(tail);
        if (length > static_cast<size_t>(CfgGrammar::kMaxPathLength))
            fatalError("(CFGP (5)) ConfigParser::copyAll !path too long '%s'", tail);
        memcpy(block_.get() + folderLength_, tail, length + 1);
        return block_.get();
    }
    const char* get() const { return block_.get(); }

  private:
    size_t folderLength_;
    TrackedText block_;
};

// True when the folder (ending in a backslash) lists nothing but "." and "..".
bool holdsNothing(const char* folder)
{
    TrackedText pattern(MT_TEXT(strlen(folder) + 2));
    strcpy(pattern.get(), folder);
    strcat(pattern.get(), "*");
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(pattern.get(), &found));
    if (!search.valid())
        return false;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0)
            return false;
    } while (FindNextFileA(search.get(), &found));
    return true;
}

// The destination folders of one run, each made (and named in the install log) once when
// missing. A folder that held no file when the run first met it can hold no file in a copy's
// way, other than one the run made itself, which the log names already.
class FolderBook {
  public:
    explicit FolderBook(FileTransfer::Folders folders) : made_(folders) {}
    ~FolderBook()
    {
        while (Folder* folder = folders_) {
            folders_ = folder->next;
            MT_FREE(folder);
        }
    }
    FolderBook(const FolderBook&) = delete;
    FolderBook& operator=(const FolderBook&) = delete;

    // Makes the folder of destination when missing; true when it held no file at first.
    bool prepare(const char* destination)
    {
        const char* slash = strrchr(destination, '\\');
        if (!slash)
            return false;
        size_t length = static_cast<size_t>(slash - destination) + 1;
        Folder* folder = find(destination, length);
        if (!folder)
            folder = add(destination, length);
        return folder->heldNothing;
    }

  private:
    struct Folder {
        Folder* next;
        bool heldNothing;
        size_t length;
        char path[1];
    };

    Folder* find(const char* path, size_t length) const
    {
        for (Folder* folder = folders_; folder; folder = folder->next)
            if (folder->length == length && _strnicmp(folder->path, path, length) == 0)
                return folder;
        return nullptr;
    }

    Folder* add(const char* path, size_t length)
    {
        auto* folder = static_cast<Folder*>(MT_ALLOC(sizeof(Folder) + length));
        memcpy(folder->path, path, length);
        folder->path[length] = '\0';
        folder->length = length;
        folder->path[length - 1] = '\0';
        bool existed = FileTransfer::isFolder(folder->path);
        folder->path[length - 1] = '\\';
        if (!existed)
            FileTransfer::createDirectories(folder->path, made_);
        folder->heldNothing = !existed || holdsNothing(folder->path);
        folder->next = folders_;
        folders_ = folder; // the newest first: a list's entries come folder by folder
        return folder;
    }

    FileTransfer::Folders made_;
    Folder* folders_ = nullptr;
};

// The final path of the target folder with a trailing backslash, once it has been made: where the
// system tells final paths, every destination's handle must name this folder and the entry's
// place below it. Empty when the folder is a link or cannot be opened: then no copy may write.
class ExpectedRoot {
  public:
    explicit ExpectedRoot(const char* targetFolder) : text_(MT_TEXT(kCapacity))
    {
        size_t length = 0;
        if (Unlink::folderFinalPath(targetFolder, text_.get(), kCapacity - 1)) {
            length = strlen(text_.get());
            if (length && text_.get()[length - 1] != '\\')
                text_.get()[length++] = '\\';
        }
        text_.get()[length] = '\0';
    }
    // Null where final paths cannot be told: then the destinations are not checked.
    const char* get() const { return Unlink::finalPathKnown() ? text_.get() : nullptr; }

  private:
    static constexpr size_t kCapacity = 2048;
    TrackedText text_;
};

// What the two copies share. Entries are numbered as they are handed out; the copy of the lowest
// number not yet read holds the reading turn, and the other waits for it before its first read.
// A failed copy ends the run as copying one entry after another would have: the copies of
// earlier entries go on, later ones stop, and the failure of the earliest entry is reported.
struct Run {
    Run(const ConfigEntry* head, const char* sourceRoot, const char* targetFolder,
        CopyQueue::Progress& progress, FileTransfer::Folders made)
        : next(head), folders(made), expectedRoot(targetFolder), sourceRoot(sourceRoot),
          targetFolder(targetFolder), progress(progress)
    {
    }

    // Wakes every copy that waits; called under the lock after any change a waiter may wait
    // for. Each copy sleeps on an event of its own, so a wake-up meant for one copy can never be
    // taken by the other, however the two are scheduled between their check and their sleep.
    void wake()
    {
        for (int seat = 0; seat < kCopies; ++seat) {
            if (!waiting[seat])
                continue;
            waiting[seat] = false;
            SetEvent(wakeUp[seat].get());
        }
    }

    // Marks the seat as about to sleep; called under the lock, right after its check failed.
    void willSleep(int seat) { waiting[seat] = true; }

    // Sleeps until wake() has seen the seat; called outside the lock after willSleep(). A wake-up
    // that comes before the sleep leaves the event set, and the sleep returns at once.
    void sleep(int seat)
    {
        if (g_waitHook)
            g_waitHook();
        WaitForSingleObject(wakeUp[seat].get(), INFINITE);
    }

    bool canWake() const { return wakeUp[0].valid() && wakeUp[1].valid(); }

    void stop()
    {
        stopped = true;
        wake();
    }

    void fail(int number, const ConfigEntry* entry)
    {
        if (number > failedNumber)
            return;
        failedNumber = number;
        failed = entry;
        wake();
    }

    // True when the copy of the entry numbered number is to stop.
    bool halted(int number) const { return stopped || number > failedNumber; }

    // True when a copy in hand makes that very file (a list may name one destination twice).
    bool inHand(const char* destination) const
    {
        for (const char* path : making)
            if (path && _stricmp(path, destination) == 0)
                return true;
        return false;
    }

    CriticalSection lock;
    KernelHandle wakeUp[kCopies] = {KernelHandle(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
                                    KernelHandle(CreateEventA(nullptr, FALSE, FALSE, nullptr))};
    bool waiting[kCopies] = {};
    const ConfigEntry* next;
    int handedOut = 0;
    int turn = 0;
    bool stopped = false;
    int failedNumber = INT_MAX;
    const ConfigEntry* failed = nullptr;
    const char* making[kCopies] = {}; // each copy's destination while it copies
    FolderBook folders;
    ExpectedRoot expectedRoot;
    const char* sourceRoot;
    const char* targetFolder;
    CopyQueue::Progress& progress;
};

// One of the two copies: takes the next entry, copies it, and so on until none is left or the
// run has stopped.
class Copier : public FileTransfer::CopyMonitor {
  public:
    Copier(Run& run, int seat)
        : run_(run), seat_(seat), source_(run.sourceRoot), destination_(run.targetFolder),
          expected_(run.expectedRoot.get() ? run.expectedRoot.get() : "")
    {
    }
    Copier(const Copier&) = delete;
    Copier& operator=(const Copier&) = delete;

    void copyAll()
    {
        bool mayBeInTheWay = false;
        while (const ConfigEntry* entry = take(mayBeInTheWay)) {
            const char* expected = run_.expectedRoot.get() ? expected_.with(entry->dest) : nullptr;
            FileTransfer::Copy copied = FileTransfer::copyQuietly(
                source_.with(entry->src), destination_.get(), expected, mayBeInTheWay, this);
            settle(entry, copied);
        }
    }

    bool written(uint32_t bytes) override
    {
        SectionLock lock(run_.lock);
        if (!run_.halted(number_) && !run_.progress.written(bytes))
            run_.stop();
        return !run_.halted(number_);
    }

    bool readingStarts() override
    {
        for (;;) {
            {
                SectionLock lock(run_.lock);
                if (run_.halted(number_) || run_.turn == number_)
                    return !run_.halted(number_);
                run_.willSleep(seat_);
            }
            run_.sleep(seat_);
        }
    }

    void readingEnds() override
    {
        SectionLock lock(run_.lock);
        passTurn();
    }

  private:
    // The next entry, once the other copy no longer makes the same file; null at the end.
    const ConfigEntry* take(bool& mayBeInTheWay)
    {
        for (;;) {
            {
                SectionLock lock(run_.lock);
                const ConfigEntry* entry = run_.next;
                if (run_.halted(run_.handedOut) || !entry)
                    return nullptr;
                destination_.with(entry->dest);
                if (!run_.inHand(destination_.get()))
                    return handOut(entry, mayBeInTheWay);
                run_.willSleep(seat_); // the later copy of a file replaces the earlier one
            }
            run_.sleep(seat_);
        }
    }

    // Called under the lock, with the entry's destination in place.
    const ConfigEntry* handOut(const ConfigEntry* entry, bool& mayBeInTheWay)
    {
        run_.next = entry->next;
        number_ = run_.handedOut++;
        if (!run_.progress.starting(entry)) {
            run_.stop();
            return nullptr;
        }
        mayBeInTheWay = !run_.folders.prepare(destination_.get());
        run_.making[seat_] = destination_.get();
        return entry;
    }

    void settle(const ConfigEntry* entry, FileTransfer::Copy copied)
    {
        SectionLock lock(run_.lock);
        run_.making[seat_] = nullptr;
        run_.wake();
        passTurn(); // a copy that failed before reading gives its turn back here
        if (copied == FileTransfer::Copy::stopped)
            return;
        run_.progress.finished(entry); // a failed copy counts as handled, as before
        if (copied == FileTransfer::Copy::failed)
            run_.fail(number_, entry);
    }

    void passTurn()
    {
        if (run_.turn != number_)
            return;
        ++run_.turn;
        run_.wake();
    }

    Run& run_;
    int seat_;
    int number_ = -1;
    PathBuffer source_;
    PathBuffer destination_;
    PathBuffer expected_;
};

DWORD WINAPI copyOnThread(void* copier)
{
    static_cast<Copier*>(copier)->copyAll();
    return 0;
}

} // namespace

namespace CopyQueue {

void setWaitHook(WaitHook hook)
{
    g_waitHook = hook;
}

bool copyAll(const ConfigEntry* head, const char* sourceRoot, const char* targetFolder, Progress& progress,
             FileTransfer::Folders folders)
{
    if (head)
        FileTransfer::createDirectories(targetFolder, folders); // its final path is learnt first
    Run run(head, sourceRoot, targetFolder, progress, folders);
    Copier first(run, 0);
    Copier second(run, 1);
    // With one entry, or no thread or events to be had, the calling thread copies alone.
    bool together = head && head->next && run.canWake();
    KernelHandle helper(together ? CreateThread(nullptr, 0, copyOnThread, &second, 0, nullptr) : nullptr);
    first.copyAll();
    if (helper.valid())
        WaitForSingleObject(helper.get(), INFINITE);
    if (run.failed)
        progress.failed(PathBuffer(sourceRoot).with(run.failed->src));
    return !run.stopped && !run.failed;
}

} // namespace CopyQueue
