// The files of a disc folder as the launcher sees them on a CD under Windows: paths with
// backslashes, names matched without regard to letter case.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace DiscTree {

struct File {
    std::string name;           // disc path with backslashes, as stored
    std::filesystem::path path; // on this machine
    uint64_t size = 0;
};

// The file or folder at a disc-relative path ("install\minimum.cfg"); empty when there is none.
std::filesystem::path find(const std::filesystem::path& root, const std::string& discPath);
// Every regular file below root, sorted by disc path.
std::vector<File> allFiles(const std::filesystem::path& root);
bool readWhole(const std::filesystem::path& path, std::vector<unsigned char>& bytes);
bool sameIgnoringCase(const std::string& a, const std::string& b);

} // namespace DiscTree
