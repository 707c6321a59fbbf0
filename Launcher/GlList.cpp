#include "GlList.h"

#include "DiscGl.h"
#include "GlProbe.h"
#include "Handles.h"
#include "MemTrack.h"
#include "RegGame.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

RendererEntry* g_list = nullptr; // newest first

void pushEntry(char* description, int32_t number, int32_t majorVersion, int32_t minorVersion,
               int32_t priority)
{
    auto* entry = static_cast<RendererEntry*>(MT_ALLOC(sizeof(RendererEntry)));
    *entry = RendererEntry{description, number, majorVersion, minorVersion, priority, g_list};
    g_list = entry;
}

// The file a library of the install directory is probed from: the library itself, or in the
// elevated copy the disc file the install copied to it (none for a file the install did not put
// there).
const char* probedFile(const char* installedPath, const char* fileName)
{
    return DiscGl::active() ? DiscGl::discFile(fileName) : installedPath;
}

// Probes one matched file; path holds the install directory and has room for kFileNameRoom
// more characters after it.
void listLibrary(char* path, size_t directoryLength, const char* fileName, RendererListed listed,
                 void* context)
{
    size_t nameLength = strlen(fileName);
    if (nameLength > static_cast<size_t>(Video::kFileNameRoom))
        return;
    memcpy(path + directoryLength, fileName, nameLength + 1);
    const char* library = probedFile(path, fileName);
    char* description = nullptr;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    int32_t priority = 0;
    if (!library || !Video::vOE(library, &description, &majorVersion, &minorVersion, &priority))
        return;
    pushEntry(description, Video::extractFilename(fileName), majorVersion, minorVersion, priority);
    if (listed)
        listed(*g_list, context);
}

void probeInstallDirectory(RendererListed listed, void* context)
{
    const char* directory = RegGame::installDirectory();
    size_t directoryLength = strlen(directory);
    size_t pathSize = directoryLength + Video::kFileNameRoom + 1;
    TrackedText path(MT_TEXT(pathSize));
    snprintf(path.get(), pathSize, "%s%s", directory, Video::kLibraryPattern);
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(path.get(), &found));
    if (!search.valid())
        return;
    do
        listLibrary(path.get(), directoryLength, found.cFileName, listed, context);
    while (FindNextFileA(search.get(), &found));
}

} // namespace

void enumerateRenderers(RendererListed listed, void* context)
{
    releaseRenderers();
    probeInstallDirectory(listed, context);
}

RendererEntry* rendererList()
{
    return g_list;
}

RendererEntry* pickBest()
{
    RendererEntry* best = g_list;
    for (RendererEntry* entry = g_list; entry; entry = entry->next) {
        if (entry->priority > best->priority)
            best = entry;
    }
    return best;
}

void applyRenderer(const RendererEntry* entry)
{
    RegGame::recordVideoCard(entry->number, entry->majorVersion, entry->minorVersion, entry->description);
}

void releaseRenderers()
{
    while (g_list) {
        RendererEntry* next = g_list->next;
        MT_FREE(g_list->description);
        MT_FREE(g_list);
        g_list = next;
    }
}

void resetProbeState()
{
    releaseRenderers();
}
