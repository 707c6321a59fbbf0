// Tracked heap allocation: guard words around every block, fatal reports on misuse.
#pragma once
#include <cstddef>
#include <new>
#include <utility>

namespace MemTrack {

constexpr unsigned kGuardWord = 0x44454144; // reads "DAED" in memory
constexpr unsigned char kFreshFill = 0xCD;
constexpr unsigned char kReleasedFill = 0xDE;

void enable();
// At the end of a run: one debugger output line per block still allocated, oldest first, with
// the file and line it is charged to, then a summary line. Nothing when every block was released.
void report();
void* allocate(size_t size, const char* file, int line);
void release(void* pointer);
void add(void* address, size_t size, const char* file, int line);
int del(void* address);
void* newOwner(void* address, const char* file, int line);
void* allocateFor(size_t size, const char* file, int line);
void releaseFor(void* pointer);

// Figures for tests and the leak-report hook.
bool enabled();
unsigned allocationCount();
unsigned liveBytes();
unsigned liveBlocks();
unsigned releaseCount();

} // namespace MemTrack

#define MT_ALLOC(size) MemTrack::allocate((size), __FILE__, __LINE__)
#define MT_FREE(pointer) MemTrack::release(pointer)

// Tracked copy of a C string (null stays null).
char* mtStrdup(const char* text, const char* file, int line);
#define MT_STRDUP(text) mtStrdup((text), __FILE__, __LINE__)

// A tracked block owned by one scope and released when it ends. ref() serves calls that may
// replace the block by a larger one (the directory queries).
class TrackedText {
  public:
    explicit TrackedText(char* adopted) : text_(adopted) {}
    ~TrackedText() { MemTrack::release(text_); }
    TrackedText(const TrackedText&) = delete;
    TrackedText& operator=(const TrackedText&) = delete;
    char* get() const { return text_; }
    char*& ref() { return text_; }

  private:
    char* text_;
};

// A tracked block of size bytes holding the empty text.
char* mtText(size_t size, const char* file, int line);
#define MT_TEXT(size) mtText((size), __FILE__, __LINE__)

// Tracked construction of one object.
template <class T, class... Args> T* mtNew(const char* file, int line, Args&&... args)
{
    void* memory = MemTrack::allocate(sizeof(T), file, line);
    return new (memory) T(std::forward<Args>(args)...);
}
template <class T> void mtDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    MemTrack::release(object);
}
#define MT_NEW(T, ...) mtNew<T>(__FILE__, __LINE__, ##__VA_ARGS__)
