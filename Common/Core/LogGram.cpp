/*
 * Checks the install log held in memory and hands each item line to a callback. parse matches the
 * header, then for each complete CR LF line splits the kind at the first blank and checks the rest
 * against a registry key or the drive-path rules. It then cuts the line in place so its path ends
 * in a NUL.
 */
#include "Core/LogGram.h"

#include <cstring>

namespace LogGrammar {

namespace {

// Indexed by Item's value, so this order must follow the enumerators: gameRecord is written
// "record" and uninstallEntry is written "uninstall".
constexpr const char* kItemNames[] = {"folder", "file", "shortcut", "record", "uninstall"};
constexpr int kItemCount = sizeof kItemNames / sizeof kItemNames[0];
// Two, because sizeof also counts the array's NUL.
constexpr size_t kLineEndLength = sizeof kLineEnd - 1;

// A stretch of the text: never read past begin + length.
struct Span {
    const char* begin;
    size_t length;
};

bool equals(Span span, const char* text)
{
    size_t length = strlen(text);
    return span.length == length && memcmp(span.begin, text, length) == 0;
}

// The next line from position up to its CR LF; false when no complete line is left.
bool nextLine(const char* text, size_t length, size_t position, Span& line)
{
    // Keeping at + 2 <= length keeps text[at + 1] inside the buffer, so a CR as the last byte is
    // no line end.
    for (size_t at = position; at + kLineEndLength <= length; ++at) {
        if (text[at] == '\r' && text[at + 1] == '\n') {
            line = Span{text + position, at - position};
            return true;
        }
    }
    return false;
}

bool isDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDotStep(Span part)
{
    return part.length == 1 ? part.begin[0] == '.' : part.length == 2 && equals(part, "..");
}

bool hasBadCharacter(Span path)
{
    for (size_t at = 0; at < path.length; ++at) {
        auto c = static_cast<unsigned char>(path.begin[at]);
        // Slashes and control bytes, NUL included, are refused; bytes from 0x80 up pass.
        if (c < 0x20 || c == '/')
            return true;
    }
    return false;
}

// Every component after the drive root is a name: not empty, not "." or "..".
bool hasOnlyNames(Span path)
{
    size_t start = 3;
    // at runs up to length inclusive so that the last component, which has no backslash after it,
    // is checked too. With C:\a\\b the part between the two backslashes is empty and is refused.
    for (size_t at = start; at <= path.length; ++at) {
        if (at < path.length && path.begin[at] != '\\')
            continue;
        Span part{path.begin + start, at - start};
        if (part.length == 0 || isDotStep(part))
            return false;
        start = at + 1;
    }
    return true;
}

bool isPlainPath(Span path)
{
    // Four bytes is the shortest a path can be: a drive root and a one-byte name, as in C:\x.
    if (path.length < 4 || path.length > kMaxPathLength || hasBadCharacter(path))
        return false;
    const char* p = path.begin;
    return isDriveLetter(p[0]) && p[1] == ':' && p[2] == '\\' && p[path.length - 1] != '\\' &&
           hasOnlyNames(path);
}

bool parseItem(Span name, Item& item)
{
    for (int index = 0; index < kItemCount; ++index) {
        if (equals(name, kItemNames[index])) {
            item = static_cast<Item>(index);
            return true;
        }
    }
    return false;
}

// One complete line: the kind, one blank, the path.
bool parseLine(Span line, const Keys& keys, Entry& entry)
{
    // Only the first blank splits the line, so a path may hold blanks but a kind name never does.
    const void* blank = memchr(line.begin, ' ', line.length);
    if (!blank)
        return false;
    size_t nameLength = static_cast<size_t>(static_cast<const char*>(blank) - line.begin);
    if (!parseItem(Span{line.begin, nameLength}, entry.item))
        return false;
    entry.path = line.begin + nameLength + 1;
    return isValidPath(entry.item, entry.path, line.length - nameLength - 1, keys);
}

} // namespace

const char* itemName(Item item)
{
    return kItemNames[static_cast<int>(item)];
}

bool isValidPath(Item item, const char* path, size_t length, const Keys& keys)
{
    if (item == Item::gameRecord)
        return equals(Span{path, length}, keys.gameRecord);
    if (item == Item::uninstallEntry)
        return equals(Span{path, length}, keys.uninstallEntry);
    return isPlainPath(Span{path, length});
}

int lineCount(const char* text, size_t length)
{
    int count = 0;
    Span line;
    for (size_t position = 0; nextLine(text, length, position, line);
         position += line.length + kLineEndLength)
        ++count;
    return count;
}

bool parse(char* text, size_t length, const Keys& keys, EntrySink sink, void* context, size_t& complete)
{
    complete = 0;
    // A NUL inside a line would end its path early once the path is read as a C string, after it
    // was checked at full length.
    if (memchr(text, '\0', length)) // not a text, even in a line cut short
        return false;
    Span line;
    if (!nextLine(text, length, 0, line) || !equals(line, kHeader))
        return false;
    size_t position = line.length + kLineEndLength;
    for (; nextLine(text, length, position, line); position += line.length + kLineEndLength) {
        Entry entry;
        if (!parseLine(line, keys, entry))
            return false;
        // The cut comes after the check and before sink, so the entry's path is a C string. The LF
        // stays, and the next line starts past it.
        text[position + line.length] = '\0'; // the CR: the path ends here
        sink(context, entry);
    }
    // Reached only when every complete line passed. For a header, one item line and a tail "fol"
    // with no line end, complete stops just before "fol".
    complete = position;
    return true;
}

} // namespace LogGrammar
