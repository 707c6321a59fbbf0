// One file opened through the run-time's low-level calls.
#pragma once
#include "Core/Fatal.h"

// Owns one descriptor and a tracked copy of its name. The destructor closes an open descriptor,
// which is fatal if the close fails. Copying is deleted so that neither is released twice.
class FileIo {
  public:
    FileIo() = default;
    ~FileIo();
    FileIo(const FileIo&) = delete;
    FileIo& operator=(const FileIo&) = delete;

    bool open(const char* path, int flags, bool mustExist);
    int read(void* buffer, int count);
    void close();
    static bool exists(const char* path);

    const char* name() const { return name_; }
    int fd() const { return fd_; }
    int size() const { return size_; }
    int remaining() const { return remaining_; }

  private:
    // -1 means no file is open or the length is unknown.
    char* name_ = nullptr;
    int fd_ = -1;
    int size_ = -1;
    int remaining_ = -1;
};
