/*
 * Reports an unattended removal only through debugger output: each function writes its lines with
 * say and returns an exit code from Outcome.h. A refused guard or a missing string table gives
 * cancelled, a bad log gives failed, and a finished removal gives removed or items left.
 */
#include "Quiet.h"

#include "Core/MemTrack.h"
#include "Outcome.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {

// One line to the debugger output, formatted into a block of its own length.
void say(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;

void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A first pass with no buffer measures the text; a negative length means formatting failed, so
    // nothing is sent.
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0)
        return;
    TrackedText line(MT_TEXT(static_cast<size_t>(length) + 2));
    // The first pass used up the argument list, so it is started again.
    va_start(args, format);
    vsnprintf(line.get(), static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    // The newline overwrites the terminator that vsnprintf wrote.
    line.get()[length] = '\n';
    line.get()[length + 1] = '\0';
    OutputDebugStringA(line.get());
}

} // namespace

namespace Quiet {

int guardRefused()
{
    say("Uninstall: another program of the game is running, nothing removed");
    return Uninstall::kCancelled;
}

int stringsNotFound()
{
    say("Uninstall: install.iff not found, nothing removed");
    return Uninstall::kCancelled;
}

int badLog(InstallLog::Status status, const char* folder)
{
    say("Uninstall: %s install.log in %s, nothing removed",
        status == InstallLog::Status::missing ? "no" : "damaged", folder);
    return Uninstall::kFailed;
}

int outcome(const Removal& removal, const char* folder)
{
    for (int index = 0; index < removal.leftCount(); ++index) {
        const Removal::Left& left = removal.left(index);
        say("Uninstall: left %s (%s)", left.path, Uninstall::reasonText(left.reason));
    }
    // Items left are listed before the closing line, which then also gives their count.
    if (removal.leftCount() == 0) {
        say("Uninstall: removed %s", folder);
        return Uninstall::kRemoved;
    }
    say("Uninstall: removed %s, items left: %d", folder, removal.leftCount());
    return Uninstall::kItemsLeft;
}

} // namespace Quiet
