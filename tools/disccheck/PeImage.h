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

// Where an Authenticode signature sits in an image: the header fields its digest leaves out and
// the attribute certificate table at the end of the file.
struct SignatureLayout {
    size_t checksum = 0;       // file offset of the optional header's checksum (4 bytes)
    size_t directoryEntry = 0; // file offset of the certificate table's directory entry (8 bytes)
    size_t table = 0;          // file offset of the certificate table
    size_t tableSize = 0;      // 0 when the image carries no signature
    size_t signature = 0;      // file offset of the first certificate's PKCS#7 SignedData
    size_t signatureSize = 0;
};

// Finds the signature of a 32-bit image. False, with the problem, when the table is malformed,
// does not end the file or holds no Authenticode certificate; an image without a table gives a
// layout with tableSize 0.
bool signatureLayout(const unsigned char* bytes, size_t size, SignatureLayout& layout, std::string& problem);

// The card number the launcher takes from a renderer library's file name: the first run of
// decimal digits, which must be followed by something. False when there is none.
bool cardNumber(const char* fileName, long& number);

} // namespace PeImage
