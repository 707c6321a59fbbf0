// disccheck [--quiet] DISC_FOLDER: checks a disc folder before it is pressed and prints a
// report; the exit code is 1 when it found an error, 2 for a wrong command line.
#include "DiscCheck.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
    bool quiet = argc == 3 && strcmp(argv[1], "--quiet") == 0;
    if (argc != 2 + quiet) {
        fprintf(stderr, "usage: disccheck [--quiet] DISC_FOLDER\n");
        return 2;
    }
    const char* root = argv[argc - 1];
    if (!std::filesystem::is_directory(root)) {
        fprintf(stderr, "disccheck: %s is not a folder\n", root);
        return 2;
    }
    DiscCheck::Report report;
    DiscCheck::checkAll(root, report);
    for (const std::string& line : report.lines)
        if (!quiet || line.rfind("error: ", 0) == 0 || line.rfind("warning: ", 0) == 0)
            printf("%s\n", line.c_str());
    printf("disccheck: %s: %d error%s, %d warning%s\n", root, report.errors, report.errors == 1 ? "" : "s",
           report.warnings, report.warnings == 1 ? "" : "s");
    return report.errors ? 1 : 0;
}
