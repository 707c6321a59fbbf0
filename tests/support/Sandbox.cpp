/*
 * Gives tests a private temporary folder, a registry without the game's keys and file helpers.
 * Symbolic links are made and removed by starting Unix ln and rm through CreateProcessA. Those
 * processes may signal early, so callers poll file attributes until the link is, or is no longer,
 * visible. removeTree and clearCdDrives remove links this way, and never the targets. The registry
 * readers return fixed marker values when a value is missing or of another type.
 */
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <sddl.h>
#include <shlobj.h>

#include <cstdio>

namespace sandbox {

namespace {

// Creates each folder above path, starting after the drive root: "C:\t\a\f.txt" creates "C:\t" and
// then "C:\t\a". The file name itself is never made, and existing folders only make the call fail
// quietly.
void createFoldersFor(const std::string& path)
{
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
}

const char* const kCdRoots[] = {"m:\\", "n:\\"};

// Starts a Unix program (Wine starts those too) in folder. Its handle may signal before the
// program has ended: callers wait for what it does.
bool runUnix(const std::string& folder, std::string commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // With no application name, the first token of the command line names the program. Both
    // handles are closed at once, so nothing here waits for the program.
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Whether the link at path is seen: Wine shows a link to a folder by its attributes, and one to a
// file only as the file it leads to.
bool linkSeen(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A folder is only taken for a link when it also has the reparse-point attribute; any existing
    // non-folder counts as seen.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT));
}

bool waitUntilLink(const std::string& path, bool link)
{
    // Polls for at most 500 × 10 ms, about 5 seconds, and reports whether the wanted state was
    // reached.
    for (int tries = 0; tries < 500 && linkSeen(path) != link; ++tries)
        Sleep(10);
    return linkSeen(path) == link;
}

std::string parentOf(const std::string& path)
{
    // Keeps the trailing backslash; a path with no backslash gives an empty string.
    return path.substr(0, path.rfind('\\') + 1);
}

} // namespace

TempDir::TempDir()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    // The serial is shared by every TempDir of the process, so each one tries a name not tried
    // before. A name that already exists fails CreateDirectoryA and the loop takes the next
    // serial.
    static unsigned serial = 0;
    for (;;) {
        path_ = std::string(base) + "ashkeld-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++serial) + "\\";
        // The directory is created without the trailing backslash that path_ keeps.
        if (CreateDirectoryA(path_.substr(0, path_.size() - 1).c_str(), nullptr))
            break;
    }
}

TempDir::~TempDir()
{
    removeTree(path_);
}

void removeTree(const std::string& path)
{
    std::string folder = path;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string child = folder + name;
            // Reparse points are removed with rm in their own folder, so a linked folder is not
            // entered and its contents stay.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                runUnix(folder, "/bin/rm -f \"" + name + "\""); // the link, never what it points to
                waitUntilLink(child, false);
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                // The attributes are reset first, because DeleteFileA fails on a read-only file.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    bool driveRoot = folder.size() == 3 && folder[1] == ':'; // "m:" alone names m:'s current folder
    if (!driveRoot)
        RemoveDirectoryA(folder.substr(0, folder.size() - 1).c_str());
}

std::string& shellRoot()
{
    static std::string root;
    return root;
}

// Only the common programs and common desktop folders are mapped; any other csidl gives false.
// snprintf's count below capacity means nothing was cut: root "C:\t\" and CSIDL_COMMON_PROGRAMS
// give "C:\t\Programs\".
bool shellFolderBelowRoot(int csidl, char* path, size_t capacity)
{
    const char* name = csidl == CSIDL_COMMON_PROGRAMS           ? "Programs\\"
                       : csidl == CSIDL_COMMON_DESKTOPDIRECTORY ? "Desktop\\"
                                                                : nullptr;
    return name && snprintf(path, capacity, "%s%s", shellRoot().c_str(), name) < static_cast<int>(capacity);
}

std::string treeListing(const std::string& path)
{
    std::string folder = path;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    std::string listing;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return listing;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        listing += folder + name + "\n";
        // Folders that are reparse points are listed but not entered, so a linked tree shows as
        // one line.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            listing += treeListing(folder + name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return listing;
}

CleanRegistry::CleanRegistry()
{
    wipe();
}
CleanRegistry::~CleanRegistry()
{
    wipe();
}

void CleanRegistry::wipe()
{
    // The game key goes first: RegDeleteKeyA cannot delete a key that still has subkeys, and the
    // game key lies below the publisher key. Failures, including keys that are already absent, are
    // ignored.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGameKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Brightmoor");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
}

void writeFile(const std::string& path, const std::string& content)
{
    createFoldersFor(path);
    FILE* file = fopen(path.c_str(), "wb");
    // ASSERT_NE returns from this function when the file cannot be opened, so nothing is written.
    ASSERT_NE(file, nullptr) << path;
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
}

// A missing or unreadable file and an empty file both give an empty string.
std::string readFile(const std::string& path)
{
    std::string content;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return content;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, got);
    fclose(file);
    return content;
}

bool fileExists(const std::string& path)
{
    // True for folders as well as files.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

UnixLink::UnixLink(const std::string& link, const std::string& unixTarget) : link_(link)
{
    std::string name = link.substr(link.rfind('\\') + 1);
    // made_ is true only when ln could be started and the link then showed within the wait.
    made_ = runUnix(parentOf(link), "/bin/ln -s \"" + unixTarget + "\" \"" + name + "\"") &&
            waitUntilLink(link, true);
}

UnixLink::~UnixLink()
{
    std::string name = link_.substr(link_.rfind('\\') + 1);
    if (runUnix(parentOf(link_), "/bin/rm -f \"" + name + "\""))
        waitUntilLink(link_, false);
}

bool keyExists(const char* path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string recordText(const char* name)
{
    char value[2048] = "<missing>";
    DWORD size = sizeof value;
    // RRF_RT_REG_SZ makes the call fail for a value of any other type, which then reads as
    // missing.
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kGameKey, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return "<missing>";
    return value;
}

DWORD recordNumber(const char* name)
{
    DWORD value = 0xdeadbeef;
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kGameKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0xdeadbeef;
    return value;
}

std::string accessListText(PSECURITY_DESCRIPTOR descriptor)
{
    char* text = nullptr;
    // Only the DACL is converted, so owner and group do not appear in the text.
    if (!descriptor || !ConvertSecurityDescriptorToStringSecurityDescriptorA(
                           descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        return "<none>";
    std::string result = text;
    LocalFree(text);
    return result;
}

// index selects one of the two roots, 0 or 1.
std::string cdRoot(int index)
{
    return kCdRoots[index];
}

void clearCdDrives()
{
    // Each root itself is kept. A drive that cannot be listed is skipped; folders go through
    // removeTree, and files are deleted as they are.
    for (const char* root : kCdRoots) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((std::string(root) + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string child = std::string(root) + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
}

} // namespace sandbox
