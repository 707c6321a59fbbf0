// Allocates and releases n tracked blocks (three per list entry, as an install list does) and
// prints the time ratio for doubling n.
#include "Core/MemTrack.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double seconds(const LARGE_INTEGER& start, const LARGE_INTEGER& stop)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

double secondsFor(int n)
{
    std::vector<void*> blocks(n);
    LARGE_INTEGER start, stop;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < n; ++i)
        blocks[i] = MT_ALLOC(16 + i % 48);
    for (int i = 0; i < n; ++i)
        MT_FREE(blocks[i]);
    QueryPerformanceCounter(&stop);
    return seconds(start, stop);
}

// The same allocations straight from the process heap: what the platform itself costs.
double bareSecondsFor(int n)
{
    std::vector<void*> blocks(n);
    HANDLE heap = GetProcessHeap();
    LARGE_INTEGER start, stop;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < n; ++i)
        blocks[i] = HeapAlloc(heap, 0, 16 + i % 48 + 8);
    for (int i = 0; i < n; ++i)
        HeapFree(heap, 0, blocks[i]);
    QueryPerformanceCounter(&stop);
    return seconds(start, stop);
}

// Runs one measurement in a fresh process, so the records that earlier, smaller runs left
// behind (released records are kept for good) do not weigh on a larger run.
bool measureInChild(int blocks, double& tracked, double& bare)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    char commandLine[MAX_PATH + 32];
    snprintf(commandLine, sizeof commandLine, "\"%s\" %d", self, blocks);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child;
    bool started =
        CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
    CloseHandle(writeEnd);
    char output[128] = "";
    DWORD got = 0;
    if (started) {
        ReadFile(readEnd, output, sizeof output - 1, &got, nullptr);
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    CloseHandle(readEnd);
    output[got] = '\0';
    return started && sscanf(output, "%lf %lf", &tracked, &bare) == 2;
}

constexpr int kRounds = 5;

} // namespace

int main(int argc, char** argv)
{
    MemTrack::enable();
    secondsFor(10000);
    if (argc > 1) {
        int blocks = atoi(argv[1]);
        double tracked = secondsFor(blocks);
        printf("%f %f\n", tracked, bareSecondsFor(blocks));
        return 0;
    }
    const int sizes[] = {150000, 300000, 600000}; // 50k, 100k, 200k entries of three blocks
    double times[3];
    double bare[3];
    for (int i = 0; i < 3; ++i) {
        times[i] = bare[i] = 1e9;
        for (int round = 0; round < kRounds; ++round) { // the best of several runs: least disturbed
            double tracked, heap;
            if (!measureInChild(sizes[i], tracked, heap))
                return 1;
            times[i] = tracked < times[i] ? tracked : times[i];
            bare[i] = heap < bare[i] ? heap : bare[i];
        }
        printf("blocks %7d: tracked %.3f s, bare heap %.3f s\n", sizes[i], times[i], bare[i]);
    }
    printf("ratio 100k/50k entries: tracked %.2f, bare heap %.2f\n", times[1] / times[0], bare[1] / bare[0]);
    printf("ratio 200k/100k entries: tracked %.2f, bare heap %.2f\n", times[2] / times[1], bare[2] / bare[1]);
    return 0;
}
