#include "Game.h"

#include "Core/FileIo.h"
#include "Core/GameFiles.h"
#include "Core/MemTrack.h"
#include "Core/StrTable.h"
#include "DiscGl.h"
#include "Engine/CfgParsr.h"
#include "Engine/FileXFer.h"
#include "Engine/InstLog.h"
#include "Engine/LenCache.h"
#include "Engine/LinkScan.h"
#include "Engine/RegGame.h"
#include "Engine/Removal.h"
#include "InstOpts.h"
#include "Ui/ListCopy.h"
#include "Ui/PB.h"
#include "Win/AppInst.h"
#include "Win/FreeSpace.h"
#include "Win/Handles.h"
#include "Win/HwndStck.h"
#include "Win/Misc.h"
#include "Win/MsgBox.h"
#include "Win/Places.h"
#include "Win/UiThread.h"
#include "resource.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kListFolder = "install\\";
constexpr const char* kListNames[Game::kSizeCount] = {"minimum.cfg", "medium.cfg", "maximum.cfg"};
constexpr const char* kProgramList = "programs.cfg";
constexpr const char* kLauncherName = "Launcher.exe";
constexpr const char* kStartMenuLink = "Talvorn Ashkeld.lnk";
constexpr size_t kSourcePathSize = 256;
const LPCSTR kWaitCursor = MAKEINTRESOURCEA(32514); // the system's IDC_WAIT

bool isGamesFolder(const WIN32_FIND_DATAA& found)
{
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (_stricmp(found.cFileName, "game") == 0 || _stricmp(found.cFileName, "games") == 0);
}

// The first "game" or "games" folder at the root of the drive, as the search spells it.
bool findGamesFolder(const char* root, char* name, size_t capacity)
{
    // "game*" rather than "game*.": Wine's matching of a trailing dot finds nothing, and the
    // name test below keeps only folders named game or games anyway.
    char pattern[16];
    snprintf(pattern, sizeof pattern, "%sgame*", root);
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(pattern, &found));
    if (!search.valid())
        return false;
    do {
        if (isGamesFolder(found) && strlen(found.cFileName) < capacity) {
            strcpy(name, found.cFileName);
            return true;
        }
    } while (FindNextFileA(search.get(), &found));
    return false;
}

// Copies the texts one after another into the buffer; false when they do not fit.
bool joinInto(char* buffer, size_t capacity, const char* first, const char* second)
{
    return snprintf(buffer, capacity, "%s%s", first, second) < static_cast<int>(capacity);
}

// The name after the last backslash of path is replaced by name.
bool replaceFileName(char* path, size_t capacity, const char* name)
{
    char* slash = strrchr(path, '\\');
    char* start = slash ? slash + 1 : path;
    if (static_cast<size_t>(start - path) + strlen(name) >= capacity)
        return false;
    strcpy(start, name);
    return true;
}

void cutAfterFirstBackslash(char* path)
{
    char* slash = strchr(path, '\\');
    if (slash)
        slash[1] = '\0';
}

// The list of the same name in the folder of the texts' language (install\0407\ beside the
// common lists), added to the common list: the files that language alone gets. A disc without such
// a list, or texts that name no language, install the common list alone.
void addLanguageList(ConfigParser& list, const char* listPath)
{
    uint16_t language = loadedLanguage();
    const char* slash = strrchr(listPath, '\\');
    if (!language || !slash)
        return;
    char path[kSourcePathSize + 24];
    int folderLength = static_cast<int>(slash - listPath + 1);
    int length = snprintf(path, sizeof path, "%.*s%04X\\%s", folderLength, listPath, language, slash + 1);
    if (length > 0 && length < static_cast<int>(sizeof path))
        list.append(path, true, false);
}

