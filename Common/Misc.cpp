#include "Misc.h"

// Placeholder until program starting arrives.
int execute(const char*, const char*, HWND, bool, int*) { return -1; }
