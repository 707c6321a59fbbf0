// Deleting one file or folder through a handle, never through a link: the item is opened without
// following a link at its end (FILE_FLAG_OPEN_REPARSE_POINT), what the handle really is can be
// checked by its final path, and the deletion goes through that same handle, so swapping the
// item for a link between the check and the deletion changes nothing. The newer calls are
// looked up at run time: where GetFinalPathNameByHandle is missing no final path is known, and
// where SetFileInformationByHandle is missing ntdll's NtSetInformationFile does the same.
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

// Deletes the opened item, clearing its read-only attribute when that stands in the way; false
// with the error (a folder that is not empty: ERROR_DIR_NOT_EMPTY).
bool remove(HANDLE handle);

} // namespace Unlink