bool measureInstallSizes(ConfigParser& list, Game::State& choice)
{
    char path[kSourcePathSize + 16];
    char relative[64];
    snprintf(relative, sizeof relative, "%s%s", kListFolder, kListNames[0]);
    if (!RegGame::findSourceFile(relative, getText(Str::gameName), getText(Str::installDiscPrompt), path))
        return false;
    for (int size = 0; size < Game::kSizeCount; ++size) {
        if (!replaceFileName(path, sizeof path, kListNames[size]))
            fatalError("(FIO (4)) FileIo::open !open '%s'", path);
        list.load(path, true, true);
        addLanguageList(list, path);
        choice.installSizes[size] = list.totalSize;
    }
    list.clear();
    return true;
}

// The sizes again, for the options dialog after the player chose another language.
bool measureAgain(Game::State& choice)
{
    ConfigParser list;
    return measureInstallSizes(list, choice);
}

bool runOptionsDialog(Game::State& choice)
{
    INT_PTR result = DialogBoxParamA(appInstance(), MAKEINTRESOURCEA(IDD_INSTALL_OPTIONS), HwndStack::top(),
                                     installOptionsProc, reinterpret_cast<LPARAM>(&choice));
    if (result == -1)
        fatalError("(GAME (1)) Game::install !create dialogbox (result == %d)", static_cast<int>(result));
    return result == 1;
}

bool createInstallDirectory(const char* directory)
{
    if (FileTransfer::createDirectories(directory, FileTransfer::Folders::forAdministrators))
        return true;
    messageTextArgs(getText(Str::directoryNotCreatedCaption), MB_ICONEXCLAMATION, "%s\r\n\r\n%s\r\n\r\n%s",
                    getText(Str::directoryNotCreatedText), directory,
                    getText(Str::directoryNotCreatedAdvice));
    return false;
}

// A link where the install is about to write (link, in a tracked block this releases, or null)
// stops it before anything is written there: the player is told which path it is.
bool refusedForLink(char* link)
{
    TrackedText found(link);
    if (!found.get())
        return false;
    messageTextArgs(getText(Str::gameName), MB_OK | MB_ICONEXCLAMATION, "%s\r\n\r\n%s\r\n\r\n%s",
                    getText(Str::linkInTheWayText), found.get(), getText(Str::installCancelledText));
    return true;
}

bool findInstallList(char* listPath, int sizeIndex)
{
    char relative[64];
    snprintf(relative, sizeof relative, "%s%s", kListFolder, kListNames[sizeIndex]);
    char found[kSourcePathSize + 16];
    if (RegGame::findSourceFile(relative, getText(Str::gameName), getText(Str::installDiscPrompt), found) &&
        joinInto(listPath, Game::kDirectoryBufferSize, found, ""))
        return true;
    messageBox(getText(Str::installListMissingText), getText(Str::gameName), MB_OK);
    return false;
}

bool programGroupFolder(char* groupPath)
{
    Places::Choices groups;
    Places::programGroups(groups);
    return Places::firstChoice(groups, groupPath, Game::kDirectoryBufferSize);
}

bool driveHasRoom(char letter, uint64_t required)
{
    char root[] = {letter, ':', '\\', '\0'};
    uint64_t freeBytes = 0;
    if (!getFreeSpace(root, freeBytes))
        freeBytes = 0;
    if (fitsIn(required, freeBytes))
        return true;
    char freeText[kFormatBytesBufferSize];
    char requiredText[kFormatBytesBufferSize];
    formatBytes(freeBytes, freeText);
    formatBytes(required, requiredText);
    messageTextArgs(getText(Str::diskSpaceCaption), MB_ICONEXCLAMATION, "%s %s\r\n%s %s\r\n%s %s\r\n%s",
                    getText(Str::diskSpaceText), root, getText(Str::diskSpaceAvailableLabel), freeText,
                    getText(Str::diskSpaceRequiredLabel), requiredText, getText(Str::diskSpaceAdvice));
    return false;
}

// A drive letter names the same drive in either case.
bool sameDrive(const char* first, const char* second)
{
    return toupper(static_cast<unsigned char>(first[0])) == toupper(static_cast<unsigned char>(second[0]));
}

