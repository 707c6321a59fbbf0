/*
 * Lists the Start menu program-group and desktop folders an install or removal works with. Each
 * list takes the shell's all-users folder, then the user's, through g_shellFolder; only when
 * neither is known does it fall back to one entry below the Windows directory. An entry is counted
 * only once its full path fits in MAX_PATH. setShellFolderFunction swaps the shell lookup for
 * tests.
 */
#include "Win/Places.h"

#include "Core/MemTrack.h"
#include "Core/StrTable.h"
#include "Win/LateCalls.h"
#include "Win/SysDirs.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

namespace {

bool shellFolder(int csidl, char* path, size_t capacity)
{
    char folder[MAX_PATH];
    if (LateCalls::getFolderPath(csidl, folder) != S_OK)
        return false;
    // snprintf returns the length it wanted, so a 259-character folder plus its backslash (260
    // characters) does not fit in 260 bytes.
    return snprintf(path, capacity, "%s\\", folder) < static_cast<int>(capacity);
}

Places::ShellFolderFunction g_shellFolder = shellFolder;

// The folder of csidl followed by tail, as the next choice.
void addShellChoice(Places::Choices& choices, int csidl, const char* tail)
{
    // Writes straight into the next free slot; a failed attempt leaves it uncounted and the next
    // one overwrites it. Each list calls this at most twice, so the index stays below kMaxChoices.
    char* path = choices.paths[choices.count];
    if (g_shellFolder(csidl, path, MAX_PATH) && strlen(path) + strlen(tail) < MAX_PATH) {
        strcat(path, tail);
        ++choices.count;
    }
}

void addWindowsChoice(Places::Choices& choices, bool (*folder)(char*&, int&, int), const char* tail)
{
    char* windows = nullptr;
    int capacity = 0;
    // A null buffer of capacity 0 makes folder allocate its own, which is freed below whether or
    // not it succeeded.
    if (folder(windows, capacity, 0) &&
        snprintf(choices.paths[0], MAX_PATH, "%s%s", windows, tail) < static_cast<int>(MAX_PATH))
        choices.count = 1;
    MT_FREE(windows);
}

} // namespace

namespace Places {

void programGroups(Choices& choices)
{
    choices.count = 0;
    addShellChoice(choices, CSIDL_COMMON_PROGRAMS, kProgramGroup);
    addShellChoice(choices, CSIDL_PROGRAMS, kProgramGroup);
    if (choices.count == 0)
        addWindowsChoice(choices, getWindowsSubDir, kProgramGroup);
}

void desktops(Choices& choices)
{
    choices.count = 0;
    addShellChoice(choices, CSIDL_COMMON_DESKTOPDIRECTORY, "");
    addShellChoice(choices, CSIDL_DESKTOPDIRECTORY, "");
    if (choices.count > 0)
        return;
    const char* desktop = getText(Str::desktopFolder);
    size_t length = strlen(desktop);
    char tail[MAX_PATH];
    // A desktop text of "Desktop" becomes "Desktop\"; one already ending in a backslash is kept as
    // it is.
    if (snprintf(tail, sizeof tail, "%s%s", desktop, length > 0 && desktop[length - 1] == '\\' ? "" : "\\") <
        static_cast<int>(sizeof tail))
        addWindowsChoice(choices, getWindowsDir, tail);
}

bool firstChoice(const Choices& choices, char* path, size_t capacity)
{
    return choices.count > 0 && snprintf(path, capacity, "%s", choices.paths[0]) < static_cast<int>(capacity);
}

void setShellFolderFunction(ShellFolderFunction function)
{
    g_shellFolder = function ? function : shellFolder;
}

} // namespace Places
