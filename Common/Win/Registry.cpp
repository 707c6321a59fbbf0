/*
 * Holds one registry key with a tracked copy of the path it was opened under, which appears only
 * in fatal error texts. open and create set key_ and the kept path together; close releases the
 * key and ends the program if the system refuses; the destructor closes a key still open and frees
 * the path. Value writes go through g_setValue, so tests can replace RegSetValueExA.
 */
#include "Win/Registry.h"

#include "Core/FileIo.h"
#include "Core/MemTrack.h"

namespace {

char g_keyClass[] = "lpClass"; // the platform call takes a writable text
RegSetValueFunction g_setValue = RegSetValueExA;
constexpr const char* kErrorPrefix = "Registry Error: ";

} // namespace

Registry::~Registry()
{
    if (key_)
        close();
    MT_FREE(path_);
}

void Registry::keepPath(const char* path)
{
    // Frees the previous copy first, so reopening keeps one tracked path.
    MT_FREE(path_);
    path_ = MT_STRDUP(path);
}

bool Registry::open(HKEY root, const char* path, REGSAM access)
{
    HKEY opened = nullptr;
    // On failure key_ and the kept path stay as they were.
    if (RegOpenKeyExA(root, path, 0, access, &opened) != ERROR_SUCCESS)
        return false;
    key_ = opened;
    keepPath(path);
    return true;
}

// Every key is opened with full access, whatever the caller asks for.
bool Registry::create(HKEY root, const char* path, REGSAM)
{
    HKEY created = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(root, path, 0, g_keyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &created,
                        &disposition) != ERROR_SUCCESS)
        return false;
    key_ = created;
    keepPath(path);
    return true;
}

void Registry::close()
{
    if (RegCloseKey(key_) != ERROR_SUCCESS)
        fatalError("(REG (1)) %s!close path: '%s'", kErrorPrefix, path_ ? path_ : "");
    // Cleared so the destructor does not close the key a second time.
    key_ = nullptr;
}

bool Registry::setValue(const char* name, DWORD type, const void* data, DWORD size)
{
    return g_setValue(key_, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// The stored type lands in the scratch word and is never compared: any value that fits is taken.
bool Registry::queryValue(const char* name, DWORD type, void* data, DWORD* size)
{
    // size holds the bytes available at data on entry and the bytes stored on return.
    return RegQueryValueExA(key_, name, nullptr, &type, static_cast<BYTE*>(data), size) == ERROR_SUCCESS;
}

bool Registry::isEmpty()
{
    DWORD subkeys = 0;
    DWORD values = 0;
    // Only the subkey and value counts are asked for; a failed query ends the program.
    if (RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        fatalError("(REG (2)) %s!query info key for path: '%s'", kErrorPrefix, path_ ? path_ : "");
    return subkeys == 0 && values == 0;
}

void setRegSetValueFunction(RegSetValueFunction function)
{
    g_setValue = function ? function : RegSetValueExA;
}
