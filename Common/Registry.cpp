/*
 * Every Registry call reports failure. open, create, setValue and queryValue return false, close
 * does nothing, and isEmpty returns true.
 */
#include "Registry.h"

// Placeholder until registry access arrives.
Registry::~Registry() {}
bool Registry::open(HKEY, const char*, REGSAM) { return false; }
bool Registry::create(HKEY, const char*, REGSAM) { return false; }
void Registry::close() {}
bool Registry::setValue(const char*, DWORD, const void*, DWORD) { return false; }
bool Registry::queryValue(const char*, DWORD, void*, DWORD*) { return false; }
bool Registry::isEmpty() { return true; }
