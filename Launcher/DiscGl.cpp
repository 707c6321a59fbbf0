/*
 * Notes, for one elevated action, each renderer library an install copied directly into the
 * install directory, together with the disc path it came from. note walks a copy list and pushes
 * each match at the head of a singly linked list, so discFile, scanning from the newest, returns
 * the last path noted for a name. Each node shares one tracked block with its two texts, and the
 * destructor frees the blocks one by one.
 */
#include "DiscGl.h"

#include "Core/MemTrack.h"

#include <cstring>

namespace {

constexpr const char* kPrefix = "gl_";
constexpr const char* kSuffix = ".dll";

// What "gl_*.dll" matches, letter case aside.
bool isRendererName(const char* name)
{
    size_t length = strlen(name);
    size_t prefix = strlen(kPrefix);
    size_t suffix = strlen(kSuffix);
    // The length test keeps the suffix compare inside the name: "gl_.dll" (7 characters) passes,
    // "gl.dll" (6) fails.
    return length >= prefix + suffix && _strnicmp(name, kPrefix, prefix) == 0 &&
           _stricmp(name + length - suffix, kSuffix) == 0;
}

// The destination folder (targetFolder and the entry's own folders) is the install directory.
bool directlyIn(const char* targetFolder, const char* dest, const char* fileName, const char* directory)
{
    size_t targetLength = strlen(targetFolder);
    size_t folderLength = static_cast<size_t>(fileName - dest);
    size_t directoryLength = strlen(directory);
    return targetLength + folderLength == directoryLength &&
           _strnicmp(targetFolder, directory, targetLength) == 0 &&
           _strnicmp(dest, directory + targetLength, folderLength) == 0;
}

} // namespace

namespace DiscGl {

// One noted library; the block holds both texts behind the node.
struct Notes::Noted {
    char* fileName;
    char* discFile;
    Noted* next; // the one noted before
};

Notes::~Notes()
{
    while (newest_) {
        Noted* next = newest_->next;
        MT_FREE(newest_);
        newest_ = next;
    }
}

void Notes::note(const ConfigParser& list, const char* sourceRoot, const char* targetFolder,
                 const char* installDirectory)
{
    for (const ConfigEntry* entry = list.head; entry; entry = entry->next) {
        const char* slash = strrchr(entry->dest, '\\');
        const char* fileName = slash ? slash + 1 : entry->dest;
        if (isRendererName(fileName) && directlyIn(targetFolder, entry->dest, fileName, installDirectory))
            push(fileName, sourceRoot, entry->src);
    }
}

const char* Notes::discFile(const char* fileName) const
{
    for (const Noted* noted = newest_; noted; noted = noted->next) {
        if (_stricmp(noted->fileName, fileName) == 0)
            return noted->discFile;
    }
    return nullptr;
}

void Notes::push(const char* fileName, const char* sourceRoot, const char* src)
{
    size_t nameSize = strlen(fileName) + 1;
    size_t discSize = strlen(sourceRoot) + strlen(src) + 1;
    // One allocation holds the node, then the name and its terminator, then sourceRoot followed by
    // src and a terminator.
    void* block = MT_ALLOC(sizeof(Noted) + nameSize + discSize);
    auto* noted = static_cast<Noted*>(block);
    noted->fileName = static_cast<char*>(block) + sizeof(Noted);
    noted->discFile = noted->fileName + nameSize;
    memcpy(noted->fileName, fileName, nameSize);
    strcpy(noted->discFile, sourceRoot);
    strcat(noted->discFile, src);
    noted->next = newest_;
    newest_ = noted;
}

} // namespace DiscGl
