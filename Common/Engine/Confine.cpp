#include "Engine/Confine.h"

#include "Core/TextList.h"
#include "Win/Handles.h"
#include "Win/PathName.h"
#include "Win/Places.h"
#include "Win/Unlink.h"

#include <cstdio>
#include <cstring>

namespace {

using PathName::sameText;
using Unlink::isLink;

bool normalise(const char* path, char* full)
{
    return PathName::normalise(path, full, Confine::kPathSize);
}

// Whether a folder between the first from characters of full and its last component is a link.
bool linkOnTheWay(const char* full, size_t from)
{
    if (strlen(full) <= from)
        return false;
    char way[Confine::kPathSize];
    strcpy(way, full);
    for (char* slash = strchr(way + from + 1, '\\'); slash; slash = strchr(slash + 1, '\\')) {
        *slash = '\0';
        bool link = isLink(way);
        *slash = '\\';
        if (link)
            return true;
    }
    return false;
}

// Whether the system, asked for the final path of what full names, names another path.
bool leadsElsewhere(const char* full)
{
    KernelHandle opened(CreateFileA(full, FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    char final[Confine::kPathSize];
    if (!opened.valid() || !Unlink::finalPath(opened.get(), final, sizeof final))
        return false; // not there, or the system cannot tell: the walk by name stands alone
    size_t length = strlen(full);
    return strlen(final) != length || !sameText(final, full, length);
}

// A place is a link, or lies behind one, when a component of its path from the drive's root on
// is a link by its attributes, or its final path is another.
bool isBehindLink(const char* full)
{
    return isLink(full) || linkOnTheWay(full, 2) || leadsElsewhere(full);
}

bool isFileItem(InstallLog::Item item)
{
    return item == InstallLog::Item::file || item == InstallLog::Item::shortcut;
}

bool copyPath(char* to, const char* first, const char* second)
{
    return snprintf(to, Confine::kPathSize, "%s%s", first, second) < static_cast<int>(Confine::kPathSize);
}

// A folder named in the list of folders made, normalised as the place paths are.
bool namesFolder(const char* listed, const char* full)
{
    char folder[Confine::kPathSize];
    size_t length = strlen(full);
    return normalise(listed, folder) && strlen(folder) == length && sameText(folder, full, length);
}

} // namespace

void Confine::gather(const char* folder, const char* foldersMade)
{
    count_ = 0;
    freePlace_ = -1;
    foldersMade_ = foldersMade;
    add(Kind::tree, folder);
    Places::Choices groups;
    Places::programGroups(groups);
    for (int index = 0; index < groups.count; ++index)
        add(Kind::tree, groups.paths[index]);
    Places::Choices desktops;
    Places::desktops(desktops);
    for (int index = 0; index < desktops.count; ++index) {
        char link[kPathSize];
        if (copyPath(link, desktops.paths[index], Places::kDesktopLink))
            add(Kind::file, link);
    }
}

void Confine::add(Kind kind, const char* path)
{
    if (count_ == kMaxPlaces)
        return;
    Place& place = places_[count_];
    if (!normalise(path, place.text) || isBehindLink(place.text))
        return;
    place.kind = kind;
    place.length = strlen(place.text);
    ++count_;
}

bool Confine::admits(InstallLog::Item item, const char* path, char* expected)
{
    char full[kPathSize];
    if (!normalise(path, full))
        return false;
    for (int index = 0; index < count_; ++index)
        if (admitsBelow(index, item, full, expected))
            return true;
    return false;
}

bool Confine::admitsBelow(int index, InstallLog::Item item, const char* full, char* expected)
{
    const Place& place = places_[index];
    size_t length = strlen(full);
    if (place.kind == Kind::file)
        return isFileItem(item) && length == place.length && sameText(full, place.text, length) &&
               copyPath(expected, place.text, "");
    if (length < place.length) // a folder on the way to the place
        return item == InstallLog::Item::folder && place.text[length] == '\\' &&
               sameText(full, place.text, length) && wasMade(full) && copyPath(expected, full, "");
    if (!sameText(full, place.text, place.length) || (length > place.length && full[place.length] != '\\'))
        return false;
    return wayIsFree(index, full) && copyPath(expected, place.text, full + place.length);
}

bool Confine::wasMade(const char* full) const
{
    return foldersMade_ && TextList::contains(foldersMade_, full, namesFolder);
}

// Neither the place nor a folder between it and the item's last component is a link, by their
// names.
bool Confine::wayIsFree(int index, const char* full)
{
    const Place& place = places_[index];
    size_t parent = static_cast<size_t>(strrchr(full, '\\') - full);
    if (index == freePlace_ && parent == freeLength_ && sameText(full, free_, parent))
        return true;
    if (isLink(place.text) || linkOnTheWay(full, place.length))
        return false;
    if (Unlink::finalPathKnown()) {
        freePlace_ = index;
        freeLength_ = parent;
        memcpy(free_, full, parent);
    }
    return true;
}

bool Confine::isExpected(HANDLE item, const char* expected)
{
    if (!Unlink::finalPathKnown())
        return true;
    char final[kPathSize];
    size_t length = strlen(expected);
    return Unlink::finalPath(item, final, sizeof final) && strlen(final) == length &&
           sameText(final, expected, length);
}
