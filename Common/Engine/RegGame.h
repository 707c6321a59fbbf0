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
    uint16_t language = 0; // the LANGID of the texts the game was installed with; 0 for none
};

namespace RegGame {

// Room gameKeyPath needs, and the size of the path the disc search builds and hands back.
constexpr int kGameKeyPathSize = sizeof "Software\\Brightmoor\\Talvorn Ashkeld OEM";
constexpr int kSourcePathSize = 256;

GameRecord& record();

// A process that may not write the machine (the launcher with the player's rights) keeps what it
// would save or forget in memory for its run: the best card found when the Video Card dialog
// opens, a record whose game program has gone, a disc drive found elsewhere. The next action with
// administrator rights writes the record as it finds it. Writing is the default.
void keepChangesInMemory(bool inMemory);
bool changesKeptInMemory();

void resetToDefaults();
bool load();
// Writes the record; with changes kept in memory, writes nothing and succeeds.
bool save();
// The record, the publisher key when it is left empty, and the uninstall entry; with changes kept
// in memory, only forgets the record.
bool deleteRecord();
void releaseRecord();

const char* installDirectory();
void setInstallDirectory(const char* directory);
// After the texts changed language: an install directory that is the texts' default (none was
// read or set) is taken from the texts again when next asked for.
void retextDefaultDirectory();
void setSourceDrive(char letter);
void setInstalled(unsigned char installed);
void setInstallSize(int size);
void setVideoCardDescription(const char* description);
void setVideoCardNumber(int number);
void setVideoCardMajorVersion(int version);
void setVideoCardMinorVersion(int version);
// Saved as the value "Language" (REG_DWORD) beside the others, and only when not 0.
void setLanguage(uint16_t language);
// Sets the chosen renderer's four values and saves the record: the one way a card is recorded.
bool recordVideoCard(int number, int majorVersion, int minorVersion, const char* description);

void gameKeyPath(char* buffer);
const char* installedToValueName();
// The language the record keeps, read from the registry as it is now, without loading the record:
// 0 when there is no record or no such value, or, with a folder, when the record names another.
uint16_t recordedLanguage(const char* folder = nullptr);
bool gameExecutablePresent();

// Asked after every fruitless scan for a file of the disc: true to look again, false to give up.
using DiscPrompt = bool (*)(void* context);
// Looks for relativeName under the record's source root, then on the CD-ROM drives a to z, and
// asks through prompt (null: give up at once) after every fruitless scan. True when found:
// outPath (null, or at least kSourcePathSize bytes) then holds the full path, a drive letter found
// by the scan in lower case. False, with an empty outPath, when the player gave up or the path
// does not fit. With recordDrive, a drive found other than the recorded one is recorded and saved.
bool searchDisc(const char* relativeName, DiscPrompt prompt, void* context, bool recordDrive, char* outPath);
// In the elevated copy the disc search reads the recorded source root only when CdScan trusts it
// (a CD-ROM drive, or the root this program was started from); any other root is passed over
// for the scan of the CD-ROM drives, and the drive found replaces it whole. Off by default.
void setDiscOnly(bool discOnly);
bool discOnly();
// The search of the install and the main dialog: the prompt is a message box with caption and
// prompt text, and the drive found is recorded.
bool findSourceFile(const char* relativeName, const char* caption, const char* prompt, char* outPath);

char* uninstallKeyPath();
// The game's entry in the system's list of installed programs: its name, the uninstaller's command,
// the launcher's icon, version, publisher, folder and installedBytes in KiB (rounded up), with the
// list's Change and Repair buttons turned off; and, for the removal, the folders outside the game
// folder that installs into this folder made (foldersMade, a TextList of full paths, null for
// none, joined to the list an earlier install into the same folder left). One message box when
// the registry refuses it.
bool createUninstallEntry(uint64_t installedBytes, const char* foldersMade = nullptr);
bool deleteUninstallEntry();

// What the removal of the game in folder may delete, by the keys themselves (only administrators
// may change them), whatever a log names: the record when its "Installed To:" names folder, the
// uninstall entry when its "InstallLocation" does. A key that is not there counts as deleted.
// deleteRecordOf deletes as deleteRecord does, the uninstall entry only when it names folder;
// both are false, with nothing deleted, when their key names another folder or none.
bool deleteRecordOf(const char* folder);
bool deleteUninstallEntryOf(const char* folder);
// The folders outside folder that installs into it made, as the uninstall entry of that folder
// lists them: a tracked TextList, empty when the entry names another folder or none.
char* foldersMadeFor(const char* folder);

} // namespace RegGame
