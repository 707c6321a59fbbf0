// The whole install as a player meets it, against a bare copy loop over the same files.
//
// For each generated disc (2,000 files of 64 KiB, 8,000 of 16 KiB, 8 of 64 MiB) laid out on the
// CD-ROM drive m: of the prefix, with three install lists that share files and a program list,
// it runs the real Launcher.exe from the disc and drives its real dialogs from outside: Install
// in the main dialog, Install in the options dialog (the proposed directory, desktop icon
// ticked), Yes to creating the directory; it times Install-to-notice (the notice that no
// renderer works, shown right after the copy) and the size pass (Install to the options
// dialog). The bare side is CopyFileA over the same files plus the folders they need. The two
// sides alternate which goes first, round by round; the medians of the per-round ratios are
// printed with the smallest and largest. Before each side the page cache is written back and, for
// a cold disc (the default), dropped, so both sides read the disc's files from the disk as a
// first install does. Run it through scripts/bench-install.sh.
#include "BenchClock.h"
#include "Core/MemTrack.h"
#include "Engine/Translate.h"
#include "Sandbox.h"
#include "resource.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kDisc = "m:\\";
const std::string kBareTarget = "C:\\bench-bare\\";
// Looking for a window asks the Wine server about every window, and the copy needs the same
// server: while files are copied the launcher is looked at only every kCopyPollMs.
constexpr DWORD kDialogPollMs = 1;
constexpr DWORD kCopyPollMs = 10;
constexpr int kFilesPerFolder = 100;
constexpr DWORD kStepTimeoutMs = 600000;

struct DiscKind {
    const char* label;
    int count;
    size_t size;
};

bool writeFile(const std::string& path, const std::string& block, size_t repeat = 1)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (size_t i = 0; i < repeat && ok; ++i) {
        DWORD written = 0;
        ok = WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &written, nullptr) &&
             written == block.size();
    }
    CloseHandle(file);
    return ok;
}

// One listed file: its path below the disc root and the folder it goes to.
struct Listed {
    std::string source;
    std::string folder;
};

std::string listText(const std::vector<Listed>& files, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += files[i].source + " " + files[i].folder + "\r\n";
    return text;
}

// The disc: Launcher.exe and install.iff at its root, the files in folders of a hundred, the
// minimum list naming a quarter of them, the medium list half, the full list all.
bool writeDisc(const DiscKind& kind, const std::string& build, std::vector<Listed>& files)
{
    sandbox::removeTree(kDisc); // a drive root itself is never removed
    CreateDirectoryA((kDisc + "install").c_str(), nullptr);
    CreateDirectoryA((kDisc + "data").c_str(), nullptr);
    if (!CopyFileA((build + "Launcher.exe").c_str(), (kDisc + "Launcher.exe").c_str(), FALSE) ||
        !CopyFileA((build + "install.iff").c_str(), (kDisc + "install.iff").c_str(), FALSE)) {
        printf("cannot copy Launcher.exe and install.iff from %s (%lu)\n", build.c_str(), GetLastError());
        return false;
    }
    std::string block(std::min<size_t>(kind.size, 1 << 20), 'x');
    files.clear();
    for (int i = 0; i < kind.count; ++i) {
        char folder[16], name[40];
        snprintf(folder, sizeof folder, "d%03d", i / kFilesPerFolder);
        snprintf(name, sizeof name, "data\\%s\\f%05d.dat", folder, i);
        if (i % kFilesPerFolder == 0)
            CreateDirectoryA((kDisc + "data\\" + folder).c_str(), nullptr);
        if (!writeFile(kDisc + name, block, kind.size / block.size())) {
            printf("cannot write %s%s\n", kDisc.c_str(), name);
            return false;
        }
        files.push_back({name, folder});
    }
    writeFile(kDisc + "install\\readme.txt", "Talvorn: Ashkeld\r\n");
    writeFile(kDisc + "install\\minimum.cfg", listText(files, files.size() / 4));
    writeFile(kDisc + "install\\medium.cfg", listText(files, files.size() / 2));
    writeFile(kDisc + "install\\maximum.cfg", listText(files, files.size()));
    writeFile(kDisc + "install\\programs.cfg", "install\\readme.txt \"\"\r\n");
    return true;
}

struct Found {
    std::string caption;
    DWORD processId;
    HWND window;
};