bool spaceAvailable(const Game::State& choice, const char* groupPath, uint64_t groupNeed)
{
    uint64_t need = choice.installSizes[choice.sizeIndex];
    const char* directory = choice.chosenDirectory;
    if (sameDrive(groupPath, directory))
        return driveHasRoom(directory[0], need + groupNeed);
    return driveHasRoom(groupPath[0], groupNeed) && driveHasRoom(directory[0], need);
}

// The wait cursor and the progress dialog over the hidden owner window, for as long as it lives.
class CopyScreen {
  public:
    explicit CopyScreen(uint64_t totalBytes) : owner_(HwndStack::top())
    {
        ShowWindow(owner_, SW_HIDE);
        HCURSOR wait = LoadCursorA(nullptr, kWaitCursor);
        if (wait) {
            previous_ = SetCursor(wait);
            restore_ = true;
        }
        progress_.run(appInstance(), owner_);
        progress_.setTitle(getText(Str::installProgressTitle));
        progress_.setByteRange(totalBytes);
        progress_.offerCancel();
    }
    ~CopyScreen()
    {
        progress_.end(); // before the owner shows again
        if (restore_)
            SetCursor(previous_);
        ShowWindow(owner_, SW_SHOWNORMAL);
    }
    CopyScreen(const CopyScreen&) = delete;
    CopyScreen& operator=(const CopyScreen&) = delete;
    PB::ProgressDialog& progress() { return progress_; }

  private:
    HWND owner_;
    HCURSOR previous_ = nullptr;
    bool restore_ = false;
    PB::ProgressDialog progress_;
};

void createStartMenuShortcut(const char* groupPath)
{
    char target[MAX_PATH];
    char link[MAX_PATH];
    if (!joinInto(target, sizeof target, RegGame::installDirectory(), kLauncherName) ||
        !joinInto(link, sizeof link, groupPath, kStartMenuLink))
        return;
    FileTransfer::createDirectories(groupPath); // an empty program list leaves no folder behind
    InstallLog::record(InstallLog::Item::shortcut, link);
    FileTransfer::createShortcut(target, link, getText(Str::launcherShortcutDescription));
}

void createDesktopShortcut()
{
    char folder[MAX_PATH];
    char link[MAX_PATH];
    char target[MAX_PATH];
    Places::Choices desktops;
    Places::desktops(desktops);
    if (!Places::firstChoice(desktops, folder, sizeof folder) ||
        !joinInto(link, sizeof link, folder, Places::kDesktopLink) ||
        !joinInto(target, sizeof target, RegGame::installDirectory(), GameFiles::kGameProgram))
        return;
    InstallLog::record(InstallLog::Item::shortcut, link);
    FileTransfer::createShortcut(target, link, getText(Str::gameName));
}

// The record and the uninstall entry. A record the registry refuses leaves the game not
// installed, in memory and, as far as the registry lets it, there too, with no uninstall entry.
// installedBytes: the measured size of both lists, which the system's list of programs shows.
bool recordInstallation(int sizeIndex, uint64_t installedBytes)
{
    RegGame::setInstalled(1);
    RegGame::setInstallSize(sizeIndex);
    RegGame::setLanguage(loadedLanguage()); // the launcher and the uninstaller speak it from now on
    InstallLog::recordKey(InstallLog::Item::gameRecord);
    if (!RegGame::save()) {
        RegGame::setInstalled(0);
        RegGame::save(); // takes back an installed flag written before a later value failed
        messageTextArgs(getText(Str::gameName), MB_OK | MB_ICONEXCLAMATION, "%s\r\n\r\n%s",
                        "(GAME (3)) The game's registry record could not be written.",
                        getText(Str::installCancelledText));
        return false;
    }
    InstallLog::recordKey(InstallLog::Item::uninstallEntry);
    TrackedText foldersMade(InstallLog::foldersMade()); // the removal trusts these, not the log
    RegGame::createUninstallEntry(installedBytes, foldersMade.get());
    return true;
}

