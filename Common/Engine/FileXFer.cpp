#include "Engine/FileXFer.h"

#include "Core/MemTrack.h"
#include "Engine/InstLog.h"
#include "Win/AdminAcl.h"
#include "Win/Handles.h"
#include "Win/LateCalls.h"
#include "Win/Unlink.h"

#include <windows.h>

#include <objidl.h>
#include <shlobj.h>

#include <cstring>

namespace {

// The component library for this thread, for as long as one operation needs it.
class ComLibrary {
  public:
    ComLibrary() : result_(LateCalls::coInitialize()) {}
    ~ComLibrary()
    {
        if (SUCCEEDED(result_))
            LateCalls::coUninitialize();
    }
    ComLibrary(const ComLibrary&) = delete;
    ComLibrary& operator=(const ComLibrary&) = delete;

  private:
    HRESULT result_;
};

// One interface pointer, released at the end of its scope.
template <class T> class ComRef {
  public:
    ComRef() = default;
    ~ComRef()
    {
        if (pointer_)
            pointer_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    void** out() { return reinterpret_cast<void**>(&pointer_); }
    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }

  private:
    T* pointer_ = nullptr;
};

bool createFolder(const char* path, FileTransfer::Folders folders)
{
    if (folders == FileTransfer::Folders::forAdministrators)
        return AdminAcl::createFolder(path);
    return CreateDirectoryA(path, nullptr) != FALSE;
}

// A folder made now or already there; a file of that name does not count. A folder about to be
// made is named in the install log first.
bool makeFolder(const char* path, FileTransfer::Folders folders)
{
    using FileTransfer::isFolder;
    if (isFolder(path))
        return true;
    InstallLog::record(InstallLog::Item::folder, path);
    if (createFolder(path, folders)) {
        InstallLog::folderMade(path);
        return true;
    }
    return GetLastError() == ERROR_ALREADY_EXISTS && isFolder(path);
}

// The source's attributes that the copy keeps: all but read-only (files on a CD-ROM carry it),
// so the copy is writable from the start.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// The destination of one copy: opened (made, or a file in the way emptied) by open and, unless
// kept, removed again through its handle when the copy ends, so a copy that fails part-way (a full
// drive, an unreadable disc) or is stopped leaves no partial file behind. A file in the way that
// could not be opened, or that is not the one expected, stays as it is.
class NewFile {
  public:
    NewFile() = default;
    ~NewFile()
    {
        if (handle_.valid() && ours_ && !kept_)
            Unlink::remove(handle_.get());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // One open, which follows no link at the path's end; expected, when not null, is the final
    // path the file must have, and length the length the copy writes.
    bool open(const char* path, const char* expected, DWORD attributes, uint64_t length)
    {
        handle_.reset(CreateFileA(path, GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                  attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!handle_.valid())
            return false;
        bool replacing = GetLastError() == ERROR_ALREADY_EXISTS;
        ours_ = !replacing;
        if (expected && !Unlink::isAt(handle_.get(), expected))
            return false;
        return !replacing || replace(attributes, length);
    }
    HANDLE get() const { return handle_.get(); }
    void keep() { kept_ = true; }

  private:
    // Takes over the file in the way as a replacing create would: with the copy's attributes and
    // none of its old content. Each change costs a call to the file system, so only what differs
    // is changed: a file no longer than the copy is written over in full.
    bool replace(DWORD attributes, uint64_t length)
    {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(handle_.get(), &info))
            return false;
        bool plainFile =
            !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
            info.nNumberOfLinks == 1; // a second name of another file would change that file too
        if (!plainFile) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        ours_ = true;
        uint64_t oldLength = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        DWORD wanted = (attributes == FILE_ATTRIBUTE_NORMAL ? 0 : attributes) | FILE_ATTRIBUTE_ARCHIVE;
        return (oldLength <= length || SetEndOfFile(handle_.get())) &&
               (info.dwFileAttributes == wanted || Unlink::setAttributes(handle_.get(), wanted));
    }

    KernelHandle handle_;
    bool ours_ = false;
    bool kept_ = false;
};

bool writeAll(HANDLE file, const char* data, DWORD count)
{
    DWORD written = 0;
    if (!WriteFile(file, data, count, &written, nullptr))
        return false;
    if (written == count)
        return true;
    SetLastError(ERROR_DISK_FULL);
    return false;
}

// The monitor's reading turn for the time of one copy: taken before the first read, given back
// after the last one or when the copy ends early.
class ReadingTurn {
  public:
    explicit ReadingTurn(FileTransfer::CopyMonitor* monitor) : monitor_(monitor) {}
    ~ReadingTurn() { end(); }
    ReadingTurn(const ReadingTurn&) = delete;
    ReadingTurn& operator=(const ReadingTurn&) = delete;

    bool start()
    {
        held_ = !monitor_ || monitor_->readingStarts();
        return held_;
    }
    void end()
    {
        if (held_ && monitor_)
            monitor_->readingEnds();
        held_ = false;
    }

