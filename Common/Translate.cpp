#include "Translate.h"

// Placeholder until the string table arrives.
bool loadStrings() { return true; }
const char* getText(int) { return "INSTALLER BUG STRING"; }
void freeStrings() {}
int stringCount() { return 0; }
