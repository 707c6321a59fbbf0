/*
 * Loads shell32 and ole32 by full path from the system folder on first use and keeps each one
 * loaded. Each wrapper looks its function up by name on every call and, when it cannot be had,
 * returns the failure value its real function would give. The loaded handle is shared between
 * threads through an interlocked pointer, so two first calls at once keep one handle.
 */
#include "Win/LateCalls.h"

#include <shlobj.h>

#include <cstdio>

namespace {

// A library of the system folder, loaded once and kept for the life of the process, as an
// import would be.
class SystemLibrary {
  public:
    constexpr explicit SystemLibrary(const char* name) : name_(name) {}
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    // The function's address, null when the library or the function cannot be had.
    template <class Function> Function function(const char* name)
    {
        HMODULE module = this->module();
        if (!module)
            return nullptr;
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

  private:
    // The copy thread may ask at the same time as the dialog's: the first handle stored is kept.
    HMODULE module()
    {
        // A compare-exchange of null with null reads the stored handle atomically without changing
        // it.
        if (void* kept = InterlockedCompareExchangePointer(&module_, nullptr, nullptr))
            return static_cast<HMODULE>(kept);
        char path[MAX_PATH];
        UINT length = GetSystemDirectoryA(path, MAX_PATH);
        // A system folder path that is empty, too long, or leaves no room for the backslash and
        // the name fails the lookup.
        if (length == 0 || length >= MAX_PATH ||
            snprintf(path + length, MAX_PATH - length, "\\%s", name_) >= static_cast<int>(MAX_PATH - length))
            return nullptr;
        // With a full path, this flag makes the library's own dependencies be searched from its
        // folder, the system folder.
        HMODULE loaded = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!loaded)
            return nullptr;
        // Only the first thread stores its handle; a later one frees its extra reference to the
        // same library and uses the stored one.
        if (void* earlier = InterlockedCompareExchangePointer(&module_, loaded, nullptr)) {
            FreeLibrary(loaded);
            return static_cast<HMODULE>(earlier);
        }
        return loaded;
    }

    const char* name_;
    void* volatile module_ = nullptr;
};

SystemLibrary g_shell32("shell32.dll");
SystemLibrary g_ole32("ole32.dll");

} // namespace

namespace LateCalls {

HRESULT getFolderPath(int csidl, char* path)
{
    using Function = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
    auto call = g_shell32.function<Function>("SHGetFolderPathA");
    return call ? call(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) : E_FAIL;
}

HINSTANCE shellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                       const char* directory, int show)
{
    using Function = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    auto call = g_shell32.function<Function>("ShellExecuteA");
    // SE_ERR_DLLNOTFOUND is an error value of at most 32, as the shell returns for its failures.
    return call ? call(owner, verb, file, parameters, directory, show)
                : reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_DLLNOTFOUND));
}

BOOL WINAPI shellExecuteEx(SHELLEXECUTEINFOA* info)
{
    using Function = BOOL(WINAPI*)(SHELLEXECUTEINFOA*);
    auto call = g_shell32.function<Function>("ShellExecuteExA");
    if (call)
        return call(info);
    SetLastError(ERROR_DLL_NOT_FOUND);
    return FALSE;
}

HRESULT coInitialize()
{
    using Function = HRESULT(WINAPI*)(LPVOID);
    auto call = g_ole32.function<Function>("CoInitialize");
    return call ? call(nullptr) : E_FAIL;
}

void coUninitialize()
{
    using Function = void(WINAPI*)();
    if (auto call = g_ole32.function<Function>("CoUninitialize"))
        call();
}

HRESULT coCreateInstance(REFCLSID type, DWORD context, REFIID interfaceId, void** object)
{
    using Function = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
    auto call = g_ole32.function<Function>("CoCreateInstance");
    // Like the real call, a failure leaves the output pointer null.
    if (!call) {
        *object = nullptr;
        return REGDB_E_CLASSNOTREG;
    }
    return call(type, nullptr, context, interfaceId, object);
}

} // namespace LateCalls
