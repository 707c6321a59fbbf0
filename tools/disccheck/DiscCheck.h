// The checks a disc folder must pass before it is pressed: the install lists parse and name
// files that are there, every text the launcher uses is in install.iff in each of its
// languages, no language has two tables, the lists of each language (install\LANGID) parse and
// name files that are there, programs are 32-bit Windows programs, renderer libraries can be
// probed, and everything fits on a CD. Given the roots the publisher's signatures lead to, every
// program and library must also carry a valid Authenticode signature.
#pragma once
#include "Authenticode.h"

#include <filesystem>
#include <string>
#include <vector>

namespace DiscCheck {

struct Report {
    std::vector<std::string> lines; // in order: facts, "warning: ..." and "error: ..."
    int errors = 0;
    int warnings = 0;

    void fact(const std::string& text) { lines.push_back(text); }
    void warning(const std::string& text);
    void error(const std::string& text);
};

// A CD-ROM's capacity in 2,048-byte sectors.
constexpr unsigned long kSectors650MB = 333000;
constexpr unsigned long kSectors700MB = 360000;

void checkLists(const std::filesystem::path& root, Report& report);
void checkStrings(const std::filesystem::path& root, Report& report);
// Signatures are checked when roots are given.
void checkPrograms(const std::filesystem::path& root, Report& report,
                   const Authenticode::Roots* roots = nullptr);
void checkCapacity(const std::filesystem::path& root, Report& report);
void checkAll(const std::filesystem::path& root, Report& report, const Authenticode::Roots* roots = nullptr);

// A byte count in decimal with "," between groups of three digits.
std::string grouped(unsigned long long value);

} // namespace DiscCheck
