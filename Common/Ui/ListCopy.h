// One install list copied as an install copies it, with its progress in the progress dialog.
#pragma once
#include "Engine/CopyQueue.h"

#include <windows.h>

#include <cstdint>

class ConfigParser;

namespace PB {
class ProgressDialog;
}

namespace ListCopy {

// The room check, then the copy with its progress in dialog; counter runs on across the lists
// and is left alone when there is no room. folders: who may change the folders the copy makes.
bool copy(PB::ProgressDialog& dialog, ConfigParser& list, const char* sourceRoot, const char* targetFolder,
          int& counter, FileTransfer::Folders folders = FileTransfer::Folders::inherited);

// The status line and bar during the copy of one install list: the bar counts the bytes written,
// chunk by chunk, and Cancel stops the copy. On the dialog's own thread every status repaints
// at once, which costs more than copying a small file, so a run of quick copies is shown at most
// ten times a second; finish() shows the last file begun and every byte written, whichever
// thread copied them.
class Progress : public CopyQueue::Progress {
  public:
    // done: the files counted before this list.
    Progress(PB::ProgressDialog& dialog, int done);
    bool starting(const ConfigEntry* entry) override;
    bool written(uint32_t bytes) override;
    void finished(const ConfigEntry*) override { ++done_; }
    // Shows the message of the failed copy.
    void failed(const char* source) override;
    // The files counted, this list's included.
    int finish();

  private:
    PB::ProgressDialog& dialog_;
    int done_;
    DWORD lastShown_;
    const ConfigEntry* current_ = nullptr;
};

} // namespace ListCopy
