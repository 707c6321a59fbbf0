#include "AppInst.h"

namespace {
HINSTANCE g_instance = nullptr;
}

void setAppInstance(HINSTANCE instance) { g_instance = instance; }

HINSTANCE appInstance() { return g_instance; }
