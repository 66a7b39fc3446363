#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tanvo {

// The settings pane for capturing audio, and the relaunch after a change there.
namespace MacScreenRecordingPermission {

// Starts a program detached; true when it started. Tests pass their own.
using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
bool launchDetached(const QString& program, const QStringList& arguments);

// The desktop sound settings tried in order (GNOME, KDE, PulseAudio volume control), each when
// its program is installed.
struct SettingsApplication {
    QString program;
    QStringList arguments;
};
std::vector<SettingsApplication> soundSettingsApplications();

// Opens the first sound settings that starts. When none exists or starts, returns the text to
// show instead (where to enable capture by hand); nothing when a pane opened.
std::optional<QString> openPrivacySettings(const Launcher& launcher = launchDetached);
QString privacySettingsText();

// The watcher script: ends the process `pid` (TERM, then KILL after about a second), waits until
// it is gone, waits 2 s and starts `executablePath` again. The path is single-quoted with every
// quote written as '\'' so that the shell hands it on unchanged.
QString relaunchScript(qint64 pid, const QString& executablePath);

// Starts the watcher ("/bin/sh -c <script>", detached, outliving this process), asks the
// application to quit and exits 0.1 s later should the quit not happen.
void relaunchApp(const Launcher& launcher = launchDetached);

}  // namespace MacScreenRecordingPermission

}  // namespace tanvo
