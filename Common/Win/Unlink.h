// Deleting one file or folder through a handle, never through a link: the item is opened without
// following a link at its end (FILE_FLAG_OPEN_REPARSE_POINT), what the handle really is can be
// checked by its final path, and the deletion goes through that same handle, so swapping the
// item for a link between the check and the deletion changes nothing. The newer calls are
// looked up at run time: where GetFinalPathNameByHandle is missing no final path is known, and
// where SetFileInformationByHandle is missing ntdll's NtSetInformationFile does the same. What
// runs with administrator rights writes through the same kind of checked handle: the item's final
// path must be the one expected, so no link a normal user put in the way is ever written through.
#pragma once
#include <windows.h>

#include <cstddef>

namespace Unlink {

// Opens a file or folder for deletion, sharing it with every other user; INVALID_HANDLE_VALUE
// with the error when it cannot be opened. Unless folder is true, the system opens no folder,
// so the handle is a file's (a folder in its place gives ERROR_ACCESS_DENIED).
HANDLE open(const char* path, bool folder);

// Whether the opened item is a folder.
bool isFolder(HANDLE handle);

// The handle's full path with every link resolved, without the "\\?\" prefix. False when the
// system cannot tell (missing call, path too long for capacity).
bool finalPath(HANDLE handle, char* path, size_t capacity);
bool finalPathKnown();

// A link (junction, symbolic link, mount point) by the attributes of its name; under Wine a Unix
// symbolic link to a folder shows so, one to a file does not.
bool isLink(const char* path);

// Whether the handle's final path is expected, letter case aside; true where the system cannot
// tell.
bool isAt(HANDLE handle, const char* expected);

// Whether the item at path, when there, is a link, is a file with a second name (a hard link: what
// is written to one name changes the file under the other), or is found elsewhere than expected by
// its final path (Wine gives a handle opened through a link its target's final path).
bool leadsElsewhere(const char* path, const char* expected);

// The final path of the folder (without a trailing backslash unless a drive root), opened without
// following a link at its end; where the system cannot tell final paths, its full path. False when
// the folder is a link, cannot be opened, or the path does not fit.
bool folderFinalPath(const char* folder, char* path, size_t capacity);

// Deletes the opened item, clearing its read-only attribute when that stands in the way; false
// with the error (a folder that is not empty: ERROR_DIR_NOT_EMPTY).
bool remove(HANDLE handle);

// Gives the opened file these attributes (FILE_ATTRIBUTE_NORMAL for none).
bool setAttributes(HANDLE handle, DWORD attributes);

} // namespace Unlink
