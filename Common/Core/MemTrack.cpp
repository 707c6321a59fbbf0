/*
 * Tracks heap blocks so that leaks show in a report and double releases and overruns end in a
 * fatal report. allocate takes four spare bytes on each side of the caller's block. While tracking
 * is enabled, add charges the block to a file and line, fills it, writes guard words around it,
 * and records it on a live list and in an address table. del checks the guards and moves the
 * record to a released list before release hands the region back. Records are never freed. The
 * lists and table change only under one reentrant lock.
 */
#include "Core/MemTrack.h"

#include "Core/Fatal.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <mutex>
#endif

namespace {

// Process heap access, kept apart so the tracker also builds natively.
void* heapTake(size_t size)
{
#ifdef _WIN32
    return HeapAlloc(GetProcessHeap(), 0, size);
#else
    return malloc(size);
#endif
}

void heapGive(void* block)
{
#ifdef _WIN32
    HeapFree(GetProcessHeap(), 0, block);
#else
    free(block);
#endif
}

// One block's charge: address is the caller's pointer and size leaves out the guard words. A
// released record is linked through next only.
struct Record {
    void* address;
    const char* file;
    size_t size;
    int line;
    Record* next;     // list order, newest first
    Record* previous; // live list only, for unlinking in place
    Record* hashNext; // bucket chain
    bool live;
};

// Records findable by address: an intrusive chained hash table that grows by doubling.
class AddressTable {
  public:
    void insert(Record* record)
    {
        // The table allows one record per bucket on average. The first insert sets up 1024
        // buckets; the 1025th insert doubles them to 2048.
        if (count_ + 1 > capacity_)
            grow();
        Record*& head = buckets_[bucketOf(record->address)];
        record->hashNext = head;
        head = record;
        ++count_;
    }

    Record* find(const void* address) const
    {
        // Before the first insert there are no buckets, so every lookup misses.
        if (!buckets_)
            return nullptr;
        for (Record* r = buckets_[bucketOf(address)]; r; r = r->hashNext)
            if (r->address == address)
                return r;
        return nullptr;
    }

    void remove(Record* record)
    {
        // The record must be in the table, because the walk stops only on finding it.
        Record** link = &buckets_[bucketOf(record->address)];
        while (*link != record)
            link = &(*link)->hashNext;
        *link = record->hashNext;
        --count_;
    }

  private:
    // Fibonacci hashing: the high bits of the product spread neighbouring addresses.
    size_t bucketOf(const void* address) const
    {
        uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)) * 0x9E3779B97F4A7C15ull;
        // With shift_ at 10, the top ten bits of the product give a bucket from 0 to 1023, always
        // inside capacity_.
        return static_cast<size_t>(value >> (64 - shift_));
    }

    void grow()
    {
        size_t newCapacity = capacity_ ? capacity_ * 2 : 1024;
        int newShift = shift_ ? shift_ + 1 : 10;
        auto** fresh = static_cast<Record**>(heapTake(newCapacity * sizeof(Record*)));
        if (!fresh)
            fatalError("new !mem size = %d", static_cast<int>(newCapacity * sizeof(Record*)));
        memset(fresh, 0, newCapacity * sizeof(Record*));
        Record** old = buckets_;
        size_t oldCapacity = capacity_;
        buckets_ = fresh;
        capacity_ = newCapacity;
        shift_ = newShift;
        // Every record is rehashed before the old array goes back, since bucketOf now takes one
        // more bit.
        for (size_t i = 0; i < oldCapacity; ++i) {
            for (Record* r = old[i]; r;) {
                Record* following = r->hashNext;
                Record*& head = buckets_[bucketOf(r->address)];
                r->hashNext = head;
                head = r;
                r = following;
            }
        }
        if (old)
            heapGive(old);
    }

    Record** buckets_ = nullptr;
    size_t capacity_ = 0;
    int shift_ = 0; // capacity_ == 1 << shift_
    size_t count_ = 0;
};

// Records are never given back, so they are carved from large heap blocks.
class RecordPool {
  public:
    Record* take()
    {
        // used_ starts full, so the first take carves a block. Earlier blocks stay, as their
        // records are never returned. A null goes back to add, which raises the fatal report.
        if (used_ == kRecordsPerBlock) {
            block_ = static_cast<Record*>(heapTake(kRecordsPerBlock * sizeof(Record)));
            if (!block_)
                return nullptr;
            used_ = 0;
        }
        return &block_[used_++];
    }