  private:
    FileTransfer::CopyMonitor* monitor_;
    bool held_ = false;
};

// Copies in chunks of our own, keeping what the platform's whole-file copy keeps: the source's
// attributes and its last write time. The monitor hears of every chunk and may stop the copy.
FileTransfer::Copy copyInChunks(const char* source, const char* destination, const char* expected,
                                FileTransfer::CopyMonitor* monitor)
{
    using FileTransfer::Copy;
    // Read from start to end: the system may read ahead further than for random access.
    KernelHandle in(CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // The time, length and attributes asked for one by one: the whole information of a handle
    // also asks for its volume, which Wine answers through another process, file by file.
    FILETIME lastWrite;
    LARGE_INTEGER length;
    DWORD attributes = in.valid() ? GetFileAttributesA(source) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || !GetFileTime(in.get(), nullptr, nullptr, &lastWrite) ||
        !GetFileSizeEx(in.get(), &length))
        return Copy::failed;
    attributes &= kKeptAttributes;
    attributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    uint64_t size = static_cast<uint64_t>(length.QuadPart);
    NewFile out;
    if (!out.open(destination, expected, attributes, size))
        return Copy::failed;
    DWORD chunk = size < FileTransfer::kChunkSize ? static_cast<DWORD>(size) + 1
                                                  : FileTransfer::kChunkSize; // + 1 meets the end
    TrackedText buffer(static_cast<char*>(MT_ALLOC(chunk)));
    ReadingTurn turn(monitor);
    if (!turn.start())
        return Copy::stopped;
    for (bool last = false; !last;) {
        DWORD got = 0;
        if (!ReadFile(in.get(), buffer.get(), chunk, &got, nullptr))
            return Copy::failed;
        last = got < chunk; // a short read meets the end of the file
        if (got == 0)
            break;
        if (!writeAll(out.get(), buffer.get(), got))
            return Copy::failed;
        if (monitor && !monitor->written(got))
            return Copy::stopped;
    }
    turn.end(); // after the last write: the next copy then finds this one's bytes on the disk
    if (!SetFileTime(out.get(), nullptr, nullptr, &lastWrite))
        return Copy::failed;
    out.keep();
    return Copy::done;
}

// The target's folder without its trailing backslash becomes the working directory.
void setWorkingFolder(IShellLinkA* link, const char* target)
{
    TrackedText folder(MT_STRDUP(target));
    char* slash = strrchr(folder.get(), '\\');
    if (!slash)
        return;
    *slash = '\0';
    link->SetWorkingDirectory(folder.get());
}

} // namespace

namespace FileTransfer {

Copy copyQuietly(const char* source, const char* destination, const char* expected, bool mayBeInTheWay,
                 CopyMonitor* monitor)
{
    bool replacing = mayBeInTheWay && GetFileAttributesA(destination) != INVALID_FILE_ATTRIBUTES;
    if (!replacing)
        InstallLog::record(InstallLog::Item::file, destination);
    Copy copied = copyInChunks(source, destination, expected, monitor);
    if (copied == Copy::done && replacing)
        InstallLog::record(InstallLog::Item::file, destination);
    return copied;
}

void createFoldersFor(const char* destination)
{
    TrackedText folder(MT_STRDUP(destination));
    char* slash = strrchr(folder.get(), '\\');
    if (!slash)
        return;
    slash[1] = '\0';
    createDirectories(folder.get());
}

bool createDirectories(const char* path, Folders folders)
{
    TrackedText copy(MT_STRDUP(path));
    char* first = strchr(copy.get(), '\\');
    char* last = strrchr(copy.get(), '\\');
    if (first == last)
        return true;
    *last = '\0';
    bool present = isFolder(copy.get()); // the common case: nothing to make
    *last = '\\';
    if (present)
        return true;
    for (char* cut = strchr(first + 1, '\\'); cut; cut = strchr(cut + 1, '\\')) {
        *cut = '\0';
        bool made = makeFolder(copy.get(), folders);
        *cut = '\\';
        if (!made)
            return false;
    }
    return true;
}

bool isFolder(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool createShortcut(const char* target, const char* linkPath, const char* description)
{
    ComLibrary library;
    ComRef<IPersistFile> file;
    {
        ComRef<IShellLinkA> link;
        if (FAILED(LateCalls::coCreateInstance(CLSID_ShellLink, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                               link.out())))
            return false;
        link->SetPath(target);
        link->SetDescription(description);
        setWorkingFolder(link.get(), target);
        if (FAILED(link->QueryInterface(IID_IPersistFile, file.out())))
            return false;
    }
    WCHAR widePath[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, linkPath, -1, widePath, MAX_PATH))
        return false; // longer than MAX_PATH: no shortcut under a cut name
    return SUCCEEDED(file->Save(widePath, TRUE));
}

} // namespace FileTransfer
