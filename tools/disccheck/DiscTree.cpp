/*
 * Maps disc paths with backslashes onto the local file system, matching each name regardless of
 * letter case. find resolves a path one component at a time through matchIn. allFiles lists
 * regular files under disc names built by discName. File system errors are taken through
 * std::error_code, so failures give empty or partial results rather than exceptions.
 */
#include "DiscTree.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace DiscTree {

namespace {

// The entry of folder whose name matches component; an exact match wins over others.
fs::path matchIn(const fs::path& folder, const std::string& component)
{
    std::error_code error;
    fs::path exact = folder / component;
    // symlink_status lets an entry that is a broken symbolic link still count as an exact match.
    // Among case-only variants, the first in directory order wins.
    if (fs::exists(fs::symlink_status(exact, error)))
        return exact;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (sameIgnoringCase(it->path().filename().string(), component))
            return it->path();
    return {};
}

std::string discName(const fs::path& root, const fs::path& path)
{
    // For example, root/install/minimum.cfg gives "install\minimum.cfg".
    std::string name = path.lexically_relative(root).generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

} // namespace

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return tolower(static_cast<unsigned char>(x)) == tolower(static_cast<unsigned char>(y));
           });
}

fs::path find(const fs::path& root, const std::string& discPath)
{
    fs::path at = root;
    size_t start = 0;
    // Empty components (from a leading, doubled or trailing backslash) and "." or ".." give an
    // empty result, so a path cannot leave root. For example, "install\" fails on its empty last
    // component.
    while (start <= discPath.size()) {
        size_t slash = discPath.find('\\', start);
        std::string component =
            discPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (component.empty() || component == "." || component == "..")
            return {};
        std::error_code error;
        // Every component before the last must resolve to a folder.
        if (!fs::is_directory(at, error))
            return {};
        at = matchIn(at, component);
        if (at.empty() || slash == std::string::npos)
            return at;
        start = slash + 1;
    }
    return {};
}

std::vector<File> allFiles(const fs::path& root)
{
    std::vector<File> files;
    std::error_code error;
    // An error ends the walk and keeps the files found so far.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        files.push_back({discName(root, it->path()), it->path(), it->file_size(error)});
    }
    // The names are compared byte by byte, so uppercase sorts before lowercase.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });
    return files;
}

bool readWhole(const fs::path& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // bad() is used rather than fail(), since reaching the end of the file sets failbit.
    return !in.bad();
}

} // namespace DiscTree
