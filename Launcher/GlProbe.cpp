#include "GlProbe.h"

#include "Core/Fatal.h"
#include "Core/MemTrack.h"
#include "Win/Handles.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr DWORD kSearchLibraryFolder = 0x00000100; // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
constexpr DWORD kSearchSystem32 = 0x00000800;      // LOAD_LIBRARY_SEARCH_SYSTEM32

// The entry points of one loaded library and the object it made.
struct Probe {
    CreateGlFunction createGl = nullptr;
    DestroyGlFunction destroyGl = nullptr;
    InitGlFunction initGl = nullptr;
    GlRenderer* renderer = nullptr;
};

void ignoreService() {}

// "C:\..." or "\\server\...": a path that no current folder or search order completes.
bool isFullPath(const char* path)
{
    bool drive = ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && path[2] == '\\';
    return drive || (path[0] == '\\' && path[1] == '\\');
}

// A renderer library only by its full path; the libraries it needs come from its own folder and
// the system folder. Windows without the restricted search flags takes the older equivalent.
HMODULE loadRenderer(const char* path)
{
    if (!isFullPath(path))
        return nullptr;
    HMODULE library = LoadLibraryExA(path, nullptr, kSearchLibraryFolder | kSearchSystem32);
    if (!library && GetLastError() == ERROR_INVALID_PARAMETER)
        library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return library;
}

template <class Function> Function entryPoint(HMODULE library, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The three entry points, looked up in this order; a missing one is fatal.
Probe entryPoints(HMODULE library, const char* libraryPath)
{
    Probe probe;
    probe.createGl = entryPoint<CreateGlFunction>(library, "CreateGl");
    if (!probe.createGl)
        fatalError("(VID (3)) Video::vOE create failed '%s'", libraryPath);
    probe.destroyGl = entryPoint<DestroyGlFunction>(library, "DestroyGl");
    if (!probe.destroyGl)
        fatalError("(VID (4)) Video::vOE destroy failed '%s'", libraryPath);
    probe.initGl = entryPoint<InitGlFunction>(library, "InitGl");
    if (!probe.initGl)
        fatalError("(VID (5)) Video::vOE init failed '%s'", libraryPath);
    return probe;
}

// The library's answers once it said it is usable; the texts belong to it until DestroyGl.
void copyDescription(GlRenderer* renderer, char** description, int32_t* majorVersion, int32_t* minorVersion,
                     int32_t* priority)
{
    RendererInfo info = {};
    renderer->describe(&info);
    *description = MT_STRDUP(info.description ? info.description : "");
    *majorVersion = info.majorVersion;
    *minorVersion = info.minorVersion;
    *priority = info.priority;
}

} // namespace

namespace Video {

void fillGlServices(GlServices& services)
{
    memset(&services, 0, sizeof services);
    services.allocate = MemTrack::allocateFor;
    services.release = MemTrack::releaseFor;
    services.fatalError = fatalError;
    services.reserved3 = ignoreService;
    services.reserved4 = ignoreService;
}

bool vOE(const char* libraryPath, char** description, int32_t* majorVersion, int32_t* minorVersion,
         int32_t* priority)
{
    LibraryHandle library(loadRenderer(libraryPath)); // unloaded as this returns
    if (!library.get())
        return false;
    Probe probe = entryPoints(library.get(), libraryPath);
    GlServices services;
    fillGlServices(services);
    probe.initGl(&services);
    probe.renderer = probe.createGl();
    bool usable = probe.renderer && probe.renderer->detect(0) == 1;
    if (usable)
        copyDescription(probe.renderer, description, majorVersion, minorVersion, priority);
    probe.destroyGl(probe.renderer);
    return usable;
}

int extractFilename(const char* fileName)
{
    const char* digits = fileName;
    while (*digits && (*digits < '0' || *digits > '9'))
        ++digits;
    const char* end = digits;
    long long number = 0;
    for (; *end >= '0' && *end <= '9'; ++end) {
        if (number <= INT32_MAX)
            number = number * 10 + (*end - '0');
    }
    if (end == digits || *end == '\0' || number > INT32_MAX)
        fatalError("(VID (6)) Video::extractFilename bad filename: '%s'", fileName);
    return static_cast<int>(number);
}

} // namespace Video
