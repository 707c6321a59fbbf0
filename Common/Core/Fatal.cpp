/*
 * Formats a fatal message into one fixed buffer, cut at kFatalBufferSize bytes, and ends the
 * process. On Windows the message goes to the debugger output and, unless turned off, a box,
 * followed by abort. Elsewhere an optional handler runs first, then the message goes to standard
 * error and the process exits with code 3.
 */
#include "Core/Fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

char g_fatalMessage[kFatalBufferSize];
bool g_showBox = true;

#ifndef _WIN32
FatalHandler g_fatalHandler = nullptr;
#endif

} // namespace

void showFatalBox(bool shown)
{
    g_showBox = shown;
}

#ifndef _WIN32
void setFatalHandler(FatalHandler handler)
{
    g_fatalHandler = handler;
}
#endif

void fatalError(const char* format, ...)
{
    if (!format) {
        snprintf(g_fatalMessage, sizeof g_fatalMessage, "(null)");
    } else {
        va_list args;
        va_start(args, format);
        vsnprintf(g_fatalMessage, sizeof g_fatalMessage, format, args);
        va_end(args);
    }
#ifdef _WIN32
    OutputDebugStringA("FATAL: ");
    OutputDebugStringA(g_fatalMessage);
    OutputDebugStringA("\n");
    if (g_showBox)
        MessageBoxA(nullptr, g_fatalMessage, "Fatal", MB_OK);
    PostQuitMessage(0);
    abort();
#else
    // A handler that returns falls through to the print and exit.
    if (g_fatalHandler)
        g_fatalHandler(g_fatalMessage);
    fprintf(stderr, "FATAL: %s\n", g_fatalMessage);
    exit(3);
#endif
}
