// One open registry key (all keys of the program live under HKEY_LOCAL_MACHINE), closed at the
// latest when the owner goes.
#pragma once
#include <windows.h>

// Test seam over the platform's value write; null restores RegSetValueExA.
using RegSetValueFunction = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD);
void setRegSetValueFunction(RegSetValueFunction function);

class Registry {
  public:
    Registry() = default;
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    bool open(HKEY root, const char* path, REGSAM access);
    bool create(HKEY root, const char* path, REGSAM access);
    void close();
    bool setValue(const char* name, DWORD type, const void* data, DWORD size);
    bool queryValue(const char* name, DWORD type, void* data, DWORD* size);
    bool isEmpty();
    HKEY key() const { return key_; }

  private:
    void keepPath(const char* path);

    HKEY key_ = nullptr;
    char* path_ = nullptr;
};
