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

[[noreturn]] void throwReport(const char* message)
{
    throw FatalReport(message);
}

// A message on one report line: line ends and tabs written as escapes.
std::string oneLine(const char* message)
{
    std::string line;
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

constexpr InstallList kLists[] = {{"minimum.cfg", "Minimum"},
                                  {"medium.cfg", "Medium"},
                                  {"maximum.cfg", "Full"},
                                  {"programs.cfg", "Start menu group"}};

constexpr const char* kLauncherName = "Launcher.exe";
constexpr const char* kRendererEntryPoints[] = {"CreateGl", "DestroyGl", "InitGl"};

struct ListScan {
    const fs::path* root;
    const std::string* listName;
    Report* report;
    unsigned long long bytes = 0;
    int files = 0;
};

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

std::string plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void checkList(const fs::path& root, const InstallList& list, Report& report)
{
    std::string name = std::string("install\\") + list.name;
    fs::path path = DiscTree::find(root, name);
    std::vector<unsigned char> text;
    if (path.empty() || !DiscTree::readWhole(path, text)) {
        report.error(name + " is not on the disc");
        return;
    }
    size_t length = text.size();
    text.push_back(' '); // the room the grammar needs after the content
    ListScan scan{&root, &name, &report};
    try {
        CfgGrammar::parse(reinterpret_cast<char*>(text.data()), length, name.c_str(), measureEntry, &scan);
    } catch (const FatalReport& fatal) {
        report.error(name + ": " + oneLine(fatal.what()));
        return;
    }
    report.fact(std::string(list.title) + " (" + name + "): " + plural(scan.files, "file", "files") + ", " +
                grouped(scan.bytes) + " bytes");
}

bool isNamed(const std::string& fileName, const char* prefix, const char* suffix)
{
    size_t prefixLength = strlen(prefix), suffixLength = strlen(suffix);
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
    bool library = isNamed(fileName, "", ".dll");
    if (!library && !isNamed(fileName, "", ".exe"))
        return;
    std::vector<unsigned char> bytes;
    if (!DiscTree::readWhole(file.path, bytes)) {
        report.error(file.name + ": cannot be read");
        return;
    }
    PeImage::Facts facts =
        PeImage::read(bytes.data(), bytes.size(), library ? PeImage::Kind::Library : PeImage::Kind::Program);
    if (!facts.valid) {
        report.error(file.name + ": " + facts.problem);
        return;
    }
    if (isNamed(fileName, "gl_", ".dll"))
        checkRenderer(file, facts, report);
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
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

void checkLists(const fs::path& root, Report& report)
{
    for (const InstallList& list : kLists)
        checkList(root, list, report);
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
}

void checkPrograms(const fs::path& root, Report& report, const Authenticode::Roots* roots)
{
    for (const DiscTree::File& file : DiscTree::allFiles(root))
        checkProgram(file, report, roots);
}

void checkCapacity(const fs::path& root, Report& report)
{
    unsigned long long bytes = 0, sectors = 0;
    std::vector<DiscTree::File> files = DiscTree::allFiles(root);
    for (const DiscTree::File& file : files) {
        bytes += file.size;
        sectors += (file.size + 2047) / 2048;
    }
    std::string total = "whole disc: " + plural(static_cast<int>(files.size()), "file", "files") + ", " +
                        grouped(bytes) + " bytes in " + grouped(sectors) + " sectors of 2,048 bytes";
    report.fact(total);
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
    setFatalHandler(throwReport);
    if (DiscTree::find(root, kLauncherName).empty())
        report.error(std::string(kLauncherName) + " is not on the disc");
    checkLists(root, report);
    checkStrings(root, report);
    checkPrograms(root, report, roots);
    checkCapacity(root, report);
}

} // namespace DiscCheck
