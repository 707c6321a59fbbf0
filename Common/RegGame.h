// The game's registry record, the disc search and the uninstall entry.
#pragma once
#include <cstdint>

struct GameRecord {
    char* installDirectory = nullptr;
    char sourceRoot[16] = "C:\\";
    unsigned char installed = 0;
    int32_t installSize = 0;
    char* videoCardDescription = nullptr;
    int32_t videoCardNumber = 6;
    int32_t videoCardMajorVersion = 1;
    int32_t videoCardMinorVersion = 0;
};

namespace RegGame {

// Room gameKeyPath needs, and the size of the path findSourceFile builds and hands back.
constexpr int kGameKeyPathSize = sizeof "Software\\Brightmoor\\Talvorn Ashkeld OEM";
constexpr int kSourcePathSize = 256;

GameRecord& record();

void resetToDefaults();
bool load();
bool save();
bool deleteRecord();
void releaseRecord();

const char* installDirectory();
void setInstallDirectory(const char* directory);
void setSourceDrive(char letter);
void setInstalled(unsigned char installed);
void setInstallSize(int size);
void setVideoCardDescription(const char* description);
void setVideoCardNumber(int number);
void setVideoCardMajorVersion(int version);
void setVideoCardMinorVersion(int version);

void gameKeyPath(char* buffer);
const char* installedToValueName();
bool gameExecutablePresent();
bool findSourceFile(const char* relativeName, const char* caption, const char* prompt, char* outPath);

char* uninstallKeyPath();
bool createUninstallEntry();
bool deleteUninstallEntry();

} // namespace RegGame