  private:
    static constexpr size_t kRecordsPerBlock = 4096;
    Record* block_ = nullptr;
    size_t used_ = kRecordsPerBlock;
};

struct TrackerState {
    bool enabled = false;
    Record* live = nullptr;
    Record* released = nullptr;
    AddressTable byAddress; // the newest record of each address, live or released
    RecordPool records;
    unsigned allocations = 0;
    unsigned liveBytes = 0;
    unsigned liveBlocks = 0;
    unsigned releases = 0;
};

TrackerState& state()
{
    // A local static is built on first use, so it is ready even for allocations made during static
    // initialisation.
    static TrackerState tracker;
    return tracker;
}

// One thread copies files while another runs the dialogs, so the tracker's lists and table are
// changed under one lock, which its thread may enter again (a fatal report raised while it is
// held): a critical section, or on the host a recursive mutex.
#ifdef _WIN32
CRITICAL_SECTION& trackerSection()
{
    static struct Section {
        Section() { InitializeCriticalSection(&value); }
        CRITICAL_SECTION value;
    } shared;
    return shared.value;
}
void lockTracker()
{
    EnterCriticalSection(&trackerSection());
}
void unlockTracker()
{
    LeaveCriticalSection(&trackerSection());
}
#else
std::recursive_mutex& trackerMutex()
{
    static std::recursive_mutex shared;
    return shared;
}
void lockTracker()
{
    trackerMutex().lock();
}
void unlockTracker()
{
    trackerMutex().unlock();
}
#endif

// Holds the tracker lock for one scope, so every return path unlocks it.
class TrackerLock {
  public:
    TrackerLock() { lockTracker(); }
    ~TrackerLock() { unlockTracker(); }
    TrackerLock(const TrackerLock&) = delete;
    TrackerLock& operator=(const TrackerLock&) = delete;
};

constexpr const char* kOwnFile = "Common/MemTrack";
constexpr int kAllocateForLine = 253;
constexpr size_t kReportLineSize = 512;

void writeGuard(unsigned char* at)
{
    const uint32_t guard = MemTrack::kGuardWord;
    // memcpy is used because the guard at bytes + size need not be four-byte aligned.
    memcpy(at, &guard, sizeof guard);
}

bool guardIntact(const unsigned char* at)
{
    uint32_t word;
    memcpy(&word, at, sizeof word);
    return word == MemTrack::kGuardWord;
}

void unlinkLive(TrackerState& s, Record* record)
{
    // previous points to the newer neighbour and next to the older one, so removing the newest
    // record moves s.live to the record after it.
    if (record->previous)
        record->previous->next = record->next;
    else
        s.live = record->next;
    if (record->next)
        record->next->previous = record->previous;
}

// The record stays findable by its address as the newest one, now released.
void pushReleased(TrackerState& s, Record* record)
{
    record->live = false;
    record->previous = nullptr;
    record->next = s.released;
    s.released = record;
}

// One line of the leak report to the debugger output (stderr in the native builds); a longer
// line is cut at the buffer's end.
void reportLine(const char* format, ...)
{
    char line[kReportLineSize];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
#ifdef _WIN32
    OutputDebugStringA(line);
#else
    fputs(line, stderr);
#endif
}

} // namespace

