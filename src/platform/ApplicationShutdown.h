#pragma once

#include "platform/CancellationToken.h"

namespace tanvo::ApplicationShutdown {

// The process-wide token that background work of this process checks besides its own: it is
// cancelled once when quitting begins, so that downloads, model loads and document readers stop
// instead of keeping the process alive. Safe from any thread.
const CancellationToken& token();
inline bool isRequested() { return token().isCancelled(); }
// Quitting has begun (called by the application when its event loop ends). Sticky.
void request();

// Ends the process with `status` once everything of this process is closed: what the C streams
// hold is written out, and the teardown of libraries at exit is skipped. Qt Multimedia 6.4 closes
// its sound-server connection at exit without holding the lock of the thread that serves it, and
// when the server has just sent an event the process aborts there; nothing of that teardown
// matters once the process ends.
[[noreturn]] void endProcess(int status);

}  // namespace tanvo::ApplicationShutdown
