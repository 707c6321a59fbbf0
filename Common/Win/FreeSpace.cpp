/*
 * Measures a drive's free bytes through a replaceable query and applies the strict room rule.
 */
#include "Win/FreeSpace.h"

namespace {

DiskFreeSpaceFunction g_diskFreeSpace = GetDiskFreeSpaceA;

} // namespace

bool getFreeSpace(const char* path, uint64_t& freeBytes)
{
    if (!path || !path[0])
        return false;
    // Only the first character is taken as the drive letter: D:\Games\Save gives the root D:\.
    const char root[] = {path[0], ':', '\\', '\0'};
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    if (!g_diskFreeSpace(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return false;
    // Widened to 64 bits before multiplying, so more than 4 GB free does not wrap.
    freeBytes = static_cast<uint64_t>(freeClusters) * bytesPerSector * sectorsPerCluster;
    return true;
}

bool fitsIn(uint64_t need, uint64_t freeBytes)
{
    return need < freeBytes;
}

void setDiskFreeSpaceFunction(DiskFreeSpaceFunction function)
{
    g_diskFreeSpace = function ? function : GetDiskFreeSpaceA;
}
