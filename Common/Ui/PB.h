// The modeless progress dialog shown while files are copied. The copy may run on another thread
// than the dialog's: from there, the status, position and byte count are handed over and shown
// by the dialog's own thread a few times a second; on the dialog's thread they are shown at once.
#pragma once
#include "Engine/CopyQueue.h"

#include <windows.h>

#include <cstdint>

class ConfigParser;

namespace PB {

void run(HINSTANCE instance, HWND parent);
void end();
void setTitle(const char* text);
void setStatus(const char* text);
// The string numbers of the heading and the four paragraphs (kTextCount of them) shown with the
// first status; null restores the installer's.
constexpr int kTextCount = 5;
void setTexts(const int* strings);
void setRange(int low, int high); // 32-bit bounds
void setPos(int position);
// The bar counts bytes: a total of any size is scaled to fit the bar's 32-bit range.
void setByteRange(uint64_t total);
void addBytes(uint64_t bytes);
// Shows the Cancel button below the bar (string 163) and lets the dialog take input, so it can be
// moved. Cancel asks the player first (string 164, caption string 10); after Yes, cancelled() is
// true until the dialog opens again. Escape and the close request do nothing.
void offerCancel();
bool cancelled();
INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND window();

// One install list copied as an install copies it: the room check, then the copy with its
// progress in this dialog; counter runs on across the lists and is left alone when there is no
// room. folders: who may change the folders the copy makes.
bool copyList(ConfigParser& list, const char* sourceRoot, const char* targetFolder, int& counter,
              FileTransfer::Folders folders = FileTransfer::Folders::inherited);

// The status line and bar during the copy of one install list: the bar counts the bytes written,
// chunk by chunk, and Cancel stops the copy. On the dialog's own thread every status repaints
// at once, which costs more than copying a small file, so a run of quick copies is shown at most
// ten times a second; finish() shows the last file begun and every byte written, whichever
// thread copied them.
class ListProgress : public CopyQueue::Progress {
  public:
    // done: the files counted before this list.
    explicit ListProgress(int done);
    bool starting(const ConfigEntry* entry) override;
    bool written(uint32_t bytes) override;
    void finished(const ConfigEntry*) override { ++done_; }
    // Shows the message of the failed copy.
    void failed(const char* source) override;
    // The files counted, this list's included.
    int finish();

  private:
    int done_;
    DWORD lastShown_;
    const ConfigEntry* current_ = nullptr;
};

} // namespace PB
