// What the disc checker needs to know of a Windows program or library, read from its bytes in
// memory: whether it is a 32-bit x86 program of the kind its name promises, and the names its
// export table offers. Every read is bounds-checked, so any byte sequence is safe to hand in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PeImage {

enum class Kind { Program, Library };

struct Facts {
    bool valid = false;               // a 32-bit x86 Windows image of the wanted kind
    std::string problem;              // why not, when not valid
    std::vector<std::string> exports; // exported names, in table order
};

Facts read(const unsigned char* bytes, size_t size, Kind kind);

// The card number the launcher takes from a renderer library's file name: the first run of
// decimal digits, which must be followed by something. False when there is none.
bool cardNumber(const char* fileName, long& number);

} // namespace PeImage
