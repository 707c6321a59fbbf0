// Install lists at the scale of a real disc, printed as ratios measured in one run:
//   loading and clearing lists of 50k, 100k and 200k entries (doubling n should cost about 2x);
//   the measuring pass of load against a bare loop that opens each file and takes its length;
//   copyAll of 2,000 files of 64 KiB and of 8 files of 64 MiB against a bare CopyFileA loop,
//   into fresh folders and over existing files, with the progress dialog closed and open (the
//   copy then on a thread of its own beside the dialog's message loop, as the install runs it).
// The machine may be shared: each comparison alternates its two sides round by round and prints
// the ratio of the best times and the median of the per-round ratios.
// Every file is written below the temp folder and removed at the end.
#include "BenchClock.h"
#include "Core/MemTrack.h"
#include "Engine/CfgParsr.h"
#include "Engine/RegGame.h"
#include "InstallRig.h"
#include "Sandbox.h"
#include "Ui/PB.h"
#include "Win/UiThread.h"

#include <windows.h>

#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 7;

bool writeFile(const std::string& path, const std::string& content, size_t repeat = 1)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (size_t i = 0; i < repeat && ok; ++i) {
        DWORD written = 0;
        ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
             written == content.size();
    }
    CloseHandle(file);
    return ok;
}

std::string numbered(const char* prefix, int i)
{
    char name[32];
    snprintf(name, sizeof name, "%s%06d.dat", prefix, i);
    return name;
}

// An unmeasured list of n entries.
std::string writeList(const std::string& folder, int n)
{
    std::string text;
    text.reserve(static_cast<size_t>(n) * 40);
    for (int i = 0; i < n; ++i)
        text += "data\\" + numbered("f", i) + (i % 2 ? " maps\r\n" : " \"\"\r\n");
    std::string path = folder + "big" + std::to_string(n) + ".cfg";
    writeFile(path, text);
    return path;
}

double loadAndClear(const std::string& path)
{
    ConfigParser parser;
    double start = now();
    parser.load(path.c_str(), false, true);
    parser.clear();
    return now() - start;
}

// The sizes take turns, so each meets the same machine load; the best of each is kept.
void compareLoads(const std::string& folder)
{
    const int sizes[] = {50000, 100000, 200000};
    std::string paths[3];
    double best[3] = {1e30, 1e30, 1e30};
    for (int i = 0; i < 3; ++i)
        paths[i] = writeList(folder, sizes[i]);
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < 3; ++i)
            best[i] = std::min(best[i], loadAndClear(paths[i]));
    for (int i = 0; i < 3; ++i)
        printf("load+clear %6d entries: %.3f s\n", sizes[i], best[i]);
    printf("ratio 100k/50k: %.2f, 200k/100k: %.2f (about 2 expected)\n", best[1] / best[0],
           best[2] / best[1]);
}

struct FileSet {
    const char* label;
    const char* prefix;
    int count;
    size_t size;
};

// The files of one set and one list naming them relative to the drive root, loaded with measuring.
struct ListedFiles {
    std::vector<std::string> sources;
    std::string listPath;
    ConfigParser parser;
};

bool makeSet(const FileSet& set, const std::string& folder, const std::string& relative, ListedFiles& files)
{
    std::string block(std::min<size_t>(set.size, 1 << 20), 'x');
    std::string list;
    for (int i = 0; i < set.count; ++i) {
        std::string name = numbered(set.prefix, i);
        files.sources.push_back(folder + "src\\" + name);
        if (!writeFile(files.sources.back(), block, set.size / block.size())) {
            printf("cannot write %s\n", files.sources.back().c_str());
            return false;
        }
        list += relative + "src\\" + name + " " + set.label + "\r\n";
    }
    files.listPath = folder + set.label + ".cfg";
    writeFile(files.listPath, list);
    return files.parser.load(files.listPath.c_str(), true, true);
}

double bareMeasure(ListedFiles& files)
{
    double start = now();
    for (const std::string& source : files.sources) {
        int fd = _open(source.c_str(), _O_RDONLY | _O_BINARY);
        if (_filelengthi64(fd) < 0)
            printf("cannot measure %s\n", source.c_str());
        _close(fd);
    }
    return now() - start;
}

double measuringLoad(ListedFiles& files)
{
    double start = now();
    files.parser.load(files.listPath.c_str(), true, true);
    return now() - start;
}

// Best times of each side and the median of the ratios of rounds run back to back; the two
// sides take turns at going first.
struct Comparison {
    double bare = 1e30;
    double listed = 1e30;
    double medianRatio = 0;
};

template <class Bare, class Listed> Comparison compare(int rounds, Bare&& bare, Listed&& listed)
{
    Comparison result;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double bareTime, listedTime;
        if (round % 2) {
            listedTime = listed();
            bareTime = bare();
        } else {
            bareTime = bare();
            listedTime = listed();
        }
        result.bare = std::min(result.bare, bareTime);
        result.listed = std::min(result.listed, listedTime);
        ratios.push_back(listedTime / bareTime);
    }
    std::sort(ratios.begin(), ratios.end());
    result.medianRatio = ratios[ratios.size() / 2];
    return result;
}