namespace MemTrack {

void enable()
{
    TrackerState& s = state();
    // Only the first call resets allocations and the live figures. Blocks taken before it carry no
    // record.
    if (s.enabled)
        return;
    s.allocations = 0;
    s.liveBytes = 0;
    s.liveBlocks = 0;
    s.enabled = true;
}

void report()
{
    TrackerLock lock;
    TrackerState& s = state();
    if (!s.live)
        return;
    // s.live is the newest record. Walking next reaches the oldest, then previous leads back, so
    // the report runs oldest first.
    const Record* oldest = s.live;
    while (oldest->next)
        oldest = oldest->next;
    for (const Record* r = oldest; r; r = r->previous)
        reportLine("MemTrack::report leak %p size %u at %s(%d)\n", r->address, static_cast<unsigned>(r->size),
                   r->file, r->line);
    reportLine("MemTrack::report %u blocks, %u bytes not released\n", s.liveBlocks, s.liveBytes);
}

void* allocate(size_t size, const char* file, int line)
{
    // With size 10 the region is 18 bytes, and the caller gets region + 4.
    auto* region = static_cast<unsigned char*>(heapTake(size + 8));
    if (!region)
        fatalError("new !mem size = %d", static_cast<int>(size));
    unsigned char* caller = region + 4;
    // Without tracking no guards are written, yet release still steps back four bytes to the start
    // of the region.
    if (state().enabled)
        add(caller, size, file, line);
    return caller;
}

void add(void* address, size_t size, const char* file, int line)
{
    TrackerLock lock;
    TrackerState& s = state();
    Record* record = s.records.take();
    if (!record)
        fatalError("MemTrack::add(%p %d %d %s)", address, static_cast<int>(size), line, file);
    *record = Record{address, file, size, line, s.live, nullptr, nullptr, true};
    if (s.live)
        s.live->previous = record;
    s.live = record;
    // One record per address stays in the table, so the released record of a reused address drops
    // out of it and keeps only its released-list link. A double delete is then judged against the
    // new record.
    if (Record* older = s.byAddress.find(address)) // a released block whose address came back
        s.byAddress.remove(older);
    s.byAddress.insert(record);
    ++s.allocations;
    s.liveBytes += static_cast<unsigned>(size);
    ++s.liveBlocks;
    auto* bytes = static_cast<unsigned char*>(address);
    memset(bytes, kFreshFill, size);
    writeGuard(bytes - 4);
    writeGuard(bytes + size);
}

int del(void* address)
{
    TrackerLock lock;
    TrackerState& s = state();
    // Only the newest record of an address is findable: an address never recorded ends in one
    // fatal report, and one already released ends in the double-delete report.
    Record* record = s.byAddress.find(address);
    if (!record)
        fatalError("MemTrack::del non-recorded allocation: %p", address);
    if (!record->live)
        fatalError("MemTrack::del double delete: %p %08d %08d %s", address, static_cast<int>(record->size),
                   record->line, record->file);
    unlinkLive(s, record);
    pushReleased(s, record);
    s.liveBytes -= static_cast<unsigned>(record->size);
    --s.liveBlocks;
    auto* bytes = static_cast<unsigned char*>(address);
    if (!guardIntact(bytes - 4) || !guardIntact(bytes + record->size))
        fatalError("MemTrack::del(%p) corrupt/overrun allocation", address);
    // The whole region is overwritten, both guards included, which is 8 bytes more than the block.
    memset(bytes - 4, kReleasedFill, record->size + 8);
    // Returns the running count of releases; the first release returns 1.
    return static_cast<int>(++s.releases);
}

void release(void* pointer)
{
    if (!pointer)
        return;
    if (state().enabled)
        del(pointer);
    // The region starts four bytes before the caller's pointer, where allocate took it.
    heapGive(static_cast<unsigned char*>(pointer) - 4);
}

void* newOwner(void* address, const char* file, int line)
{
    TrackerLock lock;
    Record* record = state().byAddress.find(address);
    // Only a live block can change owner; an unknown or released address ends in a fatal report.
    if (!record || !record->live)
        fatalError("MemTrack::newOwner !find ptr %p file '%s': %d", address, file, line);
    record->file = file;
    record->line = line;
    return address;
}

void* allocateFor(size_t size, const char* file, int line)
{
    // The block is charged to this file first and then moved at once to the caller's file and
    // line. Tracking must be enabled, or newOwner finds no record.
    void* block = allocate(size, kOwnFile, kAllocateForLine);
    return newOwner(block, file, line);
}

void releaseFor(void* pointer)
{
    release(pointer);
}

bool enabled()
{
    return state().enabled;
}
unsigned allocationCount()
{
    return state().allocations;
}
unsigned liveBytes()
{
    return state().liveBytes;
}
unsigned liveBlocks()
{
    return state().liveBlocks;
}
unsigned releaseCount()
{
    return state().releases;
}

} // namespace MemTrack

char* mtText(size_t size, const char* file, int line)
{
    // A size of 0 still takes one byte, so the empty text has room for its NUL.
    auto* text = static_cast<char*>(MemTrack::allocate(size > 0 ? size : 1, file, line));
    text[0] = '\0';
    return text;
}

char* mtStrdup(const char* text, const char* file, int line)
{
    if (!text)
        return nullptr;
    size_t length = strlen(text);
    // length + 1 copies the NUL along, so "abc" takes four bytes.
    auto* copy = static_cast<char*>(MemTrack::allocate(length + 1, file, line));
    memcpy(copy, text, length + 1);
    return copy;
}
