// libFuzzer target: arbitrary bytes as an install log, through the grammar the uninstaller and
// the install's clean-up read it with. The text sits in a heap block of exactly its length plus
// the one byte of room the grammar may use, so any read or write past it is caught. Every entry
// handed out must keep the promises the removal relies on.
#include "Core/LogGram.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const LogGrammar::Keys kKeys = {
    "HKEY_LOCAL_MACHINE\\Software\\Brightmoor\\Talvorn Ashkeld OEM",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvorn Ashkeld OEM"};

struct Text {
    const char* begin;
    const char* end; // past the byte of room
    int entries;
};

void require(bool promise)
{
    if (!promise)
        abort();
}

void checkEntry(void* context, const LogGrammar::Entry& entry)
{
    Text& text = *static_cast<Text*>(context);
    require(entry.path > text.begin && entry.path < text.end);
    const void* terminator = memchr(entry.path, '\0', static_cast<size_t>(text.end - entry.path));
    require(terminator != nullptr); // cut out of the text in place
    size_t length = static_cast<size_t>(static_cast<const char*>(terminator) - entry.path);
    require(LogGrammar::isValidPath(entry.item, entry.path, length, kKeys));
    require(length <= LogGrammar::kMaxPathLength && !memchr(entry.path, '/', length));
    if (entry.item != LogGrammar::Item::gameRecord && entry.item != LogGrammar::Item::uninstallEntry)
        require(entry.path[1] == ':' && entry.path[2] == '\\' && !strstr(entry.path, "\\..\\") &&
                strcmp(entry.path + length - 3, "\\..") != 0);
    ++text.entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    if (size)
        memcpy(buffer.get(), data, size);
    int lines = LogGrammar::lineCount(buffer.get(), size);
    Text text{buffer.get(), buffer.get() + size + 1, 0};
    size_t complete = 0;
    bool valid = LogGrammar::parse(buffer.get(), size, kKeys, checkEntry, &text, complete);
    require(complete <= size);
    if (valid)
        require(text.entries == lines - 1 && complete >= sizeof LogGrammar::kHeader + 1);
    return 0;
}
