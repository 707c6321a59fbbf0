// testgl.dll, a renderer library whose answers a test chooses, for testing the launcher's probe.
//
// Copied into a folder as gl_N.dll, it reads gl_N.txt beside itself when InitGl is called, one
// "key=value" a line (all optional):
//   description=TEXT     what describe reports ("Test Renderer")
//   major=N minor=N      the versions (1 and 0)
//   priority=N           the priority (1)
//   detect=N             the byte detect returns (1: usable)
//   create=null          CreateGl returns no object
//   fatal=STEP           calls the launcher's fatal service in STEP: init, create, detect,
//                        describe or destroy, with "testgl: fatal in STEP (gl_N.dll)"
// and appends each call to gl_N.log: "InitGl", "CreateGl", "detect N", "describe",
// "DestroyGl null" or "DestroyGl tracked" (the object sits in a guarded block of the launcher's
// memory tracker) or "DestroyGl untracked", and "unload" when the library is unloaded.
//
// Builds with TESTGL_WITHOUT_CREATE, TESTGL_WITHOUT_DESTROY or TESTGL_WITHOUT_INIT leave out
// that entry point.
#include "GlLibrary.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kTextSize = 128;
constexpr size_t kConfigSize = 4096;

struct Config {
    char description[kTextSize] = "Test Renderer";
    int majorVersion = 1;
    int minorVersion = 0;
    int priority = 1;
    int detect = 1;
    bool nullObject = false;
    char fatalStep[kTextSize] = "";
};

HMODULE g_module = nullptr;
Config g_config;

// This library's path with its extension replaced; false when it does not fit.
bool siblingPath(const char* extension, char* path, size_t size)
{
    DWORD length = GetModuleFileNameA(g_module, path, static_cast<DWORD>(size));
    char* dot = strrchr(path, '.');
    if (length == 0 || length >= size || !dot || dot + strlen(extension) + 1 > path + size)
        return false;
    strcpy(dot, extension);
    return true;
}

const char* fileName()
{
    static char path[MAX_PATH];
    GetModuleFileNameA(g_module, path, sizeof path);
    const char* slash = strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

void log(const char* format, ...)
{
    char path[MAX_PATH];
    if (!siblingPath(".log", path, sizeof path))
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (length < 0 || length > static_cast<int>(sizeof line) - 2)
        length = static_cast<int>(sizeof line) - 2;
    line[length++] = '\n';
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}

void copyText(char* to, const char* from)
{
    snprintf(to, kTextSize, "%s", from);
}

void setting(const char* key, const char* value)
{
    if (strcmp(key, "description") == 0)
        copyText(g_config.description, value);
    else if (strcmp(key, "major") == 0)
        g_config.majorVersion = atoi(value);
    else if (strcmp(key, "minor") == 0)
        g_config.minorVersion = atoi(value);
    else if (strcmp(key, "priority") == 0)
        g_config.priority = atoi(value);
    else if (strcmp(key, "detect") == 0)
        g_config.detect = atoi(value);
    else if (strcmp(key, "create") == 0)
        g_config.nullObject = strcmp(value, "null") == 0;
    else if (strcmp(key, "fatal") == 0)
        copyText(g_config.fatalStep, value);
}

[[maybe_unused]] void readConfig()
{
    g_config = Config();
    char path[MAX_PATH];
    if (!siblingPath(".txt", path, sizeof path))
        return;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    static char text[kConfigSize];
    DWORD read = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    text[read] = '\0';
    for (char* line = strtok(text, "\r\n"); line; line = strtok(nullptr, "\r\n")) {
        char* equals = strchr(line, '=');
        if (!equals)
            continue;
        *equals = '\0';
        setting(line, equals + 1);
    }
}

void maybeFatal(const char* step)
{
    if (strcmp(g_config.fatalStep, step) == 0)
        gllib::services().fatalError("testgl: fatal in %s (%s)", step, fileName());
}

// Whether the block holding object carries the launcher's guard word before it.
[[maybe_unused]] bool tracked(const void* object)
{
    return memcmp(static_cast<const char*>(object) - 4, "DAED", 4) == 0;
}

class TestRenderer final : public GlRenderer {
  public:
    void reserved() override { log("reserved"); }
    void describe(RendererInfo* info) override
    {
        log("describe");
        maybeFatal("describe");
        *info = RendererInfo{g_config.description, g_config.majorVersion, g_config.minorVersion,
                             g_config.priority};
    }
    unsigned char detect(int32_t options) override
    {
        log("detect %d", static_cast<int>(options));
        maybeFatal("detect");
        return static_cast<unsigned char>(g_config.detect);
    }
};

} // namespace

#ifndef TESTGL_WITHOUT_INIT
extern "C" __declspec(dllexport) void InitGl(GlServices* table)
{
    gllib::services() = *table;
    readConfig();
    log("InitGl");
    table->reserved3();
    table->reserved4();
    maybeFatal("init");
}
#endif

#ifndef TESTGL_WITHOUT_CREATE
extern "C" __declspec(dllexport) GlRenderer* CreateGl()
{
    log("CreateGl");
    maybeFatal("create");
    return g_config.nullObject ? nullptr : gllib::create<TestRenderer>(__FILE__, __LINE__);
}
#endif

#ifndef TESTGL_WITHOUT_DESTROY
extern "C" __declspec(dllexport) void DestroyGl(GlRenderer* renderer)
{
    log(!renderer ? "DestroyGl null" : tracked(renderer) ? "DestroyGl tracked" : "DestroyGl untracked");
    maybeFatal("destroy");
    gllib::destroy<TestRenderer>(renderer);
}
#endif

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = module;
    else if (reason == DLL_PROCESS_DETACH)
        log("unload");
    return TRUE;
}
