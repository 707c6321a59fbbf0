// The install options dialog: size, directory, desktop icon; and byte counts for people.
#pragma once
#include <windows.h>

#include <cstdint>

constexpr int kFormatBytesBufferSize = 128;
constexpr int kInstallSizeCount = 3;        // minimum, medium, full
constexpr int kChosenDirectorySize = 51200; // room of chosenDirectory

// What the install options dialog shows and what the player chooses in it. The dialog is given
// one at creation (the parameter of DialogBoxParam) and keeps it as its own data.
struct InstallChoice {
    char* chosenDirectory = nullptr; // kChosenDirectorySize bytes, ending in a backslash
    uint64_t installSizes[kInstallSizeCount] = {};
    int sizeIndex = 0;
    bool desktopIcon = false;
    HWND optionsWindow = nullptr; // the dialog while it is open
    // Writes the directory the dialog proposes into a buffer of capacity bytes.
    void (*proposeDirectory)(char* buffer, size_t capacity) = nullptr;
    // Measures installSizes again after the player chose another language, whose lists add their
    // own files; false, and the sizes as they were, when the lists cannot be read. None: the
    // sizes stay.
    bool (*measureSizes)(InstallChoice& choice) = nullptr;
    uint16_t openedIn = 0;        // the texts' language when the dialog opened, again after Cancel
    bool directoryPicked = false; // the player chose a directory; another language keeps it
};

// Writes value in decimal with "," between groups of three digits ("1,234,567").
void formatBytes(uint64_t value, char* buffer);

// The choice an open install options dialog was created with.
InstallChoice& installChoiceOf(HWND dialog);

// Dialog procedure of the install options dialog, created with an InstallChoice as its parameter;
// it ends with 1 for Install, 0 for Cancel.
INT_PTR CALLBACK installOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
