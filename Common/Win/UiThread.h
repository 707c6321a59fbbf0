// Long work on a second thread while the launcher's thread keeps its windows answering, and
// calls that must run on the launcher's thread (message boxes, owned by its windows).
#pragma once

namespace UiThread {

using Function = void (*)(void* context);

// Runs work on a new thread and this thread's message loop until the work has ended. A quit
// request met meanwhile is posted again afterwards.
void runBeside(Function work, void* context);

// Handles this thread's messages, dialog keys included, until the object is signalled. A quit
// request met meanwhile is posted again afterwards.
void waitFor(void* object);

// Runs function on the thread that called runBeside, and waits for it; at once on any thread
// when no work runs beside that thread, or when called there.
void call(Function function, void* context);

} // namespace UiThread
