#include "Win.h"

#include "AppInst.h"
#include "HwndStck.h"
#include "InsertCd.h"
#include "Launcher.h"
#include "MemTrack.h"
#include "Misc.h"
#include "RegGame.h"
#include "SuiteMtx.h"
#include "Translate.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kUninstallerName = "uninstal.exe";

HANDLE g_launcherMutex = nullptr;

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char* uninstallerPath()
{
    const char* directory = RegGame::installDirectory();
    size_t length = strlen(directory) + strlen(kUninstallerName) + 1;
    auto* path = static_cast<char*>(MT_ALLOC(length));
    strcpy(path, directory);
    strcat(path, kUninstallerName);
    return path;
}

void releaseLauncherMutex()
{
    ReleaseMutex(g_launcherMutex);
    CloseHandle(g_launcherMutex);
    g_launcherMutex = nullptr;
}

} // namespace

void applyCommandLineDrive(const char* commandLine)
{
    if (commandLine && isAsciiLetter(commandLine[0]))
        RegGame::setSourceDrive(commandLine[0]);
}

int launcherMain(HINSTANCE instance, const char* commandLine)
{
    setAppInstance(instance);
    MemTrack::enable();
    HwndStack::create();
    HwndStack::push(nullptr);

    if (!loadStrings(InsertCd::askForDisc))
        return 0;

    RegGame::resetToDefaults();
    RegGame::load();

    const int excluded[] = {kDirectXInstallerMutexIndex};
    g_launcherMutex = lockProgramMutex(kLauncherMutexIndex, excluded, 1, false);
    if (!g_launcherMutex)
        return 0;

    applyCommandLineDrive(commandLine);

    bool uninstallRequested = Launcher::run();
    char* uninstaller = uninstallerPath();
    releaseLauncherMutex();

    if (uninstallRequested) {
        execute(uninstaller, nullptr, nullptr, false, nullptr);
        exit(1);
    }

    MT_FREE(uninstaller);
    RegGame::releaseRecord();
    freeStrings();
    HwndStack::pop();
    HwndStack::destroy();
    MemTrack::report();
    return 0;
}
