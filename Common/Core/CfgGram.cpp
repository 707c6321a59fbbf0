/*
 * Parses an install list in place. parse walks the text, skipping blanks, line feeds and "//"
 * comments, and hands every other position to readEntry. readEntry cuts a source field and a
 * destination field out of the buffer by writing NULs over the characters that end them. Each
 * source and each completed destination must stay below its root and fit kMaxPathLength, or the
 * fatal report ends the process. Scan carries the buffer, its bounds and two line counts through
 * these calls, and the sink gets each entry in file order with text that points into the buffer.
 */
#include "Core/CfgGram.h"

#include "Core/FileIo.h"

#include <cstring>

namespace CfgGrammar {

namespace {

// A quoted field may hold spaces and runs to a quote or a line end; an unquoted field also stops
// at a space, and at a quote.
bool endsField(char c, bool quoted)
{
    return c == '\n' || c == '\r' || c == '"' || (!quoted && c == ' ');
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// A component Windows would not read as an ordinary name: empty, or dots and spaces only.
bool badComponent(const char* begin, const char* end)
{
    if (begin == end)
        return true;
    for (const char* c = begin; c < end; ++c)
        if (*c != '.' && *c != ' ')
            return false;
    return true;
}

struct Scan {
    char* text;
    size_t length;
    const char* end; // after the space placed behind the content
    const char* path;
    int counter; // the count of the CFGP (2) message: line feeds between entries, plus one per entry
    int line;    // the true line number, for the path checks
};

// "//" runs to the next line feed; a lone "/" or a comment without one is a bad token.
char* skipComment(Scan& scan, char* slash)
{
    if (slash[1] != '/') {
        int rest = static_cast<int>(scan.text + scan.length - slash);
        fatalError("(CFGP (1)) ConfigParser::load file '%s' found bad token '%.*s'", scan.path, rest, slash);
    }
    // The search reaches scan.end, which includes the appended space, so a comment on a last line
    // with no line feed is fatal.
    char* lineFeed = static_cast<char*>(memchr(slash, '\n', scan.end - slash));
    if (!lineFeed)
        fatalError("(CFGP (1)) ConfigParser::load file '%s' found bad token '%s'", scan.path, "(null)");
    return lineFeed + 1;
}

void checkPath(const char* role, const char* text, int line)
{
    if (!staysBelowRoot(text))
        fatalError("(CFGP (3)) ConfigParser::load !bad %s path '%s' (line %d)", role, text, line);
}

void checkLength(const char* role, size_t length, int line)
{
    if (length > static_cast<size_t>(kMaxPathLength))
        fatalError("(CFGP (4)) ConfigParser::load !%s path longer than %d characters (line %d)", role,
                   kMaxPathLength, line);
}

// The completed destination: the folder field (possibly nested), a backslash and the source's
// file name, or the file name alone for an empty folder field.
void completeDestination(const Field& src, const Field& dest, int line, ListEntry& entry)
{
    // Only a backslash splits off the file name. The source "data\maps\m1.dat" with the folder
    // field "maps" gives "maps\m1.dat".
    const char* slash = strrchr(src.text, '\\');
    const char* fileName = slash ? slash + 1 : src.text;
    size_t nameLength = strlen(fileName);
    size_t folderLength = strlen(dest.text);
    // An empty folder field, such as a quoted "", skips the path check; the name already passed
    // the source's length check, so it fits entry.dest.
    if (folderLength == 0) {
        memcpy(entry.dest, fileName, nameLength + 1);
        return;
    }
    checkPath("destination", dest.text, line);
    // The +1 is the backslash. A 100-character folder and a 30-character name make 131 > 127,
    // which is fatal; 127 plus the NUL fills the 128-byte dest.
    checkLength("destination", folderLength + 1 + nameLength, line);
    memcpy(entry.dest, dest.text, folderLength);
    entry.dest[folderLength] = '\\';
    memcpy(entry.dest + folderLength + 1, fileName, nameLength + 1);
}

char* readEntry(Scan& scan, char* position, EntrySink sink, void* context)
{
    Field src, dest;
    // This message reports scan.counter, not scan.line.
    if (!getnextsrcdestfile(position, scan.end, src, dest))
        fatalError("(CFGP (2)) ConfigParser::load !getnextsrcdestfile (line %d)", scan.counter);
    ListEntry entry;
    entry.src = src.text;
    entry.line = scan.line;
    checkPath("source", src.text, scan.line);
    checkLength("source", strlen(src.text), scan.line);
    // The count advances only after the source is checked. A source that ended on a line feed puts
    // the destination on the next line, and the destination checks then report that line.
    scan.line += src.ended == '\n';
    completeDestination(src, dest, scan.line, entry);
    scan.line += dest.ended == '\n';
    ++scan.counter;
    sink(context, entry);
    // dest.next lies past the destination's end character; a line feed there was counted above, so
    // parse does not count it again.
    return dest.next;
}

} // namespace

bool readField(char* position, const char* end, Field& field)
{
    // Only spaces and tabs are skipped. Reaching end before an end character gives false, and the
    // caller makes that fatal.
    while (position < end && (*position == ' ' || *position == '\t'))
        ++position;
    if (position >= end)
        return false;
    bool quoted = *position == '"';
    if (quoted)
        ++position;
    char* start = position;
    while (position < end && !endsField(*position, quoted))
        ++position;
    if (position >= end)
        return false;
    // ended keeps the character that the NUL overwrites, so callers can tell whether a line feed
    // was used up.
    field.ended = *position;
    *position = '\0';
    field.text = start;
    field.next = position + 1;
    return true;
}

bool getnextsrcdestfile(char* position, const char* end, Field& src, Field& dest)
{
    return readField(position, end, src) && readField(src.next, end, dest);
}

bool staysBelowRoot(const char* path)
{
    // A colon anywhere, as in a drive prefix like "C:", is refused.
    if (strchr(path, ':'))
        return false;
    const char* begin = path;
    // Each component between separators is tested. A leading, doubled or trailing separator gives
    // an empty component, and "a\..\b" fails at "..".
    for (const char* c = path;; ++c) {
        if (*c != '\0' && !isSeparator(*c))
            continue;
        if (badComponent(begin, c))
            return false;
        if (*c == '\0')
            return true;
        begin = c + 1;
    }
}

void parse(char* text, size_t length, const char* path, EntrySink sink, void* context)
{
    // The caller leaves room at text[length]. The space placed there lets a last unquoted field
    // end without a line feed.
    text[length] = ' ';
    Scan scan{text, length, text + length + 1, path, 0, 1};
    char* position = text;
    while (position < scan.end) {
        switch (*position) {
        case '\t':
        case ' ':
        case '\r':
            ++position;
            break;
        case '\n':
            ++scan.counter;
            ++scan.line;
            ++position;
            break;
        case '/':
            // skipComment returns the position past the comment's line feed, so that line feed is
            // counted here.
            position = skipComment(scan, position);
            ++scan.counter;
            ++scan.line;
            break;
        default:
            // Any other character, a quote included, starts an entry.
            position = readEntry(scan, position, sink, context);
            break;
        }
    }
}

} // namespace CfgGrammar
