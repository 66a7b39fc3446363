/*
 * Starts a desktop sound settings program, and restarts the application through a detached shell
 * script. Both jobs go through the launcher passed in and look only at whether it reports a start.
 * For the settings, the installed candidates are tried in order until one starts, else a help text
 * goes back to the caller. For the restart, the script is given this process's id and path, and
 * the process then ends itself while the script waits for it to disappear.
 */
#include "audio/MacScreenRecordingPermission.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cstdlib>

namespace tanvo::MacScreenRecordingPermission {

bool launchDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // With the null device on all three streams the child does not inherit the application's
    // terminal or pipes.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

std::vector<SettingsApplication> soundSettingsApplications()
{
    const std::vector<SettingsApplication> candidates = {
        {QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
        {QStringLiteral("pavucontrol"), {}},
    };
    std::vector<SettingsApplication> installed;
    for (const auto& candidate : candidates) {
        // Gives the full path, or an empty string when the program is not on the search path.
        const QString path = QStandardPaths::findExecutable(candidate.program);
        if (!path.isEmpty())
            installed.push_back({path, candidate.arguments});
    }
    return installed;
}

QString privacySettingsText()
{
    return QStringLiteral(
        "No sound settings program was found (gnome-control-center, systemsettings or pavucontrol). Tanvo records meeting "
        "audio from the sound server's output monitor: check that an output device is selected, then quit and relaunch the app.");
}

std::optional<QString> openPrivacySettings(const Launcher& launcher)
{
    for (const auto& application : soundSettingsApplications())
        if (launcher(application.program, application.arguments))
            return std::nullopt;
    return privacySettingsText();
}

QString relaunchScript(qint64 pid, const QString& executablePath)
{
    const QString id = QString::number(pid);
    QString quoted = executablePath;
    // For example /opt/it's/app becomes '/opt/it'\''s/app' once the outer quotes are added below.
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    const QStringList lines = {
        QStringLiteral("sleep 0.2"),
        QStringLiteral("if kill -0 ") + id + QStringLiteral(" 2>/dev/null; then"),
        QStringLiteral("  /bin/kill -TERM ") + id + QStringLiteral(" 2>/dev/null || true"),
        QStringLiteral("fi"),
        QStringLiteral("for _ in 1 2 3 4 5 6 7 8 9 10; do"),
        QStringLiteral("  kill -0 ") + id + QStringLiteral(" 2>/dev/null || break"),
        QStringLiteral("  sleep 0.1"),
        QStringLiteral("done"),
        QStringLiteral("if kill -0 ") + id + QStringLiteral(" 2>/dev/null; then"),
        QStringLiteral("  /bin/kill -KILL ") + id + QStringLiteral(" 2>/dev/null || true"),
        QStringLiteral("fi"),
        QStringLiteral("while kill -0 ") + id + QStringLiteral(" 2>/dev/null; do sleep 0.1; done"),
        QStringLiteral("sleep 2.0"),
        // A new instance of the executable, in its own session like a launcher would start it.
        QStringLiteral("exec '") + quoted + QStringLiteral("'"),
    };
    return lines.join(QLatin1Char('\n'));
}

void relaunchApp(const Launcher& launcher)
{
    const QString script = relaunchScript(QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath());
    if (!launcher(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}))
        Log::writeLine(QStringLiteral("⚠️ MacScreenRecordingPermission: relaunch failed to spawn watcher: ")
                       + QStringLiteral("could not start /bin/sh"));
    QCoreApplication::quit();
    // The 0.1 s is shorter than the script's first sleep of 0.2 s, so normally the process is gone
    // before the script sends TERM.
    QTimer::singleShot(100, [] { std::exit(0); });
}

}  // namespace tanvo::MacScreenRecordingPermission