BOOL CALLBACK matchCaption(HWND window, LPARAM param)
{
    auto* found = reinterpret_cast<Found*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char text[512] = "";
    if (owner != found->processId || !IsWindowVisible(window) || !IsWindowEnabled(window))
        return TRUE;
    GetWindowTextA(window, text, sizeof text);
    if (found->caption != text)
        return TRUE;
    found->window = window;
    return FALSE;
}

HWND findWindow(DWORD processId, const std::string& caption)
{
    Found found{caption, processId, nullptr};
    EnumWindows(matchCaption, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

HWND waitFor(DWORD processId, const std::string& caption)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < kStepTimeoutMs; Sleep(kDialogPollMs))
        if (HWND window = findWindow(processId, caption))
            return window;
    printf("no window \"%s\"\n", caption.c_str());
    return nullptr;
}

void click(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string itemText(HWND dialog, int id)
{
    char text[1024] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

std::string shellFolder(int csidl)
{
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return std::string(path) + "\\";
}

// A machine where the game was never installed: no record, no uninstall entry, no shortcuts.
void forgetInstallation(const std::string& directory)
{
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Brightmoor\\Talvorn Ashkeld OEM");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Brightmoor");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE,
                  "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvorn Ashkeld OEM");
    sandbox::removeTree(shellFolder(CSIDL_COMMON_PROGRAMS) + "Brightmoor\\");
    DeleteFileA((shellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "Ashkeld.lnk").c_str());
    if (!directory.empty())
        sandbox::removeTree(directory);
}

struct InstallTimes {
    double whole = 0;
    double sizePass = 0;
    bool ok = false;
};

// Drives the dialogs of one install; the times run from pressing Install in the main dialog.
InstallTimes driveInstall(DWORD processId, std::string& directory)
{
    InstallTimes times;
    HWND main = waitFor(processId, getText(Str::mainCaption));
    if (!main || itemText(main, IDC_INSTALL_PLAY) != getText(Str::mainInstallLabel)) {
        printf("the launcher does not offer Install\n");
        return times;
    }
    double start = now();
    click(main, IDC_INSTALL_PLAY);
    HWND options = waitFor(processId, getText(Str::optionsCaption));
    if (!options)
        return times;
    times.sizePass = now() - start;
    directory = itemText(options, IDC_OPT_DIRECTORY);
    click(options, IDC_OPT_INSTALL);
    HWND question = waitFor(processId, getText(Str::createDirectoryCaption));
    if (!question)
        return times;
    click(question, IDYES);
    for (DWORD begun = GetTickCount(); GetTickCount() - begun < kStepTimeoutMs; Sleep(kCopyPollMs)) {
        if (findWindow(processId, getText(Str::noRendererCaption))) {
            times.whole = now() - start;
            times.ok = true;
            return times;
        }
        if (findWindow(processId, getText(Str::copyFailedCaption))) {
            printf("a copy failed\n");
            return times;
        }
    }
    printf("no notice after the copy\n");
    return times;
}

InstallTimes launcherInstall()
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string command = "\"" + kDisc + "Launcher.exe\"";
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, kDisc.c_str(), &startup,
                        &process)) {
        printf("cannot start %sLauncher.exe\n", kDisc.c_str());
        return {};
    }
    std::string directory;
    InstallTimes times = driveInstall(process.dwProcessId, directory);
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    forgetInstallation(directory);
    return times;
}

double bareCopy(const std::vector<Listed>& files)
{
    double start = now();
    CreateDirectoryA(kBareTarget.substr(0, kBareTarget.size() - 1).c_str(), nullptr);
    std::string folder;
    for (const Listed& file : files) {
        if (file.folder != folder) {
            folder = file.folder;
            CreateDirectoryA((kBareTarget + folder).c_str(), nullptr);
        }
        std::string name = file.source.substr(file.source.rfind('\\') + 1);
        if (!CopyFileA((kDisc + file.source).c_str(), (kBareTarget + folder + "\\" + name).c_str(), FALSE))
            printf("bare copy failed: %s\n", file.source.c_str());
    }
    CopyFileA((kDisc + "install\\readme.txt").c_str(), (kBareTarget + "readme.txt").c_str(), FALSE);
    double seconds = now() - start;
    sandbox::removeTree(kBareTarget);
    return seconds;
}

