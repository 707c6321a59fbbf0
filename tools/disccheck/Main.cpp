// disccheck [--quiet] [--root ROOTS.pem] DISC_FOLDER: checks a disc folder before it is pressed
// and prints a report; with --root, every program and library must carry a valid signature that
// leads to one of the roots in that file. The exit code is 1 when it found an error, 2 for a
// wrong command line.
#include "DiscCheck.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct CommandLine {
    bool quiet = false;
    const char* roots = nullptr;
    const char* disc = nullptr;
};

bool parse(int argc, char** argv, CommandLine& line)
{
    for (int index = 1; index < argc; ++index) {
        if (strcmp(argv[index], "--quiet") == 0)
            line.quiet = true;
        else if (strcmp(argv[index], "--root") == 0 && index + 1 < argc && !line.roots)
            line.roots = argv[++index];
        else if (index == argc - 1 && argv[index][0] != '-')
            line.disc = argv[index];
        else
            return false;
    }
    return line.disc != nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    if (!parse(argc, argv, line)) {
        fprintf(stderr, "usage: disccheck [--quiet] [--root ROOTS.pem] DISC_FOLDER\n");
        return 2;
    }
    if (!std::filesystem::is_directory(line.disc)) {
        fprintf(stderr, "disccheck: %s is not a folder\n", line.disc);
        return 2;
    }
    Authenticode::Roots roots;
    std::string problem;
    if (line.roots && !roots.load(line.roots, problem)) {
        fprintf(stderr, "disccheck: %s\n", problem.c_str());
        return 2;
    }
    DiscCheck::Report report;
    DiscCheck::checkAll(line.disc, report, line.roots ? &roots : nullptr);
    for (const std::string& text : report.lines)
        if (!line.quiet || text.rfind("error: ", 0) == 0 || text.rfind("warning: ", 0) == 0)
            printf("%s\n", text.c_str());
    printf("disccheck: %s: %d error%s, %d warning%s\n", line.disc, report.errors,
           report.errors == 1 ? "" : "s", report.warnings, report.warnings == 1 ? "" : "s");
    return report.errors ? 1 : 0;
}
