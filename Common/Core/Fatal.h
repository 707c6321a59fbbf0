// The fatal error report: the message to the debugger output and in an unowned box titled
// "Fatal", then the end of the process with exit code 3.
#pragma once

constexpr int kFatalBufferSize = 512;

[[noreturn]] void fatalError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;

// Whether the report also shows its box, as it does unless told otherwise: a program run
// unattended reports to the debugger output and through its exit code alone.
void showFatalBox(bool shown);

#ifndef _WIN32
// Native builds (fuzzing): a handler that replaces the exit, for example by unwinding.
using FatalHandler = void (*)(const char* message);
void setFatalHandler(FatalHandler handler);
#endif
