// The usable renderer libraries of the install directory: every "gl_*.dll" there is probed (in
// the elevated copy, the disc file the install copied to it: DiscGl.h) and the usable ones are
// listed, newest first, with the best of them and the way one is recorded in the game record.
#pragma once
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

} // namespace Video

// Told of each renderer as it is listed, in the order the directory search finds them.
using RendererListed = void (*)(const RendererEntry& entry, void* context);

// Releases the list, then probes every library of the install directory and lists the usable
// ones, newest first.
void enumerateRenderers(RendererListed listed = nullptr, void* context = nullptr);
RendererEntry* rendererList(); // head of the list: the library found last
// The entry of highest priority; of equal ones, the library found last. Null for an empty list.
RendererEntry* pickBest();
// Records the entry's card in the game record.
void applyRenderer(const RendererEntry* entry);
void releaseRenderers();
void resetProbeState();
