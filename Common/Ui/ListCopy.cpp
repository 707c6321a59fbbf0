/*
 * Copies one install list through ConfigParser.copyEntries, which calls back into Progress. It
 * calls starting before each file, written for each chunk, finished after the file and failed on
 * an error. Progress limits status lines to one per 100 ms, adds each chunk to the dialog's byte
 * count, and stops the copy once the dialog reports Cancel.
 */
#include "Ui/ListCopy.h"

#include "Engine/CfgParsr.h"
#include "Ui/PB.h"
#include "Ui/XferMsg.h"

namespace {

constexpr DWORD kListStatusMs = 100; // a list's status line: readable, and cheap to repaint

} // namespace

namespace ListCopy {

bool copy(PB::ProgressDialog& dialog, ConfigParser& list, const char* sourceRoot, const char* targetFolder,
          int& counter, FileTransfer::Folders folders)
{
    if (!list.hasRoom(targetFolder))
        return false;
    Progress progress(dialog, counter);
    bool copied = list.copyEntries(sourceRoot, targetFolder, progress, folders);
    counter = progress.finish();
    return copied;
}

// lastShown_ starts one interval in the past, so the first file's status is shown at once.
Progress::Progress(PB::ProgressDialog& dialog, int done)
    : dialog_(dialog), done_(done), lastShown_(GetTickCount() - kListStatusMs)
{
}

bool Progress::starting(const ConfigEntry* entry)
{
    if (dialog_.cancelled())
        return false;
    current_ = entry;
    // The unsigned DWORD subtraction still gives the elapsed time when GetTickCount wraps past
    // zero.
    if (GetTickCount() - lastShown_ < kListStatusMs)
        return true;
    dialog_.setStatus(entry->dest);
    lastShown_ = GetTickCount();
    return true;
}

bool Progress::written(uint32_t bytes)
{
    dialog_.addBytes(bytes);
    return !dialog_.cancelled(); // the player stopped the install: the files in hand are left
}

void Progress::failed(const char* source)
{
    FileTransfer::reportFailedCopy(source);
}

int Progress::finish()
{
    if (current_)
        dialog_.setStatus(current_->dest);
    // Adding zero resends the bar position for every byte counted so far. On the dialog's thread
    // it shows at once.
    dialog_.addBytes(0);
    return done_;
}

} // namespace ListCopy
