// Removes what an install log names, newest item first, and keeps a list of what it left: the
// uninstaller and an install that failed both remove through it. A file is removed after its
// read-only attribute is cleared; a folder only when it is empty; nothing the log does not name
// is touched, and nothing outside the game's own places (Confine.h) even when the log names it:
// the game record and the uninstall entry only when they name the game folder themselves.
// Afterwards the log names only what was left, and is deleted when nothing was. The game folder is
// held open without delete sharing from open to the end of run, so it cannot be renamed or swapped
// for a link meanwhile; the hold is let go only while the game folder itself (or a folder above it)
// is removed.
#pragma once
#include "Engine/Confine.h"
#include "Engine/InstLog.h"
#include "Win/Handles.h"

class Removal {
  public:
    enum class Reason { inUse, notEmpty, failed, outside };
    struct Left {
        InstallLog::Item item;
        Reason reason;
        const char* path; // valid while the removal lives
    };
    // Told before each item: how many are done, how many there are, the item's path.
    using Step = void (*)(void* context, int done, int total, const char* path);

    Removal() = default;
    ~Removal();
    Removal(const Removal&) = delete;
    Removal& operator=(const Removal&) = delete;

    // Reads the log in folder (ending in a backslash), the game folder, and notes the game's
    // places: with the folders above them that the uninstall entry of this folder lists as made
    // by its installs, and those in foldersMade (a TextList, null for none) that the install of
    // this process made. Only a log that was read can be removed.
    InstallLog::Status open(const char* folder, const char* foldersMade = nullptr);
    int count() const { return contents_.count(); }
    // Removes every item of the opened log.
    void run(Step step = nullptr, void* context = nullptr);
    int leftCount() const { return leftCount_; }
    const Left& left(int index) const { return left_[index]; }

  private:
    void removeItem(const InstallLog::Entry& entry);
    void removeKey(const InstallLog::Entry& entry, bool (*deleteOf)(const char* folder));
    void removeFromDisk(const InstallLog::Entry& entry);
    void removeOpened(const InstallLog::Entry& entry, bool folder, const char* expected);
    void notOpened(const InstallLog::Entry& entry, DWORD error);
    void keep(const InstallLog::Entry& entry, Reason reason);
    void deleteLogBefore(const char* folder);
    void rewriteLog();
    void holdGameFolder();

    InstallLog::Contents contents_;
    Confine confine_;
    char* foldersMade_ = nullptr;
    char* folder_ = nullptr;
    KernelHandle gameFolder_; // held while the removal lasts
    char* logPath_ = nullptr;
    bool logDeleted_ = false;
    Left* left_ = nullptr;
    int leftCount_ = 0;
};

// The removal of an install that failed: everything its log names, with the folders above the
// game's places that this install made (foldersMade, as InstallLog::foldersMade gives them, null
// for none). True when nothing was left.
bool removeInstalledItems(const char* folder, const char* foldersMade = nullptr);
