#include "Confine.h"

#include "Handles.h"
#include "Places.h"
#include "Unlink.h"

#include <cstdio>
#include <cstring>

namespace {

char folded(char c)
{
    auto upper =
        reinterpret_cast<ULONG_PTR>(CharUpperA(reinterpret_cast<LPSTR>(static_cast<unsigned char>(c))));
    return static_cast<char>(upper & 0xFF);
}

// The first length characters of both are the same, letter case aside.
bool sameText(const char* a, const char* b, size_t length)
{
    for (size_t at = 0; at < length; ++at)
        if (a[at] != b[at] && folded(a[at]) != folded(b[at]))
            return false;
    return true;
}

// A drive path that Windows reads as written: no "/", no colon after the drive's, no component
// that ends in a dot or a blank (the system would drop them and name another item).
bool readsAsWritten(const char* path)
{
    if (!path[0] || path[1] != ':' || path[2] != '\\' || strchr(path, '/') || strchr(path + 2, ':'))
        return false;
    for (const char* at = path + 3; *at; ++at)
        if ((*at == '.' || *at == ' ') && (at[1] == '\\' || at[1] == '\0'))
            return false;
    return true;
}

size_t withoutTrailingBackslash(const char* path)
{
    size_t length = strlen(path);
    return length > 3 && path[length - 1] == '\\' ? length - 1 : length;
}

// The full path of path, without a trailing backslash; false unless it is path itself.
bool normalise(const char* path, char* full)
{
    if (!readsAsWritten(path))
        return false;
    DWORD length = GetFullPathNameA(path, Confine::kPathSize, full, nullptr);
    if (length == 0 || length >= Confine::kPathSize)
        return false;
    size_t kept = withoutTrailingBackslash(full);
    full[kept] = '\0';
    return kept == withoutTrailingBackslash(path) && sameText(full, path, kept);
}

bool isLink(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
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

bool isFileItem(InstallLog::Item item)
{
    return item == InstallLog::Item::file || item == InstallLog::Item::shortcut;
}

bool copyPath(char* to, const char* first, const char* second)
{
    return snprintf(to, Confine::kPathSize, "%s%s", first, second) < static_cast<int>(Confine::kPathSize);
}

} // namespace

void Confine::gather(const char* folder)
{
    count_ = 0;
    freePlace_ = -1;
    add(Kind::tree, false, folder);
    Places::Choices groups;
    Places::programGroups(groups);
    for (int index = 0; index < groups.count; ++index)
        add(Kind::tree, true, groups.paths[index]);
    Places::Choices desktops;
    Places::desktops(desktops);
    for (int index = 0; index < desktops.count; ++index) {
        char link[kPathSize];
        if (copyPath(link, desktops.paths[index], Places::kDesktopLink))
            add(Kind::file, true, link);
    }
}

void Confine::add(Kind kind, bool mayBeLink, const char* path)
{
    if (count_ == kMaxPlaces)
        return;
    Place& place = places_[count_];
    if (!normalise(path, place.text))
        return;
    place.kind = kind;
    place.mayBeLink = mayBeLink;
    place.length = strlen(place.text);
    KernelHandle opened(CreateFileA(place.text, FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened.valid() || !Unlink::finalPath(opened.get(), place.final, kPathSize))
        strcpy(place.final, place.text);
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
               copyPath(expected, place.final, "");
    if (length < place.length) // a folder on the way to the place
        return item == InstallLog::Item::folder && place.text[length] == '\\' &&
               sameText(full, place.text, length) && copyPath(expected, full, "");
    if (!sameText(full, place.text, place.length) || (length > place.length && full[place.length] != '\\'))
        return false;
    return wayIsFree(index, full) && copyPath(expected, place.final, full + place.length);
}

// Neither the place (unless it may lie behind a link) nor a folder between it and the item's
// last component is a link, by their names.
bool Confine::wayIsFree(int index, const char* full)
{
    const Place& place = places_[index];
    size_t parent = static_cast<size_t>(strrchr(full, '\\') - full);
    if (index == freePlace_ && parent == freeLength_ && sameText(full, free_, parent))
        return true;
    if ((!place.mayBeLink && isLink(place.text)) || linkOnTheWay(full, place.length))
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