// What runs on a thread of its own while the progress dialog shows: the two copy passes (the
// game's files into the install directory, then the program-group files, the file counter
// running on across both) and, when both succeeded, the shortcuts and the record. Cancel in the
// progress dialog stops it at once.
struct CopyStage {
    PB::ProgressDialog& progress;
    const Game::State& choice;
    ConfigParser& gameList;
    ConfigParser& programList;
    const char* gameRoot;
    const char* programRoot;
    const char* groupPath;
    int counter = 0;
    bool copied = false;
    bool recorded = false;
};

void runCopyStage(void* context)
{
    CopyStage& stage = *static_cast<CopyStage*>(context);
    bool gameCopied =
        ListCopy::copy(stage.progress, stage.gameList, stage.gameRoot, stage.choice.chosenDirectory,
                       stage.counter, FileTransfer::Folders::forAdministrators);
    bool programsCopied =
        !stage.progress.cancelled() &&
        ListCopy::copy(stage.progress, stage.programList, stage.programRoot, stage.groupPath, stage.counter);
    stage.copied = gameCopied && programsCopied && !stage.progress.cancelled();
    if (!stage.copied)
        return;
    createStartMenuShortcut(stage.groupPath);
    stage.recorded =
        recordInstallation(stage.choice.sizeIndex, stage.gameList.totalSize + stage.programList.totalSize);
    if (stage.recorded && stage.choice.desktopIcon)
        createDesktopShortcut();
}

enum class Copied { all, failed, cancelled, notRecorded };

// Copies both lists under the progress dialog, whose thread keeps it answering meanwhile.
Copied copyGameFiles(const Game::State& choice, ConfigParser& gameList, ConfigParser& programList,
                     char* listPath, char* sourcePath, const char* groupPath)
{
    CopyScreen screen(gameList.totalSize + programList.totalSize);
    cutAfterFirstBackslash(listPath);
    cutAfterFirstBackslash(sourcePath);
    CopyStage stage{screen.progress(), choice, gameList, programList, listPath, sourcePath, groupPath};
    UiThread::runBeside(runCopyStage, &stage);
    if (screen.progress().cancelled())
        return Copied::cancelled; // even when the last file was done while the player was asked
    if (!stage.copied)
        return Copied::failed;
    return stage.recorded ? Copied::all : Copied::notRecorded; // the refusal has been shown
}

bool loadListsAndCheckSpace(const Game::State& choice, ConfigParser& gameList, ConfigParser& programList,
                            char* listPath, char* sourcePath, char* groupPath)
{
    if (!findInstallList(listPath, choice.sizeIndex))
        return false;
    if (!joinInto(sourcePath, Game::kDirectoryBufferSize, RegGame::record().sourceRoot, kListFolder))
        return false;
    if (!programGroupFolder(groupPath)) {
        messageBox("(GAME (2)) Could not get windows directory", "Icon Creation Error", MB_ICONEXCLAMATION);
        return false;
    }
    gameList.load(listPath, true, true);
    addLanguageList(gameList, listPath);
    strcat(sourcePath, kProgramList);
    programList.load(sourcePath, true, true);
    addLanguageList(programList, sourcePath);
    return spaceAvailable(choice, groupPath, programList.totalSize);
}

// The install log in the chosen directory records every item for as long as it lives.
class LogSession {
  public:
    explicit LogSession(const char* folder) { InstallLog::begin(folder); }
    ~LogSession() { InstallLog::end(); }
    LogSession(const LogSession&) = delete;
    LogSession& operator=(const LogSession&) = delete;
};

// An install that cannot finish takes back, through its log, everything it made, the folders
// above the game's places included, as this process made them.
void removeWhatTheInstallMade(const char* directory)
{
    TrackedText foldersMade(InstallLog::foldersMade());
    InstallLog::end();
    removeInstalledItems(directory, foldersMade.get());
    RegGame::setInstalled(0); // recorded already when Cancel was confirmed after the last file
}

