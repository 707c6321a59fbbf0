/*
 * Keeps the game's install record in one global and moves it between memory and the game's key
 * under HKEY_LOCAL_MACHINE. load reads every value or fails, save writes them all back, and
 * keepChangesInMemory turns save and deleteRecord into memory-only steps. Until a directory is
 * loaded or set, the install directory is filled lazily from the texts' default. A second key, the
 * system's uninstall entry, holds display details and the folders the install made. Deletions that
 * name a folder first check that the key is gone or records that folder, and searchDisc finds
 * source files on the recorded drive or by scanning drives.
 */
#include "Engine/RegGame.h"

#include "Core/GameFiles.h"
#include "Core/GameKeys.h"
#include "Core/MemTrack.h"
#include "Core/StrTable.h"
#include "Core/TextList.h"
#include "Win/AppInst.h"
#include "Win/CdScan.h"
#include "Win/MsgBox.h"
#include "Win/PathName.h"
#include "Win/Registry.h"
#include "Win/SysDirs.h"

#include <windows.h>

#include <cstring>

namespace {

using GameKeys::kGameName;
using GameKeys::kPublisherKey;
using GameKeys::kUninstallRoot;
constexpr const char* kIconSource = "Launcher.exe,0"; // the first icon of the launcher in the game folder
constexpr const char* kDisplayVersion = "1.0";
constexpr const char* kPublisher = "Brightmoor";
constexpr DWORD kButtonOff = 1; // NoModify, NoRepair: the list offers no Change or Repair
constexpr uint64_t kKibibyte = 1024;
// Also the root searchDisc falls back to when the recorded one is not usable.
constexpr const char* kDefaultSourceRoot = "C:\\";
constexpr const char* kDefaultVideoCard = "Software";

constexpr const char* kInstalledTo = "Installed To:";
constexpr const char* kInstalledFrom = "Installed From:";
constexpr const char* kInstalledFlag = "Ashkeld Installed";
constexpr const char* kInstallSize = "Install Size:";
constexpr const char* kVideoCardDescription = "Video Card Description:";
constexpr const char* kVideoCardNumber = "Video Card Number";
constexpr const char* kVideoCardMajor = "Video Card Major Version:";
constexpr const char* kVideoCardMinor = "Video Card Minor Version:";
constexpr const char* kLanguage = "Language";
// A LANGID is 16 bits, so a larger DWORD is read as no language.
constexpr DWORD kLargestLanguage = 0xFFFF;
constexpr const char* kInstallLocation = "InstallLocation";
constexpr const char* kUninstallString = "UninstallString";
constexpr const char* kFoldersMade = "FoldersMade";

// Large enough for every size readFixed is given, which is 1 or 4.
constexpr size_t kScratchSize = 16;

GameRecord g_record;
// While set, save writes nothing and reports success, and deleteRecord only resets the record.
bool g_inMemory = false;
// While set, searchDisc uses the recorded root only when CdScan trusts it.
bool g_discOnly = false;
bool g_directoryFromTexts = false; // the install directory is the default the texts give

// Returns a tracked block the caller frees; with an empty separator the two texts are simply
// concatenated.
char* joined(const char* first, const char* separator, const char* second)
{
    auto* text = static_cast<char*>(MT_ALLOC(strlen(first) + strlen(separator) + strlen(second) + 1));
    strcpy(text, first);
    strcat(text, separator);
    strcat(text, second);
    return text;
}

// field must be null or a tracked block.
void replaceText(char*& field, const char* text)
{
    MT_FREE(field);
    field = MT_STRDUP(text);
}

char* defaultInstallDirectory()
{
    const char* configured = getText(Str::defaultInstallDirectory);
    // The eight spare bytes cover a backslash that may be added and the terminator.
    auto* directory = static_cast<char*>(MT_ALLOC(strlen(configured) + 8));
    strcpy(directory, configured);
    if (!PathName::endsWithBackslash(directory))
        strcat(directory, "\\");
    char* windows = nullptr;
    int capacity = 0;
    // The default keeps its folders but moves to the drive Windows is on: the text "C:\Games\X"
    // with Windows on D: gives "D:\Games\X\".
    if (getWindowsDir(windows, capacity, 0) && strchr(windows, '\\') && strlen(directory) > 1)
        directory[0] = windows[0];
    MT_FREE(windows);
    return directory;
}

// A text value read whole into a fresh buffer; the field changes only when the read succeeds.
bool readText(Registry& key, const char* name, char*& field)
{
    DWORD size = 0;
    // This first query passes no buffer and only learns the size; the second fills the new buffer
    // and updates size.
    if (!key.queryValue(name, REG_SZ, nullptr, &size))
        return false;
    auto* text = static_cast<char*>(MT_ALLOC(size + 1));
    if (!key.queryValue(name, REG_SZ, text, &size)) {
        MT_FREE(text);
        return false;
    }
    text[size] = '\0'; // a value stored without its terminator still ends here
    MT_FREE(field);
    field = text;
    return true;
}

// A value of at most `size` bytes, taken into a zeroed scratch first so a refused or shorter
// value never leaves part of itself in the field.
bool readFixed(Registry& key, const char* name, void* field, DWORD size)
{
    unsigned char scratch[kScratchSize] = {};
    // got limits the read to size bytes, and size must not exceed kScratchSize.
    DWORD got = size;
    if (!key.queryValue(name, REG_BINARY, scratch, &got))
        return false;
    // Copies all size bytes, so a shorter value leaves the rest of the field zero.
    memcpy(field, scratch, size);
    return true;
}

bool readSourceRoot(Registry& key)
{
    char scratch[kScratchSize + 1] = {};
    // The read may take no more than the recorded root's text and its terminator: with "C:\" that
    // is 4 bytes.
    DWORD size = static_cast<DWORD>(strlen(g_record.sourceRoot) + 1);
    if (!key.queryValue(kInstalledFrom, REG_SZ, scratch, &size))
        return false;
    // Ends the text after the bytes read, whether or not a terminator was among them.
    scratch[size] = '\0';
    strcpy(g_record.sourceRoot, scratch);
    return true;
}

bool readInstallDirectory(Registry& key)
{
    if (!readText(key, kInstalledTo, g_record.installDirectory))
        return false;
    // A loaded directory is no longer the texts' default, so retextDefaultDirectory leaves it
    // alone.
    g_directoryFromTexts = false;
    return true;
}

bool readValues(Registry& key)
{
    // Stops at the first value that cannot be read; fields read before it keep their new contents.
    return readInstallDirectory(key) && readSourceRoot(key) &&
           readFixed(key, kInstalledFlag, &g_record.installed, 1) &&
           readFixed(key, kInstallSize, &g_record.installSize, 4) &&
           readText(key, kVideoCardDescription, g_record.videoCardDescription) &&
           readFixed(key, kVideoCardNumber, &g_record.videoCardNumber, 4) &&
           readFixed(key, kVideoCardMajor, &g_record.videoCardMajorVersion, 4) &&
           readFixed(key, kVideoCardMinor, &g_record.videoCardMinorVersion, 4);
}

// The value "Language" when it is a REG_DWORD that holds a LANGID; else 0.
uint16_t readLanguage(HKEY key)
{
    DWORD type = REG_NONE;
    DWORD language = 0;
    DWORD size = sizeof language;
    // A failed read, another type, another size or a value above 0xFFFF all yield 0, which
    // writeLanguage treats as no language.
    if (RegQueryValueExA(key, kLanguage, nullptr, &type, reinterpret_cast<BYTE*>(&language), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof language || language > kLargestLanguage)
        return 0;
    return static_cast<uint16_t>(language);
}

bool writeText(Registry& key, const char* name, const char* text)
{
    // The size counts the terminator.
    return key.setValue(name, REG_SZ, text, static_cast<DWORD>(strlen(text) + 1));
}

bool writeNumber(Registry& key, const char* name, DWORD number)
{
    return key.setValue(name, REG_DWORD, &number, sizeof number);
}

// Whole KiB, rounded up; a size past what the value holds shows as the largest it can.
DWORD kibibytes(uint64_t bytes)
{
    // For 1025 bytes, 1 whole KiB plus 1 for the remainder gives 2; 0 bytes gives 0.
    uint64_t kib = bytes / kKibibyte + (bytes % kKibibyte != 0);
    return kib > MAXDWORD ? MAXDWORD : static_cast<DWORD>(kib);
}

// The install directory as the list shows a folder: without the trailing backslash, except at a
// drive's root ("C:" alone would name the drive's current folder).
char* installLocation()
{
    char* location = MT_STRDUP(RegGame::installDirectory());
    size_t length = strlen(location);
    // "C:\Games\X\" becomes "C:\Games\X", while "C:\" stays as it is because the character before
    // its backslash is the colon.
    if (length > 1 && location[length - 1] == '\\' && location[length - 2] != ':')
        location[length - 1] = '\0';
    return location;
}

// What the system's list of installed programs shows beside the name.
bool writeDetails(Registry& key, uint64_t installedBytes)
{
    TrackedText icon(joined(RegGame::installDirectory(), "", kIconSource));
    TrackedText location(installLocation());
    // Stops at the first write that fails.
    return writeText(key, "DisplayIcon", icon.get()) && writeText(key, "DisplayVersion", kDisplayVersion) &&
           writeText(key, "Publisher", kPublisher) && writeText(key, kInstallLocation, location.get()) &&
           writeNumber(key, "EstimatedSize", kibibytes(installedBytes)) &&
           writeNumber(key, "NoModify", kButtonOff) && writeNumber(key, "NoRepair", kButtonOff);
}

bool writeValues(Registry& key)
{
    // The sizes match what readValues takes: one byte for the flag and four for each number.
    return writeText(key, kInstalledTo, RegGame::installDirectory()) &&
           writeText(key, kInstalledFrom, g_record.sourceRoot) &&
           key.setValue(kInstalledFlag, REG_BINARY, &g_record.installed, 1) &&
           key.setValue(kInstallSize, REG_DWORD, &g_record.installSize, 4) &&
           writeText(key, kVideoCardDescription, g_record.videoCardDescription) &&
           key.setValue(kVideoCardNumber, REG_DWORD, &g_record.videoCardNumber, 4) &&
           key.setValue(kVideoCardMajor, REG_DWORD, &g_record.videoCardMajorVersion, 4) &&
           key.setValue(kVideoCardMinor, REG_DWORD, &g_record.videoCardMinorVersion, 4);
}

// A record without a language keeps no value of an earlier install's.
bool writeLanguage(Registry& key)
{
    if (g_record.language == 0) {
        // The result is ignored, since a value that is already absent is as good as a deleted one.
        RegDeleteValueA(key.key(), kLanguage);
        return true;
    }
    return writeNumber(key, kLanguage, g_record.language);
}

bool writeList(Registry& key, const char* name, const char* list)
{
    return key.setValue(name, REG_MULTI_SZ, list, static_cast<DWORD>(TextList::size(list)));
}

// A value of this type read whole into a tracked block that ends in two zeros, so that it reads
// as a text and as a TextList; null when it is not there or of another type.
char* readWhole(HKEY key, const char* name, DWORD type)
{
    // This query learns the type and size; the type is checked again after the read.
    DWORD found = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &found, nullptr, &size) != ERROR_SUCCESS || found != type)
        return nullptr;
    auto* data = static_cast<char*>(MT_ALLOC(size + 2));
    if (RegQueryValueExA(key, name, nullptr, &found, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
        found != type) {
        MT_FREE(data);
        return nullptr;
    }
    // Two zeros past the data, so a REG_SZ stored without its terminator still ends and a
    // REG_MULTI_SZ still ends its list.
    data[size] = '\0';
    data[size + 1] = '\0';
    return data;
}

// gone means the key does not open; folder means it names the folder asked about; other means it
// names another folder or lacks the value.
enum class Owner { gone, folder, other };

// Whether the key below HKEY_LOCAL_MACHINE is gone, or names folder in its text value name.
Owner keyOwner(const char* path, const char* name, const char* folder)
{
    Registry key;
    if (!key.open(HKEY_LOCAL_MACHINE, path, KEY_READ))
        return Owner::gone;
    TrackedText named(readWhole(key.key(), name, REG_SZ));
    // A missing value counts as other, so callers that act on gone or folder leave such a key
    // alone.
    return named.get() && PathName::sameFolder(named.get(), folder) ? Owner::folder : Owner::other;
}

Owner recordOwner(const char* folder)
{
    char path[RegGame::kGameKeyPathSize];
    RegGame::gameKeyPath(path);
    return keyOwner(path, kInstalledTo, folder);
}

// Whether command starts the uninstaller of folder: the program's path, quoted or not, is folder
// followed by the uninstaller's name.
bool startsUninstallerIn(const char* command, const char* folder)
{
    // Quoted, start follows the opening quote and end is the closing one, so arguments after it
    // are ignored. Unquoted, end is the end of the whole text, so any arguments stop a match.
    const char* start = command[0] == '"' ? command + 1 : command;
    const char* end = command[0] == '"' ? strchr(start, '"') : start + strlen(start);
    size_t name = strlen(GameFiles::kUninstaller);
    // The program part must be longer than the name so that a backslash can stand right before it;
    // the name compares without case.
    if (!end || static_cast<size_t>(end - start) <= name || end[-static_cast<ptrdiff_t>(name) - 1] != '\\' ||
        _strnicmp(end - name, GameFiles::kUninstaller, name) != 0)
        return false;
    TrackedText programFolder(MT_STRDUP(start));
    // Cuts the copy just after that backslash, leaving the folder with its trailing backslash.
    programFolder.get()[end - start - name] = '\0';
    return PathName::sameFolder(programFolder.get(), folder);
}

// The folder of the entry is its InstallLocation; an entry written before that value was known
// names it only through the uninstaller its UninstallString starts.
Owner uninstallEntryOwner(const char* folder)
{
    TrackedText path(RegGame::uninstallKeyPath());
    Registry key;
    if (!key.open(HKEY_LOCAL_MACHINE, path.get(), KEY_READ))
        return Owner::gone;
    TrackedText location(readWhole(key.key(), kInstallLocation, REG_SZ));
    // When InstallLocation is present, it alone decides.
    if (location.get())
        return PathName::sameFolder(location.get(), folder) ? Owner::folder : Owner::other;
    TrackedText command(readWhole(key.key(), kUninstallString, REG_SZ));
    return command.get() && startsUninstallerIn(command.get(), folder) ? Owner::folder : Owner::other;
}

// The game's key, and the publisher key when that is left empty.
bool deleteGameKey()
{
    // The function returns whether the publisher key opened, not whether the game key was deleted.
    bool opened = false;
    bool publisherEmpty = false;
    {
        // Scoped so that the Registry object holding the publisher key is gone before that key
        // itself is deleted.
        Registry publisher;
        opened = publisher.open(HKEY_LOCAL_MACHINE, kPublisherKey, KEY_ALL_ACCESS);
        if (opened) {
            RegDeleteKeyA(publisher.key(), kGameName);
            publisherEmpty = publisher.isEmpty();
        }
    }
    if (publisherEmpty) {
        char parent[sizeof "Software\\Brightmoor\\"];
        strcpy(parent, kPublisherKey);
        *strrchr(parent, '\\') = '\0';
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, parent);
    }
    return opened;
}

