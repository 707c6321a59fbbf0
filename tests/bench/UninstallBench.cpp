// The uninstaller's removal of a large install against a bare loop over the same items, measured
// in one run: a game folder of 20,000 small files in eight folders with its install.log, removed
// by Uninstall::removeGame (from the player's Yes to the report, progress dialog and all) and by a
// DeleteFileA/RemoveDirectoryA loop, newest item first; beside them, for where the time goes, the
// same removal without dialogs (removeInstalledItems). The sides take turns at going first; the
// ratio of the best times and the median of the per-round ratios are printed (target at most
// 1.10). Every file is written below the temp folder and removed at the end.
#include "BenchClock.h"
#include "Engine/AppStart.h"
#include "Engine/InstLog.h"
#include "Engine/RegGame.h"
#include "Engine/Removal.h"
#include "Engine/Translate.h"
#include "Program.h"
#include "Sandbox.h"
#include "UiDriver.h"
#include "Uninst.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr int kFolders = 8;
constexpr int kFilesPerFolder = 2500;
constexpr DWORD kBoxTimeoutMs = 600000; // the report of a slow removal is still waited for

// The items of the install in the order it made them: the game folder, then each folder and
// its files.
std::vector<InstallLog::Entry> itemsOf(const std::string& game, std::vector<std::string>& paths)
{
    paths.clear();
    paths.push_back(game.substr(0, game.size() - 1));
    for (int folder = 0; folder < kFolders; ++folder) {
        std::string sub = game + "data" + std::to_string(folder);
        paths.push_back(sub);
        for (int file = 0; file < kFilesPerFolder; ++file)
            paths.push_back(sub + "\\file" + std::to_string(file) + ".dat");
    }
    std::vector<InstallLog::Entry> entries;
    for (const std::string& path : paths) {
        bool isFile = path.size() > 4 && path.compare(path.size() - 4, 4, ".dat") == 0;
        entries.push_back({isFile ? InstallLog::Item::file : InstallLog::Item::folder, path.c_str()});
    }
    return entries;
}

bool makeItem(const InstallLog::Entry& entry)
{
    if (entry.item == InstallLog::Item::folder)
        return CreateDirectoryA(entry.path, nullptr) != 0;
    HANDLE file = CreateFileA(entry.path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    static const std::string content(512, 'g');
    DWORD written = 0;
    bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != 0;
    CloseHandle(file);
    return ok;
}

bool makeGame(const std::string& game, const std::vector<InstallLog::Entry>& entries)
{
    for (const InstallLog::Entry& entry : entries)
        if (!makeItem(entry)) {
            printf("cannot make %s\n", entry.path);
            return false;
        }
    return InstallLog::writeLog((game + InstallLog::kFileName).c_str(), entries.data(),
                                static_cast<int>(entries.size()));
}

double bareRemoval(const std::string& game, const std::vector<InstallLog::Entry>& entries)
{
    double start = now();
    DeleteFileA((game + InstallLog::kFileName).c_str());
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        bool removed = entry->item == InstallLog::Item::folder ? RemoveDirectoryA(entry->path)
                                                               : DeleteFileA(entry->path);
        if (!removed)
            printf("bare loop left %s (%lu)\n", entry->path, GetLastError());
    }
    return now() - start;
}

// From the player's Yes to the report.
double uninstallerRemoval(const std::string& game)
{
    double start = 0;
    double end = 0;
    ui::UiDriver driver(kBoxTimeoutMs);
    driver
        .expect(getText(Str::uninstallCaption),
                [&](HWND box) {
                    start = now();
                    ui::press(box, IDYES);
                })
        .expect(getText(Str::uninstallCaption), [&](HWND box) {
            end = now();
            if (ui::boxText(box) != getText(Str::uninstallDoneText))
                printf("report: %s\n", ui::boxText(box).c_str());
            ui::press(box, IDOK);
        });
    if (Uninstall::removeGame(game.c_str()) != Uninstall::kRemoved)
        printf("the uninstaller left items\n");
    return end - start;
}

// The same removal without the dialogs and the thread beside them.
double removalAlone(const std::string& game)
{
    double start = now();
    if (!removeInstalledItems(game.c_str()))
        printf("the removal left items\n");
    return now() - start;
}

} // namespace

int main()
{
    AppStart start(GetModuleHandleA(nullptr), AppStart::LeakReport::none);
    InitCommonControls();
    readStringsFile(ui::buildPath("install.iff").c_str());
    RegGame::resetToDefaults();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder =
        std::string(temp) + "ashkeld-uninstall-bench-" + std::to_string(GetCurrentProcessId()) + "\\";
    std::string game = folder + "Game\\";
    CreateDirectoryA(folder.substr(0, folder.size() - 1).c_str(), nullptr);
    std::vector<std::string> paths;
    std::vector<InstallLog::Entry> entries = itemsOf(game, paths);
    int files = kFolders * kFilesPerFolder;

    // 0: the bare loop, 1: the uninstaller, 2: its removal alone
    double best[3] = {1e30, 1e30, 1e30};
    std::vector<double> ratios;
    bool made = true;
    for (int round = 0; round < kRounds && made; ++round) {
        double sides[3];
        for (int turn = 0; turn < 3 && made; ++turn) {
            int side = (turn + round) % 3;
            made = makeGame(game, entries);
            if (made)
                sides[side] = side == 0   ? bareRemoval(game, entries)
                              : side == 1 ? uninstallerRemoval(game)
                                          : removalAlone(game);
        }
        if (!made)
            break;
        printf("round %d: bare loop %.3f s, uninstaller %.3f s (ratio %.3f), removal alone %.3f s\n",
               round + 1, sides[0], sides[1], sides[1] / sides[0], sides[2]);
        fflush(stdout);
        for (int side = 0; side < 3; ++side)
            best[side] = std::min(best[side], sides[side]);
        ratios.push_back(sides[1] / sides[0]);
    }
    if (made) {
        std::sort(ratios.begin(), ratios.end());
        printf("remove %d files in %d folders: DeleteFileA/RemoveDirectoryA loop %.3f s, uninstaller %.3f s, "
               "ratio of best %.3f, median ratio %.3f (target <= 1.10); removal alone %.3f s\n",
               files, kFolders, best[0], best[1], best[1] / best[0], ratios[ratios.size() / 2], best[2]);
    }
    sandbox::removeTree(folder);
    return made ? 0 : 1;
}
