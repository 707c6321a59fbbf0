#include "Launcher.h"

// Placeholder until the main dialog arrives.
bool Launcher::run() { return false; }