// Any recorded root, except in the elevated copy: there only one CdScan trusts.
bool recordedRootUsable()
{
    if (!g_discOnly)
        return true;
    char program[MAX_PATH];
    // When the program's own path cannot be had, an empty text is passed instead.
    return CdScan::trustedRoot(g_record.sourceRoot, ownPath(program, sizeof program) ? program : "");
}

} // namespace

namespace RegGame {

GameRecord& record()
{
    return g_record;
}

void resetToDefaults()
{
    MT_FREE(g_record.installDirectory);
    g_record.installDirectory = nullptr;
    // Builds the default directory again and marks it as taken from the texts.
    installDirectory();
    g_record.installed = 0;
    strcpy(g_record.sourceRoot, kDefaultSourceRoot);
    replaceText(g_record.videoCardDescription, kDefaultVideoCard);
    g_record.videoCardNumber = 6;
    g_record.videoCardMajorVersion = 1;
    g_record.videoCardMinorVersion = 0;
    g_record.language = 0;
}

bool load()
{
    char path[kGameKeyPathSize];
    gameKeyPath(path);
    {
        Registry key;
        if (!key.open(HKEY_LOCAL_MACHINE, path, KEY_READ)) // all a player may do with it
            return false;
        // An empty key, or any value that cannot be read, fails the load.
        if (key.isEmpty() || !readValues(key))
            return false;
        // A missing or malformed language only leaves it at 0.
        g_record.language = readLanguage(key.key());
    }
    // Runs after the key is closed; a record whose game program is gone is deleted rather than
    // loaded.
    if (!gameExecutablePresent()) {
        deleteRecord();
        return false;
    }
    return true;
}

void keepChangesInMemory(bool inMemory)
{
    g_inMemory = inMemory;
}

bool changesKeptInMemory()
{
    return g_inMemory;
}

bool save()
{
    // In memory mode, changes stay in g_record only.
    if (g_inMemory)
        return true;
    char path[kGameKeyPathSize];
    gameKeyPath(path);
    Registry key;
    // Opens the key, or makes it when it is not there.
    if (!key.create(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS))
        return false;
    // The language is written last, and only when every other value was.
    return writeValues(key) && writeLanguage(key);
}

bool deleteRecord()
{
    // Only the record is reset; the registry is left untouched.
    if (g_inMemory) {
        resetToDefaults();
        return true;
    }
    // The game key goes first. The uninstall entry is then deleted whatever folder it names, and
    // the result reports only whether the publisher key opened.
    bool opened = deleteGameKey();
    resetToDefaults();
    deleteUninstallEntry();
    return opened;
}

bool deleteRecordOf(const char* folder)
{
    // Goes on when the key names folder or is gone; g_inMemory is not consulted here.
    if (recordOwner(folder) == Owner::other)
        return false;
    deleteGameKey();
    resetToDefaults();
    // Deletes the uninstall entry only when it, too, is gone or names folder.
    deleteUninstallEntryOf(folder);
    return true;
}

void releaseRecord()
{
    MT_FREE(g_record.installDirectory);
    g_record.installDirectory = nullptr;
    // The next installDirectory() builds the default again.
    g_directoryFromTexts = false;
    MT_FREE(g_record.videoCardDescription);
    g_record.videoCardDescription = nullptr;
}

const char* installDirectory()
{
    // Filled lazily, so the default comes from the texts as they stand at first use.
    if (!g_record.installDirectory) {
        g_record.installDirectory = defaultInstallDirectory();
        g_directoryFromTexts = true;
    }
    return g_record.installDirectory;
}

void setInstallDirectory(const char* directory)
{
    replaceText(g_record.installDirectory, directory);
    g_directoryFromTexts = false;
}

void retextDefaultDirectory()
{
    // Only a directory taken from the texts is dropped, and a loaded or chosen one stays; the next
    // installDirectory() builds it from the current texts.
    if (!g_directoryFromTexts)
        return;
    MT_FREE(g_record.installDirectory);
    g_record.installDirectory = nullptr;
    g_directoryFromTexts = false;
}
void setSourceDrive(char letter)
{
    // Only the drive letter of the recorded root changes.
    g_record.sourceRoot[0] = letter;
}
void setInstalled(unsigned char installed)
{
    g_record.installed = installed;
}
void setInstallSize(int size)
{
    g_record.installSize = size;
}
void setVideoCardDescription(const char* description)
{
    replaceText(g_record.videoCardDescription, description);
}
void setVideoCardNumber(int number)
{
    g_record.videoCardNumber = number;
}
void setVideoCardMajorVersion(int version)
{
    g_record.videoCardMajorVersion = version;
}
void setVideoCardMinorVersion(int version)
{
    g_record.videoCardMinorVersion = version;
}
void setLanguage(uint16_t language)
{
    g_record.language = language;
}

bool recordVideoCard(int number, int majorVersion, int minorVersion, const char* description)
{
    setVideoCardDescription(description);
    setVideoCardNumber(number);
    setVideoCardMajorVersion(majorVersion);
    setVideoCardMinorVersion(minorVersion);
    // Goes through save, so in memory mode nothing reaches the registry.
    return save();
}

void gameKeyPath(char* buffer)
{
    // The publisher key ends in a backslash, so the game name follows directly; buffer must hold
    // kGameKeyPathSize bytes.
    strcpy(buffer, kPublisherKey);
    strcat(buffer, kGameName);
}

const char* installedToValueName()
{
    return kInstalledTo;
}

uint16_t recordedLanguage(const char* folder)
{
    // With a folder, a key that names another folder or lacks the value gives 0; a null folder
    // accepts any record. The language is read from the registry, not from g_record.
    if (folder && recordOwner(folder) != Owner::folder)
        return 0;
    char path[kGameKeyPathSize];
    gameKeyPath(path);
    Registry key;
    return key.open(HKEY_LOCAL_MACHINE, path, KEY_READ) ? readLanguage(key.key()) : 0;
}

bool gameExecutablePresent()
{
    // A record of a game that is not installed counts as present, so load keeps it.
    if (g_record.installed == 0)
        return true;
    TrackedText path(joined(installDirectory(), "", GameFiles::kGameProgram));
    return CdScan::fileExists(path.get());
}

void setDiscOnly(bool discOnly)
{
    g_discOnly = discOnly;
}

bool discOnly()
{
    return g_discOnly;
}

bool searchDisc(const char* relativeName, DiscPrompt prompt, void* context, bool recordDrive, char* outPath)
{
    // Cleared first so that a failed search leaves an empty path.
    if (outPath)
        outPath[0] = '\0';
    bool usable = recordedRootUsable();
    char root[sizeof g_record.sourceRoot];
    strcpy(root, usable ? g_record.sourceRoot : kDefaultSourceRoot);
    char path[kSourcePathSize];
    // Root, relative name and terminator must all fit the path buffer.
    if (strlen(root) + strlen(relativeName) >= sizeof path)
        return false;
    strcpy(path, root);
    strcat(path, relativeName);
    // A file found on the usable recorded root is taken as it is; otherwise the drives are
    // scanned.
    if (!usable || !CdScan::fileExists(path)) {
        char letter;
        // A zero letter means no drive held the file, and each round prompts again until the
        // prompt is absent or declines.
        while (!(letter = CdScan::scanDrives(root, path))) {
            if (!prompt || !prompt(context))
                return false;
        }
        // Saves only when recording was asked and the found drive replaces an unusable root or a
        // different letter; the result of save is ignored.
        if (recordDrive && (!usable || letter != g_record.sourceRoot[0])) {
            strcpy(g_record.sourceRoot, root); // the recorded root with the letter found
            save();
        }
    }
    if (outPath)
        strcpy(outPath, path);
    return true;
}

namespace {

struct InsertDiscBox {
    const char* caption;
    const char* prompt;
};

// Any answer but Cancel scans again, and Cancel ends the search.
bool askInBox(void* context)
{
    const auto* box = static_cast<const InsertDiscBox*>(context);
    return messageTextArgs(box->caption, MB_OKCANCEL, "%s %s", getText(Str::discPromptStart), box->prompt) !=
           IDCANCEL;
}

} // namespace

bool findSourceFile(const char* relativeName, const char* caption, const char* prompt, char* outPath)
{
    InsertDiscBox box{caption, prompt};
    // Always records a drive found elsewhere.
    return searchDisc(relativeName, askInBox, &box, true, outPath);
}

char* uninstallKeyPath()
{
    return joined(kUninstallRoot, "\\", kGameName);
}

bool createUninstallEntry(uint64_t installedBytes, const char* foldersMade)
{
    TrackedText path(uninstallKeyPath());
    // Folders that an earlier install into the same directory recorded are kept; foldersMadeFor
    // gives an empty list when the entry is another folder's.
    TrackedText earlier(foldersMadeFor(installDirectory()));
    // Merged with sameFolder as the test for equal folder names.
    TrackedText folders(TextList::merged(earlier.get(), foldersMade, PathName::sameFolder));
    bool written = false;
    {
        Registry key;
        if (key.create(HKEY_LOCAL_MACHINE, path.get(), KEY_ALL_ACCESS)) {
            // Quoted: unquoted, a folder name with a blank would have Windows try the path up to
            // the blank first ("C:\Games\Ashkeld OEM\..." starts "C:\Games\Ashkeld.exe").
            TrackedText program(joined(installDirectory(), "", GameFiles::kUninstaller));
            TrackedText command(joined("\"", program.get(), "\""));
            TrackedText quietCommand(joined(command.get(), " ", "/quiet")); // removes without a window
            // Stops at the first write that fails, leaving the entry partly written.
            written = writeText(key, "DisplayName", kGameName) &&
                      writeText(key, kUninstallString, command.get()) &&
                      writeText(key, "QuietUninstallString", quietCommand.get()) &&
                      writeDetails(key, installedBytes) && writeList(key, kFoldersMade, folders.get());
        }
    }
    // Shown after the key's scope has ended, whether the create or a write failed.
    if (!written)
        messageTextArgs("(REGG (2)) Uninstall Registry Error", MB_OK,
                        "(REGG (1)) The uninstall registry entry for\r\n\r\n'%s\r\n\r\ncould not be created",
                        kGameName);
    return written;
}

bool deleteUninstallEntry()
{
    TrackedText path(uninstallKeyPath());
    {
        Registry key;
        // Opened only to learn whether the entry exists; the handle ends with the block before the
        // key is deleted.
        if (!key.open(HKEY_LOCAL_MACHINE, path.get(), KEY_ALL_ACCESS))
            return false;
    }
    // The result of the delete is ignored.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.get());
    return true;
}

bool deleteUninstallEntryOf(const char* folder)
{
    // An entry that is gone still goes on, so the result is true with nothing deleted.
    if (uninstallEntryOwner(folder) == Owner::other)
        return false;
    deleteUninstallEntry();
    return true;
}

char* foldersMadeFor(const char* folder)
{
    TrackedText path(uninstallKeyPath());
    Registry key;
    // An entry that belongs to another folder, or one that cannot be opened, gives an empty list,
    // never null.
    if (uninstallEntryOwner(folder) != Owner::folder || !key.open(HKEY_LOCAL_MACHINE, path.get(), KEY_READ))
        return TextList::empty();
    // readWhole ends the block in two zeros, so even an unterminated value reads as a list.
    char* list = readWhole(key.key(), kFoldersMade, REG_MULTI_SZ);
    return list ? list : TextList::empty();
}

} // namespace RegGame
