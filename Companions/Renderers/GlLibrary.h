// What every renderer library of ours shares: the launcher's services kept from InitGl, and the
// renderer object allocated and released through them.
#pragma once
#include "Core/GlApi.h"

#include <new>

namespace gllib {

// The table InitGl was handed, copied: the launcher's copy lives only while it probes.
inline GlServices& services()
{
    static GlServices table = {};
    return table;
}

// A renderer object in a block of the launcher's tracked memory, charged to file and line.
template <class Renderer> GlRenderer* create(const char* file, int line)
{
    void* memory = services().allocate ? services().allocate(sizeof(Renderer), file, line) : nullptr;
    return memory ? new (memory) Renderer : nullptr;
}

template <class Renderer> void destroy(GlRenderer* renderer)
{
    if (!renderer)
        return;
    static_cast<Renderer*>(renderer)->~Renderer();
    services().release(renderer);
}

} // namespace gllib

// The three entry points of a library around one renderer class.
#define GL_LIBRARY_ENTRY_POINTS(Renderer)                                                                    \
    extern "C" __declspec(dllexport) void InitGl(GlServices* table)                                          \
    {                                                                                                        \
        gllib::services() = *table;                                                                          \
    }                                                                                                        \
    extern "C" __declspec(dllexport) GlRenderer* CreateGl()                                                  \
    {                                                                                                        \
        return gllib::create<Renderer>(__FILE__, __LINE__);                                                  \
    }                                                                                                        \
    extern "C" __declspec(dllexport) void DestroyGl(GlRenderer* renderer)                                    \
    {                                                                                                        \
        gllib::destroy<Renderer>(renderer);                                                                  \
    }
