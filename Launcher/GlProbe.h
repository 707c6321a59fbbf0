// Probing one renderer library: it is loaded by its full path, asked whether it can run here and
// how it describes itself, and unloaded again before the probe returns (the protocol: GlApi.h).
#pragma once
#include "Core/GlApi.h"

#include <cstdint>

namespace Video {

// Probes one library. True when it is usable; then description receives an owned copy of its
// text and the three numbers are filled. A missing entry point is fatal.
bool vOE(const char* libraryPath, char** description, int32_t* majorVersion, int32_t* minorVersion,
         int32_t* priority);
// The card number in a library's file name: the first run of digits, which something must
// follow. Fatal when there is none or it does not fit a 32-bit number.
int extractFilename(const char* fileName);
// The services table handed to InitGl.
void fillGlServices(GlServices& services);

} // namespace Video
