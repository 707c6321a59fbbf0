// What the core's tests use of the test support: a private temp folder, files written into it, and
// the fatal report's box written to stderr for death tests. Under Windows these are the sandbox's
// and the window driver's own; on the host, where the core's tests run without Wine, the same
// names stand for the host's temp folder and for the fatal report's handler.
#pragma once

#ifdef _WIN32
#include "Sandbox.h"
#include "UiDriver.h"
#else
#include "Core/Fatal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>

constexpr int _O_RDONLY = O_RDONLY;
constexpr int _O_BINARY = 0;

namespace sandbox {

class TempDir {
  public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ashkeld-core-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + relative; }

  private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace sandbox

namespace ui {

// The host's fatal report has no box: it is written as the box would be, before the exit with 3.
inline void dismissBoxesToStderr()
{
    setFatalHandler([](const char* message) { fprintf(stderr, "BOX[Fatal]: %s\n", message); });
}

} // namespace ui
#endif
