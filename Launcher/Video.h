// Choosing the game's renderer library: the "gl_*.dll" libraries in the install directory are
// loaded one at a time (in the elevated copy, the disc files the install copied to them: DiscGl.h),
// asked whether they can run here and how they describe themselves, and the chosen one is recorded
// in the game record for the game to read. The automatic pick after an installation and the Video
// Card Selection dialog both build on it.
#pragma once
#include "Action.h"
#include "GlApi.h"

#include <windows.h>

#include <cstdint>

// One usable renderer library, allocated through the memory tracker.
struct RendererEntry {
    char* description; // owned copy of the library's text
    int32_t number;    // card number from the library's file name
    int32_t majorVersion;
    int32_t minorVersion;
    int32_t priority;
    RendererEntry* next;
};

namespace Video {

// The search pattern below the install directory, and the room the library path has for a
// matched file name: a longer name is skipped.
constexpr const char* kLibraryPattern = "gl_*.dll";
constexpr int kFileNameRoom = 63;
constexpr int kCardTextSize = static_cast<int>(Action::kDescriptionSize); // the combo box text read on OK

// Probes one library. True when it is usable; then description receives an owned copy of its
// text and the three numbers are filled. A missing entry point is fatal.
bool vOE(const char* libraryPath, char** description, int32_t* majorVersion, int32_t* minorVersion,
         int32_t* priority);
// The card number in a library's file name: the first run of digits, which something must
// follow. Fatal when there is none or it does not fit a 32-bit number.
int extractFilename(const char* fileName);
// The services table handed to InitGl.
void fillGlServices(GlServices& services);

} // namespace Video

// Releases the list, then probes every library of the install directory and lists the usable
// ones, newest first. With a combo box the box is filled and the recorded card selected (the best
// one is applied and saved when the recorded card is not listed).
void enumerateRenderers(HWND comboBox);
RendererEntry* rendererList(); // head of the list: the library found last
RendererEntry* pickBest();
void applyRenderer(const RendererEntry* entry);
// True when a usable renderer was found and recorded.
bool autoSelectRenderer();
void showCardNotice();
void releaseRenderers();
void resetProbeState();

// Runs the Video Card Selection dialog.
void selectVideoCard();
INT_PTR CALLBACK videoCardDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