void compareMeasuring(const FileSet& set, ListedFiles& files)
{
    Comparison c = compare(
        kRounds, [&] { return bareMeasure(files); }, [&] { return measuringLoad(files); });
    printf("measure %d files: open+length loop %.4f s, load with measuring %.4f s, ratio of best %.3f, "
           "median ratio %.3f (target <= 1.2)\n",
           set.count, c.bare, c.listed, c.listed / c.bare, c.medianRatio);
}

double bareCopy(const ListedFiles& files, const std::string& folder)
{
    double start = now();
    for (const std::string& source : files.sources)
        if (!CopyFileA(source.c_str(), (folder + source.substr(source.rfind('\\') + 1)).c_str(), FALSE))
            printf("bare copy failed: %s\n", source.c_str());
    return now() - start;
}

struct ListCopy {
    PB::ProgressDialog& progress;
    ListedFiles& files;
    const std::string& target;
};

void copyList(void* context)
{
    auto& copy = *static_cast<ListCopy*>(context);
    int counter = 0;
    if (!copyAll(copy.progress, copy.files.parser, "C:\\", copy.target.c_str(), &counter))
        printf("copyAll failed\n");
}

// With the progress dialog open the list is copied as the install copies it: on a thread of its
// own while this thread runs the dialog's message loop.
double listCopy(PB::ProgressDialog& progress, ListedFiles& files, const std::string& target,
                bool besideDialog)
{
    ListCopy copy{progress, files, target};
    double start = now();
    if (besideDialog)
        UiThread::runBeside(copyList, &copy);
    else
        copyList(&copy);
    return now() - start;
}

void printCopy(const FileSet& set, const char* how, const Comparison& c)
{
    printf(
        "copy %d x %zu KiB, %s: CopyFileA loop %.3f s, copyAll %.3f s, ratio of best %.3f, median ratio %.3f "
        "(target <= 1.10)\n",
        set.count, set.size / 1024, how, c.bare, c.listed, c.listed / c.bare, c.medianRatio);
}

// Copies into fresh folders (removed after every round), then over the files of a first round.
void compareCopies(const FileSet& set, ListedFiles& files, const std::string& folder, int rounds,
                   bool withProgress)
{
    std::string bareTarget = folder + "bare\\";
    std::string bareFolder = bareTarget + set.label + "\\";
    std::string listTarget = folder + "list\\";
    PB::ProgressDialog progress;
    if (withProgress) {
        progress.run(GetModuleHandleA(nullptr), nullptr);
        progress.setRange(0, set.count);
    }
    auto bare = [&] {
        CreateDirectoryA(bareTarget.substr(0, bareTarget.size() - 1).c_str(), nullptr);
        CreateDirectoryA(bareFolder.substr(0, bareFolder.size() - 1).c_str(), nullptr);
        return bareCopy(files, bareFolder);
    };
    auto listed = [&] { return listCopy(progress, files, listTarget, withProgress); };
    auto bareFresh = [&] {
        double seconds = bare();
        sandbox::removeTree(bareTarget);
        return seconds;
    };
    auto listedFresh = [&] {
        double seconds = listed();
        sandbox::removeTree(listTarget);
        return seconds;
    };
    const char* suffix = withProgress ? ", progress dialog open" : "";
    printCopy(set, (std::string("fresh folders") + suffix).c_str(), compare(rounds, bareFresh, listedFresh));
    bare();
    listed();
    printCopy(set, (std::string("over existing files") + suffix).c_str(), compare(rounds, bare, listed));
    sandbox::removeTree(bareTarget);
    sandbox::removeTree(listTarget);
}

} // namespace

int main()
{
    MemTrack::enable();
    InitCommonControls();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + "ashkeld-bench-" + std::to_string(GetCurrentProcessId()) + "\\";
    if (folder.compare(0, 3, "C:\\") != 0 && folder.compare(0, 3, "c:\\") != 0) {
        printf("the temp folder %s is not on drive C:\n", folder.c_str());
        return 1;
    }
    std::string relative = folder.substr(3); // sources are listed relative to the drive root
    strcpy(RegGame::record().sourceRoot, "C:\\");
    CreateDirectoryA(folder.substr(0, folder.size() - 1).c_str(), nullptr);
    CreateDirectoryA((folder + "src").c_str(), nullptr);

    compareLoads(folder);

    const FileSet small{"small", "s", 2000, 64 * 1024};
    const FileSet large{"large", "l", 8, 64 * 1024 * 1024};
    ListedFiles smallFiles, largeFiles;
    bool made = makeSet(small, folder, relative, smallFiles);
    if (made) {
        compareMeasuring(small, smallFiles);
        compareCopies(small, smallFiles, folder, kRounds, false);
        compareCopies(small, smallFiles, folder, kRounds, true);
        made = makeSet(large, folder, relative, largeFiles); // after the small files' figures
    }
    if (made)
        compareCopies(large, largeFiles, folder, 3, false); // 1 GiB written per round

    sandbox::removeTree(folder);
    return made ? 0 : 1;
}
