// The renderer library protocol shared by the launcher and the game's "gl_*.dll" libraries.
//
// A renderer library exports three undecorated cdecl entry points:
//   InitGl(GlServices*)   called first; the table lives only until the library is unloaded
//   CreateGl()            returns a renderer object, or null
//   DestroyGl(renderer)   releases the object (also called with null), once per load
// The launcher calls the object's describe and detect through its table of virtual functions
// by slot position, with the member-call convention of the platform (thiscall on i686).
#pragma once

#include <cstddef>
#include <cstdint>

// What a renderer tells the launcher about itself. The description belongs to the library and
// stays valid until DestroyGl.
struct RendererInfo {
    const char* description;
    int32_t majorVersion;
    int32_t minorVersion;
    int32_t priority; // larger is better
};

// The services a library receives in InitGl: every block it allocates comes from slot 0 and goes
// back through slot 1; slot 2 ends the program with a printf-style message.
struct GlServices {
    void* (*allocate)(size_t size, const char* file, int line);
    void (*release)(void* block);
    void (*fatalError)(const char* format, ...);
    void (*reserved3)();
    void (*reserved4)();
    void (*unused[13])();
};

constexpr int kGlServiceSlots = 18;

// A renderer object. Slot 0 is kept for the library's own use and is never called by the launcher.
// No virtual destructor: GCC would give it two slots and move describe and detect; the objects are
// released through DestroyGl instead.
class GlRenderer {
  public:
    virtual void reserved() {}                         // slot 0
    virtual void describe(RendererInfo* info) = 0;     // slot 1
    virtual unsigned char detect(int32_t options) = 0; // slot 2: 1 when usable on this machine

  protected:
    GlRenderer() = default;
    ~GlRenderer() = default;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;
};

constexpr int kDescribeSlot = 1;
constexpr int kDetectSlot = 2;

using InitGlFunction = void (*)(GlServices* services);
using CreateGlFunction = GlRenderer* (*)();
using DestroyGlFunction = void (*)(GlRenderer* renderer);

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(GlServices) == kGlServiceSlots * 4 && sizeof(GlServices) == 72, "18 slots of 4 bytes");
static_assert(sizeof(RendererInfo) == 16, "four 32-bit words");
static_assert(offsetof(RendererInfo, priority) == 12, "priority is the fourth word");
#endif
static_assert(sizeof(GlRenderer) == sizeof(void*),
              "an object starts with its table pointer and holds nothing else");
