// libFuzzer target: arbitrary bytes as an install list, through the grammar the loader uses. The
// text sits in a heap block of exactly its length plus the one byte the reader adds, so any read
// or write past it is caught. A fatal report unwinds instead of ending the process. Every entry
// handed out must keep the promises the copy relies on.
#include "Core/CfgGram.h"
#include "Core/FileIo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FatalReport {};

[[noreturn]] void unwind(const char*)
{
    throw FatalReport{};
}

struct Text {
    const char* begin;
    const char* end;
    int lastLine;
};

void require(bool promise)
{
    if (!promise)
        abort();
}

void checkEntry(void* context, const CfgGrammar::ListEntry& entry)
{
    Text& text = *static_cast<Text*>(context);
    size_t srcLength = strlen(entry.src);
    require(entry.src >= text.begin && entry.src + srcLength < text.end); // cut out of the text
    require(srcLength <= static_cast<size_t>(CfgGrammar::kMaxPathLength));
    size_t destLength = strnlen(entry.dest, sizeof entry.dest);
    require(destLength > 0 && destLength <= static_cast<size_t>(CfgGrammar::kMaxPathLength));
    require(CfgGrammar::staysBelowRoot(entry.src) && CfgGrammar::staysBelowRoot(entry.dest));
    // The completed destination ends in the source's file name, after a backslash or alone.
    const char* slash = strrchr(entry.src, '\\');
    const char* name = slash ? slash + 1 : entry.src;
    size_t nameLength = strlen(name);
    require(destLength >= nameLength && strcmp(entry.dest + destLength - nameLength, name) == 0);
    require(destLength == nameLength || entry.dest[destLength - nameLength - 1] == '\\');
    require(entry.line >= text.lastLine); // lines never go back
    text.lastLine = entry.line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setFatalHandler(unwind);
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    if (size)
        memcpy(buffer.get(), data, size);
    Text text{buffer.get(), buffer.get() + size + 1, 1};
    try {
        CfgGrammar::parse(buffer.get(), size, "fuzz.cfg", checkEntry, &text);
    } catch (const FatalReport&) {
    }
    return 0;
}
