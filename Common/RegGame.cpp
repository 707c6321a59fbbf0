#include "RegGame.h"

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
void setSourceDrive(char letter) { g_record.sourceRoot[0] = letter; }
} // namespace RegGame
