#pragma once

// The three readers call detection polls once a second: the running programs of this user (from
// /proc), the top-level windows of the X11 session (EWMH), and the sound server's clients that
// are playing or recording right now. Each call reads afresh and never throws.

#include "audio/MacAudioProcessDiscovery.h"
#include "integrations/detection/ConferencingApps.h"

#include <memory>
#include <optional>
#include <vector>

namespace tanvo {

namespace RunningApplications {
// The processes of the current user, in process-id order. `procRoot` is "/proc" except in tests.
std::vector<RunningApplication> list(const QString& procRoot = QStringLiteral("/proc"));
// One process, or nothing when it is gone or not readable.
std::optional<RunningApplication> read(int32_t processIdentifier, const QString& procRoot = QStringLiteral("/proc"));
}  // namespace RunningApplications

// The window list of the X11 display named by $DISPLAY, through one connection kept open
// between reads (opened again after the server went away). Without an X11 display (a Wayland
// session without Xwayland, no display at all) every read fails and detection relies on the
// process and audio signals.
class WindowListReader {
public:
    WindowListReader();
    ~WindowListReader();
    WindowListReader(const WindowListReader&) = delete;
    WindowListReader& operator=(const WindowListReader&) = delete;

    // The viewable top-level windows in stacking order from the window manager's client list
    // (_NET_CLIENT_LIST_STACKING, else _NET_CLIENT_LIST), or, without a window manager, the
    // mapped children of the root window. Nothing when the display cannot be reached.
    std::optional<std::vector<WindowInfo>> read();

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

}  // namespace tanvo
