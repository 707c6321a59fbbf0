#include "Engine/LinkScan.h"

#include "Core/CfgGram.h"
#include "Core/MemTrack.h"
#include "Engine/InstLog.h"
#include "Win/Unlink.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kFinalSize = 2048;

enum class Found { missing, link, present };

Found lookAt(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Found::missing;
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Found::link : Found::present;
}

// Looks at each folder of path from the character at from on, up to the backslash at end (not
// beyond). Stops at the first link, with path cut at its end, or at a folder not there.
Found walkFolders(char* path, size_t from, size_t end)
{
    for (char* slash = strchr(path + from, '\\'); slash && static_cast<size_t>(slash - path) <= end;
         slash = strchr(slash + 1, '\\')) {
        *slash = '\0';
        Found found = lookAt(path);
        if (found != Found::present)
            return found;
        *slash = '\\';
    }
    return Found::present;
}

// The folder part of an entry's destination, up to and with its last backslash (0: none).
size_t folderPart(const char* dest)
{
    const char* slash = strrchr(dest, '\\');
    return slash ? static_cast<size_t>(slash - dest) + 1 : 0;
}

// The places an install writes in its folder, folder by folder: a run of entries in one folder
// walks that folder's way and learns its final path once.
class ListWalk {
  public:
    explicit ListWalk(const char* folder)
        : base_(strlen(folder)),
          path_(MT_TEXT(base_ + CfgGrammar::kMaxPathLength + sizeof InstallLog::kFileName)),
          final_(MT_TEXT(kFinalSize)), expected_(MT_TEXT(kFinalSize + CfgGrammar::kMaxPathLength + 2))
    {
        memcpy(path_.get(), folder, base_ + 1);
    }

    // The path of the link met on the way to dest (below the folder), or at it; null when none.
    const char* linkFor(const char* dest)
    {
        size_t length = strlen(dest);
        if (length > static_cast<size_t>(CfgGrammar::kMaxPathLength))
            return nullptr; // the copy refuses such an entry before anything is written
        memcpy(path_.get() + base_, dest, length + 1);
        size_t folder = folderPart(dest);
        if (!sameFolder(dest, folder) && enterFolder(dest, folder) == Found::link)
            return path_.get();
        if (folderState_ != Found::present || lookAt(path_.get()) == Found::missing)
            return nullptr; // made by the install, or not there: nothing of the player's
        snprintf(expected_.get(), kFinalSize + CfgGrammar::kMaxPathLength + 2, "%s%s%s", final_.get(),
                 endsInBackslash(final_.get()) ? "" : "\\", dest + folder);
        return Unlink::leadsElsewhere(path_.get(), expected_.get()) ? path_.get() : nullptr;
    }

  private:
    Found enterFolder(const char* dest, size_t folder)
    {
        lastFolder_ = dest;
        lastLength_ = folder;
        folderState_ = folder ? walkFolders(path_.get(), base_, base_ + folder - 1) : Found::present;
        if (folderState_ != Found::present)
            return folderState_;
        char saved = path_.get()[base_ + folder];
        path_.get()[base_ + folder] = '\0';
        if (folder == 0)
            folderState_ = lookAt(path_.get()); // the folder itself, its way looked at before
        if (folderState_ == Found::present && !Unlink::folderFinalPath(path_.get(), final_.get(), kFinalSize))
            folderState_ = Found::link; // a link by its handle, or not to be opened as a folder
        path_.get()[base_ + folder] = saved;
        if (folderState_ == Found::link)
            path_.get()[base_ + folder - 1] = '\0'; // the folder's path, without its backslash
        return folderState_;
    }

    bool sameFolder(const char* dest, size_t folder) const
    {
        return lastFolder_ && folder == lastLength_ && _strnicmp(dest, lastFolder_, folder) == 0;
    }

    static bool endsInBackslash(const char* text)
    {
        size_t length = strlen(text);
        return length && text[length - 1] == '\\';
    }

    size_t base_;
    TrackedText path_;
    TrackedText final_;    // the final path of the folder entered last
    TrackedText expected_; // the final path a file there must have
    const char* lastFolder_ = nullptr;
    size_t lastLength_ = 0;
    Found folderState_ = Found::present;
};

} // namespace

namespace LinkScan {

char* onTheWay(const char* folder)
{
    size_t length = strlen(folder);
    if (length < 4 || folder[1] != ':' || folder[2] != '\\')
        return nullptr; // a drive root, or no drive path: nothing on the way
    TrackedText path(MT_STRDUP(folder));
    if (walkFolders(path.get(), 3, length - 1) != Found::link)
        return nullptr;
    return MT_STRDUP(path.get());
}

char* inFolder(const char* folder, const ConfigEntry* head)
{
    ListWalk walk(folder);
    if (const char* link = walk.linkFor(InstallLog::kFileName))
        return MT_STRDUP(link);
    for (const ConfigEntry* entry = head; entry; entry = entry->next)
        if (const char* link = walk.linkFor(entry->dest))
            return MT_STRDUP(link);
    return nullptr;
}

} // namespace LinkScan
