// The modeless progress dialog shown while files are copied. The copy may run on another thread
// than the dialog's: from there, the status, position and byte count are handed over and shown
// by the dialog's own thread a few times a second; on the dialog's thread they are shown at once.
#pragma once
#include "Win/Handles.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace PB {

// The string numbers of the heading and the four paragraphs (kTextCount of them) shown with the
// first status.
constexpr int kTextCount = 5;

// One progress dialog and all it shows, kept with its window for as long as the window lives.
// Every call made while the dialog is closed, or after it was destroyed with its owner, does
// nothing; the object ends its dialog when it goes.
class ProgressDialog {
  public:
    ProgressDialog() = default;
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // Opens the dialog afresh (ending one still open) and returns at once.
    void run(HINSTANCE instance, HWND parent);
    void end();
    void setTitle(const char* text);
    void setStatus(const char* text);
    // The texts shown with the first status; null restores the installer's. They stay set when the
    // dialog opens again.
    void setTexts(const int* strings);
    void setRange(int low, int high); // 32-bit bounds
    void setPos(int position);
    // The bar counts bytes: a total of any size is scaled to fit the bar's 32-bit range.
    void setByteRange(uint64_t total);
    void addBytes(uint64_t bytes);
    // Shows the Cancel button below the bar (Str::progressCancelLabel) and lets the dialog take
    // input, so it can be moved. Cancel asks the player first (Str::cancelQuestion, caption
    // Str::gameName); after Yes, cancelled() is true until the dialog opens again. Escape and the
    // close request do nothing.
    void offerCancel();
    bool cancelled() const { return cancelled_; }
    HWND window() const { return dialog_; }

  private:
    static constexpr size_t kStatusSize = 1024;

    // What another thread handed over, shown by the dialog's thread on its next refresh.
    struct Pending {
        CriticalSection lock;
        char status[kStatusSize] = "";
        bool statusChanged = false;
        int position = 0;
        bool positionChanged = false;
    };

    static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void onInitDialog(HWND dialog);
    void onCommand(WPARAM wParam);
    void onCancel();
    void forget();
    void refresh();
    void showStatus(const char* text);
    void dropHandedOver(bool status, bool position);
    void handOverPosition(int position);
    bool onDialogThread() const;
    int barValue(uint64_t bytes) const;

    HWND dialog_ = nullptr;
    HWND bar_ = nullptr;
    HWND status_ = nullptr;
    int byteShift_ = 0;          // bar units are bytes shifted right by this
    bool fixedShown_ = false;    // the five fixed texts were set
    const int* texts_ = nullptr; // null: the installer's
    Pending pending_;
    std::atomic<uint64_t> bytes_{0};
    std::atomic<bool> cancelled_{false};
    bool asking_ = false; // the Cancel question is open
};

} // namespace PB
