// libFuzzer target: arbitrary bytes through the disc checker's own reader of Windows programs
// and libraries (as a program and as a library, and the place of its signature), and as a
// renderer library's file name. The
// bytes sit in a block of exactly their length, so any read past it is caught.
#include "PeImage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void require(bool promise)
{
    if (!promise)
        abort();
}

void readAs(const uint8_t* data, size_t size, PeImage::Kind kind)
{
    PeImage::Facts facts = PeImage::read(data, size, kind);
    require(facts.valid == facts.problem.empty());
    require(facts.valid || facts.exports.empty());
    for (const std::string& name : facts.exports)
        require(name.size() < size && name.find('\0') == std::string::npos);
}

// A signature found lies inside the file, in the table that ends it.
void findSignature(const uint8_t* data, size_t size)
{
    PeImage::SignatureLayout layout;
    std::string problem;
    if (!PeImage::signatureLayout(data, size, layout, problem) || layout.tableSize == 0)
        return;
    require(layout.table + layout.tableSize == size);
    require(layout.signature >= layout.table && layout.signatureSize <= size - layout.signature);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> image(new uint8_t[size]);
    if (size)
        memcpy(image.get(), data, size);
    readAs(image.get(), size, PeImage::Kind::Program);
    readAs(image.get(), size, PeImage::Kind::Library);
    findSignature(image.get(), size);
    std::string name(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    long number = -1;
    if (PeImage::cardNumber(name.c_str(), number))
        require(number >= 0);
    return 0;
}
