/*
 * Holds one GameRecord in file scope. load reports that nothing was read. The install directory is
 * fixed at C:\.
 */
#include "RegGame.h"

#include <cstring>

// Placeholder until the game record arrives.
namespace RegGame {
namespace {
GameRecord g_record;
}
GameRecord& record() { return g_record; }
void resetToDefaults() {}
bool load() { return false; }
void releaseRecord() {}
const char* installDirectory() { return "C:\\"; }
// Only the drive letter changes: with the default sourceRoot, 'D' gives D:\.
void setSourceDrive(char letter) { g_record.sourceRoot[0] = letter; }
void gameKeyPath(char* buffer) { strcpy(buffer, "Software\\Brightmoor\\Talvorn Ashkeld OEM"); }
const char* installedToValueName() { return "Installed To:"; }
} // namespace RegGame
