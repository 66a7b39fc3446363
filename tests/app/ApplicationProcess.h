/*
 * Runs the built executable as a child process and gathers everything it prints, so a test can
 * judge it from outside. The environment from applicationHome is meant for the constructor, which
 * starts the process at once. Output arrives through a signal, so it grows only while the test's
 * event loop runs: wait with events being processed before asking said().
 */
#pragma once

// The real tanvo executable, started in a home of its own (offscreen), with what it prints.

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>

namespace tanvo::test {

struct ApplicationProcess {
    QProcess process;
    QByteArray output;

    explicit ApplicationProcess(const QProcessEnvironment& environment, const QStringList& arguments = {})
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        process.start(qEnvironmentVariable("TANVO_BINARY_DIR") + QStringLiteral("/src/app/tanvo"), arguments);
    }
    // Members are destroyed in reverse order, output before process, so a child still running is
    // ended here, while the buffer the lambda appends to exists.
    ~ApplicationProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGCONT);
            process.kill();
            process.waitForFinished(10000);
        }
    }
    bool said(const char* text) const { return output.contains(text); }
};

// HOME, the XDG folders and a private runtime folder inside a new temporary folder.
inline QProcessEnvironment applicationHome(const QString& name)
{
    const QString home = makeTemporaryFolder(name);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    const QString runtime = home + QStringLiteral("/run");
    QDir().mkpath(runtime);
    // The XDG rules want the runtime folder open to its owner alone, and mkpath leaves the mode to
    // the umask.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

}  // namespace tanvo::test
