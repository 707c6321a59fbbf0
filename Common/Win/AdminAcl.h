// Folders that only administrators may change, like Program Files: administrators and SYSTEM have
// full control, users may read and run what is inside, and nothing is inherited from the folder
// above (a folder made below a drive's root would otherwise let every signed-in user change it).
// What the elevated install and the uninstaller's copy of itself put into such a folder cannot be
// swapped by a program of a normal user.
#pragma once
#include <windows.h>

namespace AdminAcl {

// The descriptor in the system's text form; its access list is protected and inherited by every
// file and folder below.
constexpr char kDescriptorText[] = "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// The built descriptor, freed with its owner.
class Descriptor {
  public:
    Descriptor();
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Null when the system could not build it.
    SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

  private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_ = {};
};

// Makes one folder with the descriptor. False, with the error, when the folder could not be made
// (ERROR_ALREADY_EXISTS: it was there; it keeps the permissions it has) or the descriptor could
// not be built (then no folder is made at all).
bool createFolder(const char* path);

// Test seam over the folder's creation: Wine keeps no access list on disk, so tests look at the
// descriptor the program passes. Null restores CreateDirectoryA.
using CreateFolderFunction = BOOL(WINAPI*)(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
void setCreateFolderFunction(CreateFolderFunction function);

} // namespace AdminAcl
