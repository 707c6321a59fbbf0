// The usable renderer libraries of the install directory: every "gl_*.dll" there is probed (in
// the elevated copy, the disc file the install copied to it: DiscGl.h) and the usable ones are
// listed, newest first, with the best of them and the way one is recorded in the game record.
#pragma once
#include <cstdint>

namespace DiscGl {
class Notes;
}

// One usable renderer library, allocated through the memory tracker.
struct RendererEntry {
    char* description; // owned copy of the library's text
    int32_t number;    // card number from the library's file name
    int32_t majorVersion;
    int32_t minorVersion;
    int32_t priority;
    RendererEntry* next;
};

// The listed renderers, newest first; the entries and their descriptions are the list's own
// and go back to the memory tracker when it is cleared or ends.
class RendererList {
  public:
    RendererList() = default;
    ~RendererList();
    RendererList(const RendererList&) = delete;
    RendererList& operator=(const RendererList&) = delete;

    const RendererEntry* head() const { return head_; } // the library found last
    // Lists a renderer in front, taking over its tracked description.
    const RendererEntry& push(char* description, int32_t number, int32_t majorVersion, int32_t minorVersion,
                              int32_t priority);
    void clear();

  private:
    RendererEntry* head_ = nullptr;
};

namespace Video {

// The search pattern below the install directory, and the room the library path has for a
// matched file name: a longer name is skipped.
constexpr const char* kLibraryPattern = "gl_*.dll";
constexpr int kFileNameRoom = 63;

} // namespace Video

// Told of each renderer as it is listed, in the order the directory search finds them.
using RendererListed = void (*)(const RendererEntry& entry, void* context);

// Clears the list, then probes every library of the install directory and lists the usable ones,
// newest first. With fromDisc (the elevated copy), each library is probed from the disc file its
// install noted, and one it did not note is passed over.
void enumerateRenderers(RendererList& list, RendererListed listed = nullptr, void* context = nullptr,
                        const DiscGl::Notes* fromDisc = nullptr);
// The entry of highest priority; of equal ones, the library found last. Null for an empty list.
const RendererEntry* pickBest(const RendererList& list);
// Records the entry's card in the game record.
void applyRenderer(const RendererEntry* entry);
