/*
 * Turns a launcher request into a command line and back again. format writes "/action:install" or
 * "/action:videocard" with the parent process id, then an optional source drive and language, and
 * for a video card its number, versions and description as hexadecimal pairs; parse reads exactly
 * that shape and calls anything else malformed. askElevatedCopy fills in the parent, drive and
 * language from this process, formats the request and hands it to an elevated copy. When that copy
 * ends, the game record is reloaded so this process sees what the copy wrote.
 */
#include "Action.h"

#include "Elevate.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "Win/MsgBox.h"
#include "Win/PathName.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kInstallName = "install";
constexpr const char* kVideoCardName = "videocard";
constexpr const char* kHexDigits = "0123456789ABCDEF";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads a command line from the front; every step stops at the terminator.
struct Cursor {
    const char* at;

    bool literal(const char* text)
    {
        size_t length = strlen(text);
        if (strncmp(at, text, length) != 0)
            return false;
        at += length;
        return true;
    }
    bool number(long long minimum, long long maximum, long long& value)
    {
        // A minus sign is only taken when the range allows negatives, so "/parent:-1" fails at the
        // digit check.
        bool negative = minimum < 0 && *at == '-';
        at += negative ? 1 : 0;
        if (*at < '0' || *at > '9')
            return false;
        long long magnitude = 0;
        for (; *at >= '0' && *at <= '9'; ++at) {
            magnitude = magnitude * 10 + (*at - '0');
            // Stops as soon as the magnitude passes maximum + 1, so long digit runs cannot
            // overflow. The + 1 lets INT32_MIN through: "-2147483648" reaches 2147483648, which
            // equals INT32_MAX + 1 and is not greater, and the result then passes the range check.
            if (magnitude > maximum + 1)
                return false;
        }
        value = negative ? -magnitude : magnitude;
        return value >= minimum && value <= maximum;
    }
    bool int32(int32_t& value)
    {
        long long read = 0;
        if (!number(INT32_MIN, INT32_MAX, read))
            return false;
        value = static_cast<int32_t>(read);
        return true;
    }
    // Pairs of hexadecimal digits, none of them a zero byte, into text of at most capacity - 1.
    bool hexText(char* text, size_t capacity)
    {
        size_t length = 0;
        // Consumes two characters a step, so "4142" gives "AB". A lone last digit meets the
        // terminator, where hexValue gives -1, and fails. A zero byte is refused because it would
        // cut the text short.
        for (; hexValue(at[0]) >= 0; at += 2) {
            int high = hexValue(at[0]);
            int low = hexValue(at[1]);
            if (low < 0 || (high | low) == 0 || length + 1 >= capacity)
                return false;
            text[length++] = static_cast<char>(high << 4 | low);
        }
        text[length] = '\0';
        return true;
    }
    // Exactly four hexadecimal digits.
    bool hex16(uint16_t& value)
    {
        unsigned read = 0;
        for (int digit = 0; digit < 4; ++digit, ++at) {
            if (hexValue(*at) < 0)
                return false;
            read = read << 4 | static_cast<unsigned>(hexValue(*at));
        }
        value = static_cast<uint16_t>(read);
        // A fifth digit makes the field fail, so "04090" is rejected.
        return hexValue(*at) < 0;
    }
    bool atEnd()
    {
        // Only blanks and tabs may follow the request.
        at += strspn(at, " \t");
        return *at == '\0';
    }
};

bool parseKind(Cursor& line, Action::Kind& kind)
{
    if (line.literal(kVideoCardName))
        kind = Action::Kind::videoCard;
    else if (line.literal(kInstallName))
        kind = Action::Kind::install;
    else
        return false;
    return true;
}

bool parseCard(Cursor& line, Action::Request& request)
{
    return line.literal(" /card:") && line.int32(request.cardNumber) && line.literal(",") &&
           line.int32(request.majorVersion) && line.literal(",") && line.int32(request.minorVersion) &&
           line.literal(",") && line.hexText(request.description, sizeof request.description);
}

bool parseRequest(Cursor& line, Action::Request& request)
{
    long long parent = 0;
    // The parent must be a process id in 0..MAXDWORD.
    if (!parseKind(line, request.kind) || !line.literal(" /parent:") || !line.number(0, MAXDWORD, parent))
        return false;
    request.parent = static_cast<DWORD>(parent);
    if (line.literal(" /drive:")) {
        request.drive = *line.at;
        if (!PathName::isDriveLetter(request.drive))
            return false;
        ++line.at;
    }
    // A zero language is refused because format never writes one; it leaves out /lang instead.
    if (line.literal(" /lang:") && (!line.hex16(request.language) || request.language == 0))
        return false;
    if (request.kind == Action::Kind::videoCard && !parseCard(line, request))
        return false;
    // Any text left over, such as an unknown switch, makes the whole line malformed.
    return line.atEnd();
}

