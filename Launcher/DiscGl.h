// The renderer libraries an install put into the install directory, with the disc files they
// came from. The elevated copy probes those disc files instead of what the install directory
// holds, which a player may have filled or changed.
#pragma once
#include "Engine/CfgParsr.h"

namespace DiscGl {

// What the installs of one elevated action noted; dropped when it ends.
class Notes {
  public:
    Notes() = default;
    ~Notes();
    Notes(const Notes&) = delete;
    Notes& operator=(const Notes&) = delete;

    // Notes the entries of a list copied from sourceRoot into targetFolder whose destination is a
    // "gl_*.dll" directly in installDirectory; a later entry of the same name replaces an earlier
    // one, as its copy replaced the file.
    void note(const ConfigParser& list, const char* sourceRoot, const char* targetFolder,
              const char* installDirectory);
    // The disc file last noted for a library's file name (letter case aside), or null.
    const char* discFile(const char* fileName) const;

  private:
    struct Noted;
    void push(const char* fileName, const char* sourceRoot, const char* src);

    Noted* newest_ = nullptr;
};

} // namespace DiscGl
