// The renderer libraries an install put into the install directory, with the disc files they
// came from. The elevated copy probes those disc files instead of what the install directory
// holds, which a player may have filled or changed.
#pragma once
#include "CfgParsr.h"

namespace DiscGl {

// While a session lives, installs note their renderer libraries and the probe reads them from the
// disc; at its end the notes are dropped. Sessions nest; only the outermost one drops the notes.
class Session {
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

  private:
    bool outer_;
};

bool active();
// Notes the entries of a list copied from sourceRoot into targetFolder whose destination is a
// "gl_*.dll" directly in installDirectory; a later entry of the same name replaces an earlier
// one, as its copy replaced the file. Nothing without a session.
void note(const ConfigParser& list, const char* sourceRoot, const char* targetFolder,
          const char* installDirectory);
// The disc file last noted for a library's file name (letter case aside), or null.
const char* discFile(const char* fileName);

} // namespace DiscGl
