// Start-up and shut-down shared by the launcher, the uninstaller and the in-process tests.
#pragma once
#include <windows.h>

// Owns what every run takes first: the program instance, tracked memory and the owner-window
// stack with its empty bottom. The string table and the game record the run reads afterwards go
// back with the stack when the owner ends, wherever the run stopped (freeing what was never taken
// does nothing), and the record writes the machine again; the programs then list every tracked
// block still allocated.
class AppStart {
  public:
    enum class LeakReport { atEnd, none };

    explicit AppStart(HINSTANCE instance, LeakReport report = LeakReport::atEnd);
    ~AppStart();
    AppStart(const AppStart&) = delete;
    AppStart& operator=(const AppStart&) = delete;

  private:
    LeakReport report_;
};
