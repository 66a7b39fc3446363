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

}  // namespace tanvo::ApplicationShutdown