bool installChosen(const Game::State& choice, ConfigParser& gameList, ConfigParser& programList,
                   DiscGl::Notes* renderers)
{
    const char* directory = choice.chosenDirectory;
    RegGame::setInstallDirectory(directory);
    LogSession log(directory);
    if (refusedForLink(LinkScan::onTheWay(directory)) || !createInstallDirectory(directory))
        return false;
    TrackedText listPath(MT_TEXT(Game::kDirectoryBufferSize));
    TrackedText sourcePath(MT_TEXT(Game::kDirectoryBufferSize));
    TrackedText groupPath(MT_TEXT(Game::kDirectoryBufferSize));
    if (!loadListsAndCheckSpace(choice, gameList, programList, listPath.get(), sourcePath.get(),
                                groupPath.get()) ||
        refusedForLink(LinkScan::inFolder(directory, gameList.head)))
        return false;
    Copied copied =
        copyGameFiles(choice, gameList, programList, listPath.get(), sourcePath.get(), groupPath.get());
    if (copied == Copied::all) {
        // the copy leaves the disc roots in both paths
        if (renderers) {
            renderers->note(gameList, listPath.get(), directory, RegGame::installDirectory());
            renderers->note(programList, sourcePath.get(), groupPath.get(), RegGame::installDirectory());
        }
        return true;
    }
    removeWhatTheInstallMade(directory);
    if (copied == Copied::cancelled)
        messageTextArgs(getText(Str::gameName), MB_OK | MB_ICONINFORMATION, "%s",
                        getText(Str::copyCancelledText));
    else if (copied == Copied::failed)
        messageTextArgs(getText(Str::gameName), MB_OK | MB_ICONEXCLAMATION, "%s",
                        getText(Str::installIncompleteText));
    return false;
}

bool runInstall(Game::State& choice, DiscGl::Notes* renderers)
{
    LengthCache::Session lengths; // each listed file's length is looked up once per install
    ConfigParser gameList;
    ConfigParser programList;
    bool measured = measureInstallSizes(gameList, choice);
    if (!measured || !runOptionsDialog(choice)) {
        messageTextArgs(getText(Str::installCancelledCaption), MB_OK, "%s",
                        getText(Str::installCancelledText));
        return false;
    }
    return installChosen(choice, gameList, programList, renderers);
}

} // namespace

namespace Game {

void setShellFolderFunction(ShellFolderFunction function)
{
    Places::setShellFolderFunction(function);
}

void findDefaultInstallDirectory(char* buffer, size_t capacity)
{
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        char root[] = {letter, ':', '\\', '\0'};
        UINT type = GetDriveTypeA(root);
        if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED)
            continue;
        char folder[MAX_PATH];
        if (findGamesFolder(root, folder, sizeof folder)) {
            snprintf(buffer, capacity, "%s%s\\Ashkeld OEM\\", root, folder);
            return;
        }
    }
    snprintf(buffer, capacity, "%s", RegGame::installDirectory());
}

bool install(DiscGl::Notes* renderers)
{
    TrackedText directory(MT_TEXT(kDirectoryBufferSize));
    State choice;
    choice.chosenDirectory = directory.get();
    choice.chosenDirectory[0] = '\0';
    choice.proposeDirectory = findDefaultInstallDirectory;
    choice.measureSizes = measureAgain;
    return runInstall(choice, renderers);
}

void play()
{
    char path[1024];
    if (!joinInto(path, sizeof path, RegGame::installDirectory(), GameFiles::kGameProgram))
        return;
    if (execute(path, nullptr, HwndStack::top(), true, nullptr) == 1)
        return;
    messageTextArgs(getText(Str::gameName), MB_OK, "%s %s", getText(Str::gameNotStartedText), path);
    if (RegGame::gameExecutablePresent())
        return;
    RegGame::deleteRecord();
    messageTextArgs(getText(Str::removedInstallCaption), MB_OK, "%s\r\n%s '%s'",
                    getText(Str::removedInstallText), getText(Str::removedInstallText),
                    getText(Str::gameName));
}

} // namespace Game
