// The install log's text form, read from a buffer in memory: the header line, then one line per
// item ("kind path"), each ended by CR LF. Pure text work with no platform calls, so it also
// builds natively (fuzzing); InstLog reads the file and hands its bytes to parse.
#pragma once
#include <cstddef>

namespace LogGrammar {

constexpr char kHeader[] = "Talvorn Ashkeld OEM install log 1";
constexpr char kLineEnd[] = "\r\n";
constexpr size_t kMaxPathLength = 1023;

enum class Item { folder, file, shortcut, gameRecord, uninstallEntry };

struct Entry {
    Item item;
    const char* path;
};

// The only texts the two registry kinds may name.
struct Keys {
    const char* gameRecord;
    const char* uninstallEntry;
};

const char* itemName(Item item);

// Whether path, of length bytes, may follow the kind in a line: for the registry kinds exactly
// their key; for the others a full path below a drive root with no empty, "." or ".." component,
// no "/", no trailing backslash and no control character.
bool isValidPath(Item item, const char* path, size_t length, const Keys& keys);

// The number of complete lines (ended by CR LF) in length bytes of text.
int lineCount(const char* text, size_t length);

using EntrySink = void (*)(void* context, const Entry& entry);

// Parses length bytes of text, in a buffer with room for length + 1, and hands every item line
// to sink in file order; each line is cut in place (its CR became a NUL) and the entry's path
// points into text. A last line without its line end is a write cut short and is left out.
// False when the header or any complete line does not fit, and then the entries already handed
// out are void. complete receives the length up to the end of the last complete line.
bool parse(char* text, size_t length, const Keys& keys, EntrySink sink, void* context, size_t& complete);

} // namespace LogGrammar
