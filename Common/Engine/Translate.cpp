// The search for install.iff at start-up.
#include "Engine/Translate.h"

#include "Core/FileIo.h"
#include "Core/MemTrack.h"
#include "Engine/RegGame.h"
#include "Win/AppInst.h"
#include "Win/Registry.h"
#include "Win/UiLang.h"

#include <cstring>
#include <windows.h>

namespace {

// GetCurrentDirectoryA is capped at 9000 bytes, which leaves 1000 of the 10000-byte path buffer
// for the backslash and the file name.
constexpr DWORD kCurrentDirectorySize = 9000;
constexpr size_t kFileNameSize = sizeof kStringsFileName;

bool inCurrentDirectory(char* path)
{
    DWORD length = GetCurrentDirectoryA(kCurrentDirectorySize, path);
    // A result of the buffer's size or more is the size the directory would need, so a current
    // directory that did not fit is passed over rather than cut.
    if (length == 0 || length >= kCurrentDirectorySize)
        return false;
    if (path[length - 1] != '\\')
        path[length++] = '\\';
    strcpy(path + length, kStringsFileName);
    return FileIo::exists(path);
}

// The recorded directory ends in a backslash; the value may fill the buffer only so far that
// the file name still fits behind it.
bool inInstallDirectory(char* path)
{
    // The buffer first carries the key's path, then receives the directory read from it.
    RegGame::gameKeyPath(path);
    Registry key;
    if (!key.open(HKEY_LOCAL_MACHINE, path, KEY_READ))
        return false;
    DWORD size = static_cast<DWORD>(kStringsPathSize - kFileNameSize);
    bool read = key.queryValue(RegGame::installedToValueName(), REG_SZ, path, &size);
    key.close();
    if (!read)
        return false;
    path[size] = '\0';
    strcat(path, kStringsFileName);
    return FileIo::exists(path);
}

bool inDriveRoot(char* path)
{
    // A path beginning with a backslash is the root of the current drive.
    path[0] = '\\';
    strcpy(path + 1, kStringsFileName);
    return FileIo::exists(path);
}

using Finder = bool (*)(char* path);

bool loadFound(Finder find, RegGame::DiscPrompt askForDisc, uint16_t told)
{
    TrackedText path(MT_TEXT(kStringsPathSize));
    // The disc search records no drive here (recordDrive false), and its prompt gets no context.
    if (!find(path.get()) && !RegGame::searchDisc(kStringsFileName, askForDisc, nullptr, false, path.get()))
        return false;
    readStringsFile(path.get(), languageWish(told));
    return true;
}

} // namespace

bool findStringsFile(char* path)
{
    return inCurrentDirectory(path) || inInstallDirectory(path) || inDriveRoot(path);
}

bool findStringsBesideProgram(char* path)
{
    if (!ownPath(path, static_cast<DWORD>(kStringsPathSize - kFileNameSize)))
        return false;
    // For example, "D:\Setup\setup.exe" becomes "D:\Setup\install.iff".
    char* slash = strrchr(path, '\\');
    if (!slash)
        return false;
    strcpy(slash + 1, kStringsFileName);
    return FileIo::exists(path);
}

bool loadStrings(RegGame::DiscPrompt askForDisc)
{
    return loadFound(findStringsFile, askForDisc, 0);
}

bool loadStringsBesideProgram(RegGame::DiscPrompt askForDisc, uint16_t told)
{
    return loadFound(findStringsBesideProgram, askForDisc, told);
}

LanguageWish languageWish(uint16_t told, const char* folder)
{
    LanguageWish wish;
    // A told language wins; otherwise the record's, which is 0 when there is none.
    wish.kept = told ? told : RegGame::recordedLanguage(folder);
    wish.uiLanguage = UiLang::userInterfaceLanguage();
    wish.ansiCodePage = static_cast<uint16_t>(UiLang::ansiCodePage());
    return wish;
}
