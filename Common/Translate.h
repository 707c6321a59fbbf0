// The string table read from install.iff, and the start-up search for the disc.
#pragma once

bool loadStrings();
const char* getText(int id);
void freeStrings();
int stringCount();