// Appends to buffer; false once the text no longer fits.
bool append(char* buffer, size_t capacity, size_t& used, const char* text)
{
    size_t length = strlen(text);
    // The >= keeps room for the terminator. memcpy copies it too, so the buffer stays terminated
    // after each append that succeeds.
    if (used + length >= capacity)
        return false;
    memcpy(buffer + used, text, length + 1);
    used += length;
    return true;
}

bool appendHex(char* buffer, size_t capacity, size_t& used, const char* text)
{
    for (const char* c = text; *c; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        // Each byte becomes two uppercase digits, for example 'A' (0x41) becomes "41". This keeps
        // spaces in a card description from ending the argument.
        const char pair[] = {kHexDigits[byte >> 4], kHexDigits[byte & 15], '\0'};
        if (!append(buffer, capacity, used, pair))
            return false;
    }
    return true;
}

void reloadRecord()
{
    // The drive is read before resetToDefaults, so it can be put back when load finds nothing
    // recorded.
    char drive = RegGame::record().sourceRoot[0];
    RegGame::resetToDefaults();
    if (!RegGame::load())
        RegGame::setSourceDrive(drive); // nothing recorded: this run's drive stays
}

} // namespace

namespace Action {

void recordCard(const Request& request)
{
    RegGame::recordVideoCard(request.cardNumber, request.majorVersion, request.minorVersion,
                             request.description);
}

Parsed parse(const char* commandLine, Request& request)
{
    // A null command line counts as empty text and gives notAnAction.
    Cursor line{commandLine ? commandLine : ""};
    line.at += strspn(line.at, " \t");
    if (!line.literal("/action:"))
        return Parsed::notAnAction;
    // The request is reset only once the line is known to be an action, so notAnAction leaves the
    // caller's request untouched.
    request = Request();
    return parseRequest(line, request) ? Parsed::request : Parsed::malformed;
}

bool format(const Request& request, char* buffer, size_t capacity)
{
    char text[64];
    snprintf(text, sizeof text, "/action:%s /parent:%lu",
             request.kind == Kind::install ? kInstallName : kVideoCardName,
             static_cast<unsigned long>(request.parent));
    size_t used = 0;
    if (capacity == 0 || !append(buffer, capacity, used, text))
        return false;
    if (PathName::isDriveLetter(request.drive)) {
        snprintf(text, sizeof text, " /drive:%c", request.drive);
        if (!append(buffer, capacity, used, text))
            return false;
    }
    if (request.language != 0) {
        snprintf(text, sizeof text, " /lang:%04X", static_cast<unsigned>(request.language));
        if (!append(buffer, capacity, used, text))
            return false;
    }
    // An install request ends here; only a video card request carries the /card part.
    if (request.kind == Kind::install)
        return true;
    snprintf(text, sizeof text, " /card:%ld,%ld,%ld,", static_cast<long>(request.cardNumber),
             static_cast<long>(request.majorVersion), static_cast<long>(request.minorVersion));
    // The comma before the hexadecimal description is part of the card text, matching parseCard's
    // order.
    return append(buffer, capacity, used, text) && appendHex(buffer, capacity, used, request.description);
}

void askElevatedCopy(Request request, HWND owner)
{
    request.parent = GetCurrentProcessId();
    char drive = RegGame::record().sourceRoot[0];
    // '\0' makes format leave out /drive when the record's source root does not start with a drive
    // letter.
    request.drive = PathName::isDriveLetter(drive) ? drive : '\0';
    request.language = loadedLanguage();
    char commandLine[kCommandLineSize];
    // A command line that does not fit starts nothing.
    if (!format(request, commandLine, sizeof commandLine))
        return;
    // Only a declined elevation is reported to the user, and only an elevated copy that ended
    // leads to a reload; other outcomes change nothing here.
    Elevation::Outcome outcome = Elevation::runElevatedCopy(owner, commandLine);
    if (outcome == Elevation::Outcome::declined)
        Elevation::sayDeclined();
    else if (outcome == Elevation::Outcome::ended)
        reloadRecord();
}

} // namespace Action
