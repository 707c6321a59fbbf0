/*
 * Parses a Windows PE image held in memory to decide whether it is a 32-bit x86 program or library
 * of the wanted kind, collects its exported names, locates its Authenticode certificate table, and
 * pulls a card number from a file name. Every byte access goes through Bytes, which returns false
 * instead of reading past the buffer. Both read and signatureLayout begin with readHeaders, whose
 * Headers offsets are what kindMatches, fileOffset and readExports then index from, so it must
 * succeed first. Rejections come back as a Facts carrying only a problem text.
 */
#include "PeImage.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace PeImage {

namespace {

constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMagicPe32 = 0x010B;
constexpr uint16_t kExecutableImage = 0x0002;
constexpr uint16_t kDll = 0x2000;
constexpr uint16_t kSubsystemGui = 2;
constexpr uint16_t kSubsystemConsole = 3;
constexpr size_t kSectionHeaderSize = 40;
// These two caps bound the export loop and each name scan, whatever counts the table claims.
constexpr uint32_t kMaxExportNames = 65536;
constexpr size_t kMaxNameLength = 512;
constexpr uint32_t kSecurityDirectory = 4;
constexpr uint16_t kCertificateRevision2 = 0x0200;
constexpr uint16_t kCertificatePkcsSignedData = 0x0002;
constexpr size_t kCertificateHeaderSize = 8;

// Little-endian reads that fail instead of leaving the buffer.
class Bytes {
  public:
    Bytes(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool u16(size_t at, uint16_t& value) const
    {
        // Testing at > size_ first keeps size_ - at from wrapping around, e.g. at = size_ + 1
        // would otherwise look like a huge remaining length.
        if (at > size_ || size_ - at < 2)
            return false;
        value = static_cast<uint16_t>(data_[at] | data_[at + 1] << 8);
        return true;
    }
    bool u32(size_t at, uint32_t& value) const
    {
        if (at > size_ || size_ - at < 4)
            return false;
        // Assembles the four bytes least significant first.
        value = static_cast<uint32_t>(data_[at]) | static_cast<uint32_t>(data_[at + 1]) << 8 |
                static_cast<uint32_t>(data_[at + 2]) << 16 | static_cast<uint32_t>(data_[at + 3]) << 24;
        return true;
    }
    bool text(size_t at, std::string& value) const
    {
        if (at >= size_)
            return false;
        // A name must end in a NUL within 512 bytes or the end of the buffer, whichever comes
        // first; otherwise the read fails.
        size_t limit = std::min(size_ - at, kMaxNameLength);
        const void* end = memchr(data_ + at, '\0', limit);
        if (!end)
            return false;
        value.assign(reinterpret_cast<const char*>(data_ + at),
                     static_cast<const unsigned char*>(end) - data_ - at);
        return true;
    }
    bool startsWith(size_t at, const char* tag, size_t length) const
    {
        return at <= size_ && size_ - at >= length && memcmp(data_ + at, tag, length) == 0;
    }

  private:
    const unsigned char* data_;
    size_t size_;
};

struct Headers {
    size_t optional = 0; // file offset of the optional header
    size_t sections = 0; // file offset of the first section header
    uint16_t sectionCount = 0;
    uint16_t characteristics = 0;
};

// Gives valid false and no exports, so callers can return it unchanged.
Facts refuse(const char* problem)
{
    Facts facts;
    facts.problem = problem;
    return facts;
}

bool readHeaders(const Bytes& image, Headers& headers, Facts& facts)
{
    uint32_t peOffset = 0;
    uint16_t machine = 0, optionalSize = 0, magic = 0;
    // The 4-byte value at 0x3C is the file offset of the PE signature.
    if (!image.startsWith(0, "MZ", 2) || !image.u32(0x3C, peOffset)) {
        facts = refuse("not a Windows program (no MZ header)");
        return false;
    }
    // After the 4-byte signature come the COFF fields: machine at +4, section count at +6,
    // optional header size at +20, characteristics at +22.
    if (!image.startsWith(peOffset, "PE\0\0", 4) || !image.u16(peOffset + 4, machine) ||
        !image.u16(peOffset + 6, headers.sectionCount) || !image.u16(peOffset + 20, optionalSize) ||
        !image.u16(peOffset + 22, headers.characteristics)) {
        facts = refuse("not a Windows program (no PE header)");
        return false;
    }
    if (machine != kMachineI386) {
        facts = refuse("not a 32-bit x86 program");
        return false;
    }
    // The optional header follows the 4-byte signature and the 20-byte COFF header. The section
    // table starts wherever the file's stated optional size says.
    headers.optional = static_cast<size_t>(peOffset) + 24;
    headers.sections = headers.optional + optionalSize;
    if (!image.u16(headers.optional, magic) || magic != kMagicPe32) {
        facts = refuse("not a 32-bit program (no PE32 optional header)");
        return false;
    }
    return true;
}

bool kindMatches(const Bytes& image, const Headers& headers, Kind kind, Facts& facts)
{
    uint16_t subsystem = 0;
    if (!(headers.characteristics & kExecutableImage)) {
        facts = refuse("not marked as an executable image");
        return false;
    }
    bool isDll = headers.characteristics & kDll;
    // A library must carry the DLL bit and a program must not; a library's subsystem is never
    // checked.
    if (kind == Kind::Library && !isDll) {
        facts = refuse("a program, not a library");
        return false;
    }
    if (kind == Kind::Program) {
        if (isDll) {
            facts = refuse("a library, not a program");
            return false;
        }
        // The subsystem field sits 68 bytes into a PE32 optional header.
        if (!image.u16(headers.optional + 68, subsystem) ||
            (subsystem != kSubsystemGui && subsystem != kSubsystemConsole)) {
            facts = refuse("not a Windows GUI or console program");
            return false;
        }
    }
    return true;
}

// The file offset of a relative virtual address, through the section that holds it.
bool fileOffset(const Bytes& image, const Headers& headers, uint32_t rva, size_t& offset)
{
    for (uint16_t index = 0; index < headers.sectionCount; ++index) {
        // Each 40-byte section header gives its virtual size at +8, virtual address at +12, raw
        // size at +16 and raw file offset at +20.
        size_t at = headers.sections + index * kSectionHeaderSize;
        uint32_t virtualSize = 0, address = 0, rawSize = 0, rawOffset = 0;
        if (!image.u32(at + 8, virtualSize) || !image.u32(at + 12, address) || !image.u32(at + 16, rawSize) ||
            !image.u32(at + 20, rawOffset))
            return false;
        uint32_t span = virtualSize > rawSize ? virtualSize : rawSize;
        // Matching against the larger of the two sizes means an address in the zero-filled tail
        // beyond the raw data is found but refused. With address 0x1000, virtual size 0x2000 and
        // raw size 0x800, rva 0x1900 fails, while rva 0x1200 maps to rawOffset + 0x200.
        if (rva >= address && rva - address < span) {
            if (rva - address >= rawSize)
                return false;
            offset = static_cast<size_t>(rawOffset) + (rva - address);
            return true;
        }
    }
    return false;
}

void readExports(const Bytes& image, const Headers& headers, Facts& facts)
{
    uint32_t directoryCount = 0, exportRva = 0, nameCount = 0, namesRva = 0;
    size_t directory = 0, names = 0;
    // The directory count is at +92 and the export entry is the first directory at +96. A zero
    // count or zero address leaves exports empty.
    if (!image.u32(headers.optional + 92, directoryCount) || directoryCount == 0 ||
        !image.u32(headers.optional + 96, exportRva) || exportRva == 0)
        return;
    // In the export directory, the name count sits at +24 and the address of the name-pointer
    // array at +32.
    if (!fileOffset(image, headers, exportRva, directory) || !image.u32(directory + 24, nameCount) ||
        !image.u32(directory + 32, namesRva) || nameCount > kMaxExportNames)
        return;
    if (nameCount == 0 || !fileOffset(image, headers, namesRva, names))
        return;
    for (uint32_t index = 0; index < nameCount; ++index) {
        uint32_t nameRva = 0;
        size_t name = 0;
        std::string text;
        // The array holds one 4-byte address per name. The first unreadable entry ends the loop,
        // and names already pushed are kept.
        if (!image.u32(names + 4 * static_cast<size_t>(index), nameRva) ||
            !fileOffset(image, headers, nameRva, name) || !image.text(name, text))
            return;
        facts.exports.push_back(text);
    }
}

} // namespace

Facts read(const unsigned char* bytes, size_t size, Kind kind)
{
    Bytes image(bytes, size);
    Headers headers;
    Facts facts;
    if (!readHeaders(image, headers, facts) || !kindMatches(image, headers, kind, facts))
        return facts;
    // Trouble in the export table never clears valid; it only shortens the list.
    facts.valid = true;
    readExports(image, headers, facts);
    return facts;
}

bool signatureLayout(const unsigned char* bytes, size_t size, SignatureLayout& layout, std::string& problem)
{
    Bytes image(bytes, size);
    Headers headers;
    Facts facts;
    uint32_t directoryCount = 0, tableOffset = 0, tableSize = 0, length = 0;
    uint16_t revision = 0, type = 0;
    // Unlike read, no program-or-library check is made here.
    if (!readHeaders(image, headers, facts)) {
        problem = facts.problem;
        return false;
    }
    layout = SignatureLayout();
    layout.checksum = headers.optional + 64;
    // The security directory is entry 4 of 8-byte entries, so its entry lies at 96 + 32 bytes into
    // the optional header.
    layout.directoryEntry = headers.optional + 96 + 8 * kSecurityDirectory;
    // Too few directories, or an unreadable count, means no table: success with tableSize 0.
    if (!image.u32(headers.optional + 92, directoryCount) || directoryCount <= kSecurityDirectory)
        return true;
    if (!image.u32(layout.directoryEntry, tableOffset) || !image.u32(layout.directoryEntry + 4, tableSize)) {
        problem = "the header ends inside the certificate table's entry";
        return false;
    }
    if (tableSize == 0)
        return true;
    // The entry holds a file offset rather than a relative address, and the table must reach
    // exactly the last byte. With a 10000-byte file, offset 9000 needs size 1000.
    if (tableOffset > size || size - tableOffset != tableSize) {
        problem = "the certificate table does not end the file";
        return false;
    }
    // The certificate header is a 4-byte length, a 2-byte revision and a 2-byte type. The length
    // must cover those 8 bytes and stay inside the table.
    if (!image.u32(tableOffset, length) || !image.u16(tableOffset + 4, revision) ||
        !image.u16(tableOffset + 6, type) || length < kCertificateHeaderSize || length > tableSize) {
        problem = "the certificate table is damaged";
        return false;
    }
    if (revision != kCertificateRevision2 || type != kCertificatePkcsSignedData) {
        problem = "the certificate table holds no Authenticode signature";
        return false;
    }
    // Only the first certificate in the table is described.
    layout.table = tableOffset;
    layout.tableSize = tableSize;
    layout.signature = static_cast<size_t>(tableOffset) + kCertificateHeaderSize;
    layout.signatureSize = length - kCertificateHeaderSize;
    return true;
}

bool cardNumber(const char* fileName, long& number)
{
    const char* digit = fileName;
    // "card12.dll" skips to '1' and reads 12. "card12" fails because nothing follows the digits,
    // and a name without digits fails too.
    while (*digit && !isdigit(static_cast<unsigned char>(*digit)))
        ++digit;
    const char* end = digit;
    long value = 0;
    while (isdigit(static_cast<unsigned char>(*end))) {
        // Refuses any step where value * 10 + digit would exceed INT_MAX. At 214748364, digit 7
        // still fits to give 2147483647, while 8 fails because (2147483647 - 8) / 10 is 214748363.
        if (value > (INT_MAX - (*end - '0')) / 10)
            return false; // beyond the launcher's 32-bit card number
        value = value * 10 + (*end - '0');
        ++end;
    }
    if (end == digit || *end == '\0')
        return false;
    number = value;
    return true;
}

} // namespace PeImage
