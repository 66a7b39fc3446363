// A second start of the application while the first holds the data: it hands its files to the
// first, or, when the first does not answer (frozen here with SIGSTOP), says that Tanvo is
// already running. Either way it never opens the store. Runs the real executable in a home of
// its own.

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace tanvo::test;

namespace {

struct Instance {
    QProcess process;
    QByteArray output;

    explicit Instance(const QProcessEnvironment& environment, const QStringList& arguments = {})
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        process.start(qEnvironmentVariable("TANVO_BINARY_DIR") + QStringLiteral("/src/app/tanvo"), arguments);
    }
    ~Instance()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGCONT);
            process.kill();
            process.waitForFinished(10000);
        }
    }
    bool said(const char* text) const { return output.contains(text); }
};

QProcessEnvironment homeEnvironment()
{
    const QString home = makeTemporaryFolder(QStringLiteral("second-instance"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    const QString runtime = home + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

}  // namespace

TEST(SecondInstance, AFrozenFirstInstanceKeepsTheDataToItself)
{
    const QProcessEnvironment environment = homeEnvironment();
    Instance first(environment);
    ASSERT_TRUE(first.process.waitForStarted(30000));
    ASSERT_TRUE(waitUntil([&] { return first.said("DataController: Configuring"); }, 120000)) << first.output.toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/tanvo.socket")); }, 60000));

    // Awake, it takes the second start's files and the second ends at once.
    {
        Instance handOver(environment, {QStringLiteral("/nowhere/clip.meetingclip")});
        ASSERT_TRUE(handOver.process.waitForFinished(60000)) << handOver.output.toStdString();
        EXPECT_EQ(handOver.process.exitCode(), 0);
        EXPECT_FALSE(handOver.said("DataController")) << handOver.output.toStdString();
    }

    // Frozen, it cannot answer: the second says so and still leaves the store alone.
    ::kill(pid_t(first.process.processId()), SIGSTOP);
    Instance second(environment);
    ASSERT_TRUE(second.process.waitForStarted(30000));
    EXPECT_TRUE(waitUntil([&] { return second.said("Tanvo is already running"); }, 60000)) << second.output.toStdString();
    EXPECT_FALSE(second.said("DataController")) << second.output.toStdString();
    EXPECT_FALSE(second.said("Failed to open the settings"));
}
