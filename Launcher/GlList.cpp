#include "GlList.h"

#include "Core/MemTrack.h"
#include "DiscGl.h"
#include "Engine/RegGame.h"
#include "GlProbe.h"
#include "Win/Handles.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// Where the probe of one directory puts what it finds, and the disc files it probes instead
// (the elevated copy's; null elsewhere).
struct Listing {
    RendererList& list;
    RendererListed listed;
    void* context;
    const DiscGl::Notes* fromDisc;
};

// The file a library of the install directory is probed from: the library itself, or in the
// elevated copy the disc file the install copied to it (none for a file the install did not put
// there).
const char* probedFile(const char* installedPath, const char* fileName, const Listing& listing)
{
    return listing.fromDisc ? listing.fromDisc->discFile(fileName) : installedPath;
}

// Probes one matched file; path holds the install directory and has room for kFileNameRoom
// more characters after it.
void listLibrary(char* path, size_t directoryLength, const char* fileName, const Listing& listing)
{
    size_t nameLength = strlen(fileName);
    if (nameLength > static_cast<size_t>(Video::kFileNameRoom))
        return;
    memcpy(path + directoryLength, fileName, nameLength + 1);
    const char* library = probedFile(path, fileName, listing);
    char* description = nullptr;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    int32_t priority = 0;
    if (!library || !Video::vOE(library, &description, &majorVersion, &minorVersion, &priority))
        return;
    const RendererEntry& entry = listing.list.push(description, Video::extractFilename(fileName),
                                                   majorVersion, minorVersion, priority);
    if (listing.listed)
        listing.listed(entry, listing.context);
}

} // namespace

RendererList::~RendererList()
{
    clear();
}

const RendererEntry& RendererList::push(char* description, int32_t number, int32_t majorVersion,
                                        int32_t minorVersion, int32_t priority)
{
    auto* entry = static_cast<RendererEntry*>(MT_ALLOC(sizeof(RendererEntry)));
    *entry = RendererEntry{description, number, majorVersion, minorVersion, priority, head_};
    head_ = entry;
    return *entry;
}

void RendererList::clear()
{
    while (head_) {
        RendererEntry* next = head_->next;
        MT_FREE(head_->description);
        MT_FREE(head_);
        head_ = next;
    }
}

void enumerateRenderers(RendererList& list, RendererListed listed, void* context,
                        const DiscGl::Notes* fromDisc)
{
    list.clear();
    const char* directory = RegGame::installDirectory();
    size_t directoryLength = strlen(directory);
    size_t pathSize = directoryLength + Video::kFileNameRoom + 1;
    TrackedText path(MT_TEXT(pathSize));
    snprintf(path.get(), pathSize, "%s%s", directory, Video::kLibraryPattern);
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(path.get(), &found));
    if (!search.valid())
        return;
    const Listing listing{list, listed, context, fromDisc};
    do
        listLibrary(path.get(), directoryLength, found.cFileName, listing);
    while (FindNextFileA(search.get(), &found));
}

const RendererEntry* pickBest(const RendererList& list)
{
    const RendererEntry* best = list.head();
    for (const RendererEntry* entry = list.head(); entry; entry = entry->next) {
        if (entry->priority > best->priority)
            best = entry;
    }
    return best;
}

void applyRenderer(const RendererEntry* entry)
{
    RegGame::recordVideoCard(entry->number, entry->majorVersion, entry->minorVersion, entry->description);
}
