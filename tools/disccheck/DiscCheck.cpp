/*
 * Runs the disc checks, each adding facts, warnings and errors to a Report instead of stopping at
 * the first problem. checkAll first installs throwReport as the fatal handler of the shared
 * parsers, so a fatal report becomes a FatalReport that the check of that one file catches.
 * Install lists are parsed with measureEntry as a callback, which sums the sizes of the files they
 * name through a ListScan. install.iff is read twice: once through readStrings for the
 * required-string check, and once as raw IFF nodes for every LANG table. Programs are checked file
 * by file from DiscTree::allFiles, and capacity is counted in 2,048-byte sectors.
 */
#include "DiscCheck.h"

#include "Core/CfgGram.h"
#include "Core/FileIo.h"
#include "Core/Iff.h"
#include "Core/StrTable.h"
#include "DiscTree.h"
#include "PeImage.h"

#include <cstring>
#include <stdexcept>

namespace fs = std::filesystem;

namespace DiscCheck {

namespace {

// A fatal report of the shared parsers ends their work on one file instead of the process.
struct FatalReport : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Because it is noreturn and throws, control leaves the parser at once, and the nearest catch of
// FatalReport ends work on that file only.
[[noreturn]] void throwReport(const char* message)
{
    throw FatalReport(message);
}

// A message on one report line: line ends and tabs written as escapes.
std::string oneLine(const char* message)
{
    std::string line;
    // Reads up to the terminating NUL. For example, "a\tb" becomes a, backslash, t, b, so that
    // each report entry stays on one line.
    for (const char* c = message; *c; ++c) {
        switch (*c) {
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            line += *c;
        }
    }
    return line;
}

// The number is an index into a string table; use is only printed in error messages.
struct RequiredString {
    int number;
    const char* use;
};

// Every string the launcher shows, with its use: generated from the strings tool.
constexpr RequiredString kRequiredStrings[] = {
#include "RequiredStrings.inc"
};

struct InstallList {
    const char* name;
    const char* title; // as the install options dialog names the size
};

// The checks run in this order, so the facts appear in this order. The title begins each fact
// line.
constexpr InstallList kLists[] = {{"minimum.cfg", "Minimum"},
                                  {"medium.cfg", "Medium"},
                                  {"maximum.cfg", "Full"},
                                  {"programs.cfg", "Start menu group"}};

constexpr const char* kLauncherName = "Launcher.exe";
// A library named gl_*.dll must export each of these names, and each one that is missing gets its
// own error.
constexpr const char* kRendererEntryPoints[] = {"CreateGl", "DestroyGl", "InitGl"};

// Carries state through the void* context of CfgGrammar::parse. root and listName point at
// checkList's locals, so they are valid only during the parse.
struct ListScan {
    const fs::path* root;
    const std::string* listName;
    Report* report;
    unsigned long long bytes = 0;
    int files = 0;
};

// Every entry counts toward files, even a missing one, but only regular files add to bytes.
void measureEntry(void* context, const CfgGrammar::ListEntry& entry)
{
    ListScan& scan = *static_cast<ListScan*>(context);
    std::string where = *scan.listName + " line " + std::to_string(entry.line) + ": ";
    fs::path source = DiscTree::find(*scan.root, entry.src);
    std::error_code error;
    if (source.empty())
        scan.report->error(where + entry.src + " is not on the disc");
    else if (!fs::is_regular_file(source, error))
        scan.report->error(where + entry.src + " is not a file");
    else
        scan.bytes += fs::file_size(source, error);
    ++scan.files;
}

// For example, plural(1, "file", "files") gives "1 file", and a count of 0 gives "0 files".
std::string plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The list FOLDER\NAME; a missing one is an error unless it is OPTIONAL (a language's lists).
void checkList(const fs::path& root, const std::string& folder, const InstallList& list,
               const std::string& title, bool optional, Report& report)
{
    // The backslash matters because DiscTree::find splits paths on backslashes.
    std::string name = folder + "\\" + list.name;
    fs::path path = DiscTree::find(root, name);
    std::vector<unsigned char> text;
    // Only an optional list that is absent is silent; a list that is there but cannot be read is
    // still an error.
    if (path.empty() && optional)
        return;
    if (path.empty() || !DiscTree::readWhole(path, text)) {
        report.error(name + " is not on the disc");
        return;
    }
    // length is taken before the padding is added, so the parser sees only the file's content.
    size_t length = text.size();
    text.push_back(' '); // the room the grammar needs after the content
    ListScan scan{&root, &name, &report};
    try {
        // A fatal report aborts the parse. Entries parsed before it have already reported their
        // errors, but no fact is written for the list.
        CfgGrammar::parse(reinterpret_cast<char*>(text.data()), length, name.c_str(), measureEntry, &scan);
    } catch (const FatalReport& fatal) {
        report.error(name + ": " + oneLine(fatal.what()));
        return;
    }
    report.fact(title + " (" + name + "): " + plural(scan.files, "file", "files") + ", " +
                grouped(scan.bytes) + " bytes");
}

// One FORM "LANG" of install.iff: its language and code page from the chunk "LCID" (0 without
// one) and the strings of its chunk "TEXT".
struct LanguageTable {
    unsigned language = 0;
    unsigned codePage = 0;
    bool hasText = false;
    std::vector<std::string> strings;
};

// The value is big-endian: the bytes 0x04 0x09 give 0x0409.
unsigned readBig16(const unsigned char* bytes)
{
    return static_cast<unsigned>(bytes[0]) << 8 | bytes[1];
}

// Gives four uppercase hex digits, so 0x409 becomes "0409". This is also the folder name under
// install.
std::string languageName(unsigned language)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string name;
    for (int shift = 12; shift >= 0; shift -= 4)
        name += digits[(language >> shift) & 0xF];
    return name;
}

LanguageTable readLanguageTable(const IffNode& form)
{
    LanguageTable table;
    // Nested FORMs are skipped, so only the direct chunks of the LANG form are read.
    for (const IffNode* node = form.firstChild; node; node = node->nextSibling) {
        if (node->isForm)
            continue;
        // An LCID chunk of any other length is ignored, which leaves the language at 0. A later
        // LCID chunk overwrites an earlier one.
        if (node->tag == iffTag("LCID") && node->length == 4) { // readStrings refused another length
            table.language = readBig16(node->data);
            table.codePage = readBig16(node->data + 2);
        } else if (node->tag == iffTag("TEXT") && !table.hasText) {
            table.hasText = true;
            const char* text = reinterpret_cast<const char*>(node->data);
            // Splits the chunk at NUL bytes. Consecutive NULs give empty strings, which keeps the
            // string numbers as indices. A final piece with no NUL is dropped: "ab\0c\0d" gives
            // "ab" and "c".
            for (uint32_t at = 0; at < node->length;) {
                uint32_t end = at;
                while (end < node->length && text[end])
                    ++end;
                if (end < node->length)
                    table.strings.emplace_back(text + at, end - at);
                at = end + 1;
            }
        }
    }
    return table;
}

// The tables of install.iff after the first, which readStrings checked: each names its own
// language, and holds every string the launcher uses.
void checkTranslation(const LanguageTable& table, int index, Report& report)
{
    // index + 1 makes the first table "table 1", so translations start at "table 2".
    std::string which = std::string(kStringsFileName) + ": table " + std::to_string(index + 1);
    if (!table.language)
        report.error(which + " names no language (chunk LCID)");
    else
        which += " (language " + languageName(table.language) + ")";
    if (!table.hasText) {
        report.error(which + " has no chunk TEXT");
        return;
    }
    for (const RequiredString& required : kRequiredStrings) {
        std::string string = ": string " + std::to_string(required.number) + " (" + required.use + ")";
        // For example, a table of 10 strings lacks string number 10.
        if (static_cast<size_t>(required.number) >= table.strings.size())
            report.error(which + string + " is missing");
        else if (table.strings[required.number].empty())
            report.error(which + string + " is empty");
    }
}

// The languages of install.iff, in file order (0 for a table that names none).
std::vector<unsigned> checkLanguages(const std::vector<unsigned char>& bytes, Report& report)
{
    // A fatal report from the reader here reaches checkStrings' second catch.
    Iff reader(bytes.data(), bytes.size());
    // The LANG forms are looked for under the root's first child; when that child is absent, there
    // are no tables.
    const IffNode* data = reader.rootNode()->firstChild;
    std::vector<unsigned> languages;
    std::vector<LanguageTable> tables;
    for (const IffNode* node = data ? data->firstChild : nullptr; node; node = node->nextSibling)
        if (node->isForm && node->tag == iffTag("LANG"))
            tables.push_back(readLanguageTable(*node));
    // Each language is compared with every earlier one, and 0 never counts as a duplicate. Three
    // tables of 0409 give one error at the second table and two at the third.
    for (size_t index = 0; index < tables.size(); ++index) {
        unsigned language = tables[index].language;
        for (unsigned earlier : languages)
            if (language && earlier == language)
                report.error(std::string(kStringsFileName) + ": language " + languageName(language) +
                             " has two tables");
        languages.push_back(language);
        // The first table is skipped because readStrings already checked it.
        if (index > 0)
            checkTranslation(tables[index], static_cast<int>(index), report);
    }
    // A single table that names no language writes no fact. Otherwise the fact reads like "2
    // languages (0409, none)".
    if (tables.size() > 1 || (!languages.empty() && languages[0])) {
        std::string names;
        for (unsigned language : languages)
            names += (names.empty() ? "" : ", ") + (language ? languageName(language) : std::string("none"));
        report.fact(std::string(kStringsFileName) + ": " +
                    plural(static_cast<int>(languages.size()), "language", "languages") + " (" + names + ")");
    }
    // Entries of 0 are kept, so positions match the tables.
    return languages;
}

// The lists of a language (install\LANGID\NAME), each added to the common one of its name.
void checkLanguageLists(const fs::path& root, const std::vector<unsigned>& languages, Report& report)
{
    // A table without a language has no folder to look in.
    for (unsigned language : languages) {
        if (!language)
            continue;
        std::string folder = "install\\" + languageName(language);
        for (const InstallList& list : kLists)
            checkList(root, folder, list, std::string(list.title) + ", language " + languageName(language),
                      true, report);
    }
}

bool isNamed(const std::string& fileName, const char* prefix, const char* suffix)
{
    size_t prefixLength = strlen(prefix), suffixLength = strlen(suffix);
    // The size check keeps both substr calls in range and stops the prefix and suffix from
    // overlapping. With an empty prefix, only the suffix is tested.
    return fileName.size() >= prefixLength + suffixLength &&
           DiscTree::sameIgnoringCase(fileName.substr(0, prefixLength), prefix) &&
           DiscTree::sameIgnoringCase(fileName.substr(fileName.size() - suffixLength), suffix);
}

std::string fileNameOf(const std::string& discName)
{
    size_t slash = discName.rfind('\\');
    return slash == std::string::npos ? discName : discName.substr(slash + 1);
}

void checkRenderer(const DiscTree::File& file, const PeImage::Facts& facts, Report& report)
{
    std::string fileName = fileNameOf(file.name);
    long number = 0;
    // A bad card number is reported, but the export checks still run.
    if (!PeImage::cardNumber(fileName.c_str(), number))
        report.error(file.name + ": no usable card number in the name");
    for (const char* entryPoint : kRendererEntryPoints) {
        bool found = false;
        for (const std::string& name : facts.exports)
            found = found || name == entryPoint;
        if (!found)
            report.error(file.name + ": no entry point " + entryPoint);
    }
}

void checkSignature(const DiscTree::File& file, const std::vector<unsigned char>& bytes,
                    const Authenticode::Roots& roots, Report& report)
{
    Authenticode::Verdict verdict = Authenticode::verify(bytes.data(), bytes.size(), roots);
    // The signer text is present only when verify could read a signing certificate. A failure
    // without one reports just the problem.
    std::string signer = verdict.signer.empty()
                             ? ""
                             : "signed by \"" + verdict.signer + "\", issued by \"" + verdict.issuer + "\"";
    if (!verdict.valid)
        report.error(file.name + ": " + verdict.problem + (signer.empty() ? "" : "; " + signer));
    else
        report.fact(file.name + ": " + signer + " (" + verdict.digest + ")");
}

void checkProgram(const DiscTree::File& file, Report& report, const Authenticode::Roots* roots)
{
    std::string fileName = fileNameOf(file.name);
    // The suffix test ignores case. Files that are neither .exe nor .dll are skipped without a
    // word.
    bool library = isNamed(fileName, "", ".dll");
    if (!library && !isNamed(fileName, "", ".exe"))
        return;
    std::vector<unsigned char> bytes;
    if (!DiscTree::readWhole(file.path, bytes)) {
        report.error(file.name + ": cannot be read");
        return;
    }
    // The file is read once, and the same bytes serve both PeImage::read and the signature check.
    PeImage::Facts facts =
        PeImage::read(bytes.data(), bytes.size(), library ? PeImage::Kind::Library : PeImage::Kind::Program);
    // An image that cannot be read stops the renderer and signature checks for this file.
    if (!facts.valid) {
        report.error(file.name + ": " + facts.problem);
        return;
    }
    if (isNamed(fileName, "gl_", ".dll"))
        checkRenderer(file, facts, report);
    // A null roots means no signature check.
    if (roots)
        checkSignature(file, bytes, *roots, report);
}

} // namespace

void Report::warning(const std::string& text)
{
    lines.push_back("warning: " + text);
    ++warnings;
}

void Report::error(const std::string& text)
{
    lines.push_back("error: " + text);
    ++errors;
}

std::string grouped(unsigned long long value)
{
    std::string digits = std::to_string(value);
    // Commas are inserted from the right. 1234567 becomes "1234,567" and then "1,234,567". Numbers
    // of three digits or fewer are unchanged.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

void checkLists(const fs::path& root, Report& report)
{
    // The common lists are required, so a missing one is an error.
    for (const InstallList& list : kLists)
        checkList(root, "install", list, list.title, false, report);
}

void checkStrings(const fs::path& root, Report& report)
{
    fs::path path = DiscTree::find(root, kStringsFileName);
    std::vector<unsigned char> bytes;
    if (path.empty() || !DiscTree::readWhole(path, bytes)) {
        report.error(std::string(kStringsFileName) + " is not on the disc");
        return;
    }
    try {
        Iff reader(bytes.data(), bytes.size());
        // readStrings fills state that stringCount and getText read, so freeStrings is called on
        // both the failing path and the passing path.
        readStrings(reader);
    } catch (const FatalReport& fatal) {
        report.error(std::string(kStringsFileName) + ": " + oneLine(fatal.what()));
        freeStrings();
        return;
    }
    for (const RequiredString& required : kRequiredStrings) {
        std::string which = std::string(kStringsFileName) + ": string " + std::to_string(required.number) +
                            " (" + required.use + ")";
        if (required.number >= stringCount())
            report.error(which + " is missing");
        else if (getText(required.number)[0] == '\0')
            report.error(which + " is empty");
    }
    report.fact(std::string(kStringsFileName) + ": " + plural(stringCount(), "string", "strings"));
    freeStrings();
    try {
        // The same bytes are parsed again. A fatal report here stops the language lists only, and
        // facts already written remain; a fatal report inside a list's parse is caught by
        // checkList itself.
        checkLanguageLists(root, checkLanguages(bytes, report), report);
    } catch (const FatalReport& fatal) {
        report.error(std::string(kStringsFileName) + ": " + oneLine(fatal.what()));
    }
}

void checkPrograms(const fs::path& root, Report& report, const Authenticode::Roots* roots)
{
    // allFiles is sorted, so the program reports follow disc path order.
    for (const DiscTree::File& file : DiscTree::allFiles(root))
        checkProgram(file, report, roots);
}

void checkCapacity(const fs::path& root, Report& report)
{
    unsigned long long bytes = 0, sectors = 0;
    std::vector<DiscTree::File> files = DiscTree::allFiles(root);
    for (const DiscTree::File& file : files) {
        bytes += file.size;
        // Each file is rounded up to whole sectors: 0 bytes take 0 sectors, 2,048 bytes take 1,
        // and 2,049 bytes take 2. Only file contents are counted.
        sectors += (file.size + 2047) / 2048;
    }
    std::string total = "whole disc: " + plural(static_cast<int>(files.size()), "file", "files") + ", " +
                        grouped(bytes) + " bytes in " + grouped(sectors) + " sectors of 2,048 bytes";
    report.fact(total);
    // The comparisons are strict, so exactly 360,000 sectors still counts as fitting a 700 MB CD.
    if (sectors > kSectors700MB)
        report.error("the disc does not fit on a 700 MB CD (" + grouped(kSectors700MB) + " sectors)");
    else if (sectors > kSectors650MB)
        report.warning("the disc fits on a 700 MB CD but not on a 650 MB CD (" + grouped(kSectors650MB) +
                       " sectors)");
    else
        report.fact("fits on a 650 MB CD (" + grouped(kSectors650MB) + " sectors) and a 700 MB CD (" +
                    grouped(kSectors700MB) + " sectors)");
}

void checkAll(const fs::path& root, Report& report, const Authenticode::Roots* roots)
{
    // This must come before any parsing check, or a fatal report would not become a FatalReport.
    setFatalHandler(throwReport);
    // The name has no backslash, so only the top of the disc is searched.
    if (DiscTree::find(root, kLauncherName).empty())
        report.error(std::string(kLauncherName) + " is not on the disc");
    checkLists(root, report);
    checkStrings(root, report);
    checkPrograms(root, report, roots);
    checkCapacity(root, report);
}

} // namespace DiscCheck
