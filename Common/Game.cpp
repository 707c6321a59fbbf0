#include "Game.h"

#include "RegGame.h"

#include <cstdio>
#include <cstring>

namespace {

Game::State g_state;

// A FindFirstFile search handle, closed in every case.
class FindHandle {
  public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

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

void copyInto(char* buffer, size_t capacity, const char* text)
{
    snprintf(buffer, capacity, "%s", text);
}

} // namespace

namespace Game {

State& state()
{
    return g_state;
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
    copyInto(buffer, capacity, RegGame::installDirectory());
}

// Placeholders until the install sequence arrives.
bool install()
{
    return false;
}
void play() {}

} // namespace Game
