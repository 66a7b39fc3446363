#pragma once

#include <chrono>

namespace tanvo::ApplicationExit {

// How long background work may go on once the event loop has ended.
inline constexpr std::chrono::milliseconds backgroundWorkGrace{3000};

// Ends the process after its event loop returned `status`. Background work was told to stop
// when quitting began (ApplicationShutdown); the worker pools get `grace` to empty. When
// work still runs after that, the process ends at once with `status` without waiting for it: the
// store and the settings are closed by then, and nothing a worker still does is saved. Otherwise
// returns `status` for the ordinary teardown, which itself gets `grace` before the process ends
// regardless.
int finish(int status, std::chrono::milliseconds grace = backgroundWorkGrace);

}  // namespace tanvo::ApplicationExit
