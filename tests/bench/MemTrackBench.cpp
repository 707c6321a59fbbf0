// Allocates and releases n tracked blocks (three per list entry, as an install list does) and
// prints the time ratio for doubling n.
#include "MemTrack.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

double secondsFor(int n)
{
    std::vector<void*> blocks(n);
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < n; ++i)
        blocks[i] = MT_ALLOC(16 + i % 48);
    for (int i = 0; i < n; ++i)
        MT_FREE(blocks[i]);
    QueryPerformanceCounter(&stop);
    return double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

} // namespace

int main()
{
    MemTrack::enable();
    secondsFor(10000);
    const int sizes[] = {150000, 300000, 600000}; // 50k, 100k, 200k entries of three blocks
    double times[3];
    for (int i = 0; i < 3; ++i) {
        times[i] = secondsFor(sizes[i]);
        printf("blocks %7d: %.3f s\n", sizes[i], times[i]);
    }
    printf("ratio 100k/50k entries: %.2f\n", times[1] / times[0]);
    printf("ratio 200k/100k entries: %.2f\n", times[2] / times[1]);
    return 0;
}
