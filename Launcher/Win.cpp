#include "Win.h"

#include "Action.h"
#include "Core/GameFiles.h"
#include "Core/MemTrack.h"
#include "DiscGl.h"
#include "Elevate.h"
#include "Engine/AppStart.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Launcher.h"
#include "Ui/InsertCd.h"
#include "Win/Handles.h"
#include "Win/Misc.h"
#include "Win/MsgBox.h"
#include "Win/PathName.h"
#include "Win/SuiteMtx.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBadRequestExitCode = 2;

// With on, the disc search reads only a trusted root (the elevated copy's) for as long as this
// lives; the earlier setting comes back at its end.
class DiscOnlyScope {
  public:
    explicit DiscOnlyScope(bool on = true) : previous_(RegGame::discOnly()) { RegGame::setDiscOnly(on); }
    ~DiscOnlyScope() { RegGame::setDiscOnly(previous_); }
    DiscOnlyScope(const DiscOnlyScope&) = delete;
    DiscOnlyScope& operator=(const DiscOnlyScope&) = delete;

  private:
    bool previous_;
};

char* uninstallerPath()
{
    const char* directory = RegGame::installDirectory();
    size_t length = strlen(directory) + strlen(GameFiles::kUninstaller) + 1;
    auto* path = static_cast<char*>(MT_ALLOC(length));
    strcpy(path, directory);
    strcat(path, GameFiles::kUninstaller);
    return path;
}

// A copy started for one action does it and ends; its parent shows the outcome.
int runAction(const Action::Request& request, HeldMutex& guard)
{
    if (request.drive)
        RegGame::setSourceDrive(request.drive);
    doAction(request);
    guard.reset();
    return 0;
}

int runLauncher(const char* commandLine, HeldMutex& guard)
{
    applyCommandLineDrive(commandLine);

    bool uninstallRequested = Launcher::run();
    char* uninstaller = uninstallerPath();
    guard.reset();

    if (uninstallRequested) {
        startUninstaller(uninstaller);
        exit(1);
    }

    MT_FREE(uninstaller);
    return 0;
}

} // namespace

bool takeLauncherGuard(const Action::Request* request, HeldMutex& guard)
{
    if (request && request->parent != GetCurrentProcessId() && Elevation::runsThisProgram(request->parent)) {
        const int others[] = {kDirectXInstallerMutexIndex, kLauncherMutexIndex};
        return !suiteProgramRuns(others, 2);
    }
    const int excluded[] = {kDirectXInstallerMutexIndex};
    guard.reset(lockProgramMutex(kLauncherMutexIndex, excluded, 1, false));
    return guard.get() != nullptr;
}

void doAction(const Action::Request& request)
{
    if (request.kind == Action::Kind::videoCard) {
        Action::recordCard(request);
        return;
    }
    InitCommonControls(); // the progress bar of the install
    DiscOnlyScope discOnly;
    DiscGl::Notes renderersFromDisc;
    Launcher::installRoad(nullptr, &renderersFromDisc);
}

// The uninstaller asks for administrator rights by its manifest. A launcher that has them starts
// it directly, as it always has; one without them has the shell start it, which asks for them:
// from the install directory, without arguments, not waited for.
void startUninstaller(const char* path)
{
    if (Elevation::tokenElevated()) {
        execute(path, nullptr, nullptr, false, nullptr);
        return;
    }
    if (Elevation::startThroughShell(path, RegGame::installDirectory()))
        return;
    DWORD error = GetLastError();
    if (error == ERROR_CANCELLED)
        Elevation::sayDeclined();
    else
        messageTextArgs("(MISC (2)) Cannot execute file:", MB_OK, "%s, %d", path, static_cast<int>(error));
}

void applyCommandLineDrive(const char* commandLine)
{
    if (commandLine && PathName::isDriveLetter(commandLine[0]))
        RegGame::setSourceDrive(commandLine[0]);
}

int launcherMain(HINSTANCE instance, const char* commandLine)
{
    // Every way this returns gives back what start-up took, then lists any block still allocated.
    AppStart start(instance);
    Elevation::applyTestVariable();

    // A command line naming an action, however wrongly, makes this the elevated copy: it reads
    // nothing a player could have placed, its texts included.
    Action::Request request;
    Action::Parsed parsed = Action::parse(commandLine, request);
    bool asCopy = parsed != Action::Parsed::notAnAction;
    // Without administrator rights the launcher never writes the machine; its elevated copies do.
    RegGame::keepChangesInMemory(!asCopy && !Elevation::tokenElevated());
    DiscOnlyScope discOnly(asCopy);
    if (!(asCopy ? loadStringsBesideProgram(InsertCd::askForDisc, request.language)
                 : loadStrings(InsertCd::askForDisc)))
        return 0;

    RegGame::resetToDefaults();
    RegGame::load();

    if (parsed == Action::Parsed::malformed)
        return kBadRequestExitCode;
    bool forAction = parsed == Action::Parsed::request;
    HeldMutex guard;
    if (!takeLauncherGuard(forAction ? &request : nullptr, guard))
        return 0;
    return forAction ? runAction(request, guard) : runLauncher(commandLine, guard);
}
