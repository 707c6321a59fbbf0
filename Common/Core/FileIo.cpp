/*
 * Wraps the run-time's low-level file calls (_open and related calls on Windows, POSIX open, read
 * and close elsewhere). open keeps a tracked copy of the name for messages, along with the length.
 * read counts down the bytes remaining, and close releases the descriptor and the name. A failed
 * open is fatal only when mustExist is set; a failed read or close is always fatal.
 */
#include "Core/FileIo.h"

#include "Core/Fatal.h"
#include "Core/MemTrack.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
int rtOpen(const char* path, int flags)
{
    return _open(path, flags);
}
int rtRead(int fd, void* buffer, int count)
{
    return _read(fd, buffer, count);
}
int rtClose(int fd)
{
    return _close(fd);
}
// A negative descriptor gives -1, so size_ and remaining_ read -1 after a failed open.
int rtLength(int fd)
{
    return fd < 0 ? -1 : static_cast<int>(_filelength(fd));
}
#else
int rtOpen(const char* path, int flags)
{
    return ::open(path, flags);
}
int rtRead(int fd, void* buffer, int count)
{
    return static_cast<int>(::read(fd, buffer, count));
}
int rtClose(int fd)
{
    return ::close(fd);
}
int rtLength(int fd)
{
    struct stat info;
    return fd < 0 || fstat(fd, &info) != 0 ? -1 : static_cast<int>(info.st_size);
}
#endif

} // namespace

FileIo::~FileIo()
{
    if (fd_ != -1)
        close();
    MT_FREE(name_);
}

bool FileIo::open(const char* path, int flags, bool mustExist)
{
    MT_FREE(name_);
    name_ = MT_STRDUP(path);
    fd_ = rtOpen(path, flags);
    // On failure the name is freed and fd_ stays -1.
    if (fd_ == -1) {
        MT_FREE(name_);
        name_ = nullptr;
        if (mustExist)
            fatalError("(FIO (4)) FileIo::open !open '%s'", path);
    }
    size_ = rtLength(fd_);
    remaining_ = size_;
    return fd_ != -1;
}

int FileIo::read(void* buffer, int count)
{
    int got = rtRead(fd_, buffer, count);
    if (got == -1)
        fatalError("(FIO (5)) FileIo::read !read %d bytes from '%s'", count, name_);
    // remaining_ falls by the bytes actually read and reaches 0 at the end of the file.
    remaining_ -= got;
    return got;
}

void FileIo::close()
{
    if (fd_ != -1 && rtClose(fd_) != 0)
        fatalError("(FIO (1)) FileIo::close !close '%s'", name_);
    MT_FREE(name_);
    name_ = nullptr;
    fd_ = -1;
}

// Opens with flags 0 only to test that the file exists; nothing is kept.
bool FileIo::exists(const char* path)
{
    int fd = rtOpen(path, 0);
    if (fd == -1)
        return false;
    rtClose(fd);
    return true;
}
