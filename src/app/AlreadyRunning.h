#pragma once

#include <QStringList>

#include <optional>

namespace tanvo::AlreadyRunning {

// The word of a second start when the running Tanvo does not answer: on the terminal, in the
// log and in a window of its own, which it waits for the user to close. A Tanvo that hangs while
// it ends may have no window and no tray icon left to quit it from, so when the system names the
// process that holds the data (`runningProcess`) the window offers to end it. True when the user
// chose that. `files` are those the start was given (they were not opened).
bool ask(const QStringList& files, std::optional<qint64> runningProcess);

}  // namespace tanvo::AlreadyRunning
