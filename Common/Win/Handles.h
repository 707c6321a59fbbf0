// Thin owners of Windows handles, each closed in every case when its scope ends. Not copyable;
// used inside functions for the time of one operation.
#pragma once

#include <windows.h>

// A kernel object handle (file, process, thread, mutex, token), closed with CloseHandle. Both
// null and INVALID_HANDLE_VALUE count as no handle.
class KernelHandle {
  public:
    explicit KernelHandle(HANDLE handle = nullptr) : handle_(handle) {}
    ~KernelHandle() { reset(); }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;
    bool valid() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE* out() { return reset(), &handle_; }
    void reset(HANDLE handle = nullptr)
    {
        if (valid())
            CloseHandle(handle_);
        handle_ = handle;
    }
    // Hands the handle on to the caller, who closes it.
    HANDLE detach()
    {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }

  private:
    HANDLE handle_;
};

// A mutex this thread owns: released and closed when its scope ends, unless handed on with
// detach().
class HeldMutex {
  public:
    explicit HeldMutex(HANDLE mutex = nullptr) : mutex_(mutex) {}
    ~HeldMutex() { reset(); }
    HeldMutex(const HeldMutex&) = delete;
    HeldMutex& operator=(const HeldMutex&) = delete;
    HANDLE get() const { return mutex_; }
    HANDLE detach()
    {
        HANDLE mutex = mutex_;
        mutex_ = nullptr;
        return mutex;
    }
    void reset(HANDLE mutex = nullptr)
    {
        if (mutex_) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
        mutex_ = mutex;
    }

  private:
    HANDLE mutex_;
};

// A FindFirstFile search handle.
class FindHandle {
  public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

// A loaded library, unloaded with FreeLibrary.
class LibraryHandle {
  public:
    explicit LibraryHandle(HMODULE module) : module_(module) {}
    ~LibraryHandle()
    {
        if (module_)
            FreeLibrary(module_);
    }
    LibraryHandle(const LibraryHandle&) = delete;
    LibraryHandle& operator=(const LibraryHandle&) = delete;
    HMODULE get() const { return module_; }

  private:
    HMODULE module_;
};

// An access token of this process.
class TokenHandle {
  public:
    explicit TokenHandle(DWORD access)
    {
        if (!OpenProcessToken(GetCurrentProcess(), access, &token_))
            token_ = nullptr;
    }
    ~TokenHandle()
    {
        if (token_)
            CloseHandle(token_);
    }
    TokenHandle(const TokenHandle&) = delete;
    TokenHandle& operator=(const TokenHandle&) = delete;
    HANDLE get() const { return token_; }

  private:
    HANDLE token_ = nullptr;
};

// A window's device context for painting outside WM_PAINT.
class WindowDc {
  public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

// BeginPaint and EndPaint around one WM_PAINT.
class PaintScope {
  public:
    explicit PaintScope(HWND window) : window_(window) { BeginPaint(window_, &paint_); }
    ~PaintScope() { EndPaint(window_, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const { return paint_.hdc; }

  private:
    HWND window_;
    PAINTSTRUCT paint_ = {};
};

// A GDI object selected into a device context, the previous one put back at the end.
class SelectedObject {
  public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject()
    {
        if (previous_)
            SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A logical palette selected into a device context (not forced to the background), the
// previous one put back at the end. A null palette selects nothing.
class SelectedPalette {
  public:
    SelectedPalette(HDC dc, HPALETTE palette)
        : dc_(dc), previous_(palette ? SelectPalette(dc, palette, FALSE) : nullptr)
    {
    }
    ~SelectedPalette()
    {
        if (previous_)
            SelectPalette(dc_, previous_, TRUE);
    }
    SelectedPalette(const SelectedPalette&) = delete;
    SelectedPalette& operator=(const SelectedPalette&) = delete;

  private:
    HDC dc_;
    HPALETTE previous_;
};

// The process error mode for the time of a scope: with SEM_FAILCRITICALERRORS an empty or
// unreadable drive makes a file query fail instead of raising the system's "no disk" box.
class ErrorModeScope {
  public:
    explicit ErrorModeScope(UINT mode) : previous_(SetErrorMode(mode)) {}
    ~ErrorModeScope() { SetErrorMode(previous_); }
    ErrorModeScope(const ErrorModeScope&) = delete;
    ErrorModeScope& operator=(const ErrorModeScope&) = delete;

  private:
    UINT previous_;
};

// A critical section for the life of a module, and its lock for one scope.
class CriticalSection {
  public:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    CRITICAL_SECTION* get() { return &section_; }

  private:
    CRITICAL_SECTION section_;
};

class SectionLock {
  public:
    explicit SectionLock(CriticalSection& section) : section_(section.get())
    {
        EnterCriticalSection(section_);
    }
    ~SectionLock() { LeaveCriticalSection(section_); }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

  private:
    CRITICAL_SECTION* section_;
};
