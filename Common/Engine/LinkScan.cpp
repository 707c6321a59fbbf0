#include "LinkScan.h"

#include "CfgGram.h"
#include "InstLog.h"
#include "MemTrack.h"

#include <windows.h>

#include <cstring>

namespace {

enum class Found { missing, link, present };

Found lookAt(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Found::missing;
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Found::link : Found::present;
}

// Looks at each folder of path from the character at from on, up to the backslash at end (not
// beyond); path is cut there meanwhile. Stops at the first link, or at a folder not there.
Found walkFolders(char* path, size_t from, size_t end)
{
    for (char* slash = strchr(path + from, '\\'); slash && static_cast<size_t>(slash - path) <= end;
         slash = strchr(slash + 1, '\\')) {
        *slash = '\0';
        Found found = lookAt(path);
        if (found != Found::present)
            return found; // the link's path is left cut at its end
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

// The destinations of a list, folder by folder: a run of entries in one folder looks at that
// folder's way once.
class ListWalk {
  public:
    explicit ListWalk(const char* folder)
        : base_(strlen(folder)),
          path_(MT_TEXT(base_ + CfgGrammar::kMaxPathLength + sizeof InstallLog::kFileName))
    {
        memcpy(path_.get(), folder, base_ + 1);
    }

    // The link found for this destination, cut at its end in the buffer; null when none.
    const char* linkFor(const char* dest)
    {
        size_t length = strlen(dest);
        if (length > static_cast<size_t>(CfgGrammar::kMaxPathLength))
            return nullptr; // the copy refuses such an entry before anything is written
        memcpy(path_.get() + base_, dest, length + 1);
        size_t folder = folderPart(dest);
        if (!sameFolder(dest, folder)) {
            lastFolder_ = dest;
            lastLength_ = folder;
            folderState_ = folder ? walkFolders(path_.get(), base_, base_ + folder - 1) : Found::present;
            if (folderState_ == Found::link)
                return path_.get();
        }
        if (folderState_ != Found::present)
            return nullptr; // made by the install: nothing of the player's can be in it
        return lookAt(path_.get()) == Found::link ? path_.get() : nullptr;
    }

    const char* logLink()
    {
        memcpy(path_.get() + base_, InstallLog::kFileName, sizeof InstallLog::kFileName);
        return lookAt(path_.get()) == Found::link ? path_.get() : nullptr;
    }

  private:
    bool sameFolder(const char* dest, size_t folder) const
    {
        return lastFolder_ && folder == lastLength_ && _strnicmp(dest, lastFolder_, folder) == 0;
    }

    size_t base_;
    TrackedText path_;
    const char* lastFolder_ = nullptr;
    size_t lastLength_ = 0;
    Found folderState_ = Found::present;
};

} // namespace

namespace LinkScan {

char* onTheWay(const char* folder)
{
    TrackedText path(MT_STRDUP(folder));
    size_t length = strlen(folder);
    if (length < 4 || folder[1] != ':' || folder[2] != '\\')
        return nullptr; // a drive root, or no drive path: nothing on the way
    if (walkFolders(path.get(), 3, length - 1) != Found::link)
        return nullptr;
    return MT_STRDUP(path.get());
}

char* inFolder(const char* folder, const ConfigEntry* head)
{
    ListWalk walk(folder);
    if (const char* link = walk.logLink())
        return MT_STRDUP(link);
    for (const ConfigEntry* entry = head; entry; entry = entry->next)
        if (const char* link = walk.linkFor(entry->dest))
            return MT_STRDUP(link);
    return nullptr;
}

} // namespace LinkScan