// Runs a Unix shell command through Wine and waits for it. Wine neither waits for a Unix program
// nor gives its exit code, so the command ends by leaving the mark kDoneMark, which is awaited.
const char* const kDoneMark = "Z:\\tmp\\ashkeld-bench-settled";
const char* const kDroppedMark = "Z:\\tmp\\ashkeld-bench-dropped";

bool runShell(const std::string& script)
{
    DeleteFileA(kDoneMark);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string command = "Z:\\bin\\sh -c \"" + script + "; : > /tmp/ashkeld-bench-settled\"";
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (DWORD start = GetTickCount(); GetTickCount() - start < kStepTimeoutMs; Sleep(kCopyPollMs))
        if (DeleteFileA(kDoneMark))
            return true;
    return false;
}

// Before each side: what the previous side wrote goes to the disk, so neither side pays for the
// other's writing; with a cold disc the page cache is dropped too, so the disc's files are read
// from the disk as on a first install (this needs root; otherwise the run goes on warm and says
// so).
bool g_coldDisc = true;

void settle()
{
    if (!g_coldDisc) {
        runShell("sync");
        return;
    }
    DeleteFileA(kDroppedMark);
    runShell("sync && echo 3 > /proc/sys/vm/drop_caches && : > /tmp/ashkeld-bench-dropped");
    if (DeleteFileA(kDroppedMark))
        return;
    printf("the page cache cannot be dropped here (root is needed): the disc is read warm\n");
    g_coldDisc = false;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printSpread(const char* what, const std::vector<double>& values, const char* goal)
{
    printf("  %-28s median %.3f (smallest %.3f, largest %.3f) %s\n", what, median(values),
           *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
           goal);
}

bool benchDisc(const DiscKind& kind, const std::string& build, int rounds)
{
    std::vector<Listed> files;
    if (!writeDisc(kind, build, files))
        return false;
    forgetInstallation("");
    std::vector<double> wholeRatios, sizeShares;
    printf("%s, %d alternated rounds:\n", kind.label, rounds);
    for (int round = 0; round < rounds; ++round) {
        double bare = 1e30;
        InstallTimes install;
        for (int side = 0; side < 2; ++side) {
            settle();
            if ((side + round) % 2)
                install = launcherInstall();
            else
                bare = bareCopy(files);
        }
        if (!install.ok)
            return false;
        printf("  round %d: install %.3f s (size pass %.3f s), bare copy loop %.3f s\n", round + 1,
               install.whole, install.sizePass, bare);
        fflush(stdout);
        wholeRatios.push_back(install.whole / bare);
        sizeShares.push_back(install.sizePass / bare);
    }
    printSpread("whole install / bare loop:", wholeRatios,
                kind.size > (1 << 20) ? "(goal <= 1.05)" : "(goal <= 1.15)");
    printSpread("size pass / bare loop:", sizeShares, kind.size > (1 << 20) ? "" : "(goal <= 0.10)");
    fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("usage: install_bench BUILD-FOLDER [ROUNDS [DISC [warm]]] (DISC 1, 2 or 3: only that disc; "
               "0: all)\n");
        return 2;
    }
    std::string build = argv[1];
    if (build.back() != '\\')
        build += '\\';
    int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    MemTrack::enable();
    SetCurrentDirectoryA(build.c_str());
    if (!loadStrings()) {
        printf("install.iff not found in %s\n", build.c_str());
        return 2;
    }
    const DiscKind kinds[] = {
        {"2,000 files of 64 KiB", 2000, 64 * 1024},
        {"8,000 files of 16 KiB", 8000, 16 * 1024},
        {"8 files of 64 MiB", 8, 64 * 1024 * 1024},
    };
    int only = argc > 3 ? atoi(argv[3]) : 0;
    g_coldDisc = !(argc > 4 && strcmp(argv[4], "warm") == 0);
    printf("the disc is read %s\n",
           g_coldDisc ? "cold (the page cache dropped before each side)" : "warm (from the page cache)");
    bool ok = true;
    for (int i = 0; i < 3; ++i)
        if (!only || only == i + 1)
            ok = ok && benchDisc(kinds[i], build, rounds);
    sandbox::removeTree(kDisc); // a drive root itself is never removed
    return ok ? 0 : 1;
}
