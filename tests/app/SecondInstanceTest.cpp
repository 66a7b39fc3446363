// A second start of the application while the first holds the data: it hands its files to the
// first, or, when the first does not answer (frozen here with SIGSTOP), says that Tanvo is
// already running. Either way it never opens the store. Runs the real executable in a home of
// its own.

#include "ApplicationProcess.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace tanvo::test;

namespace {

using Instance = ApplicationProcess;

QProcessEnvironment homeEnvironment() { return applicationHome(QStringLiteral("second-instance")); }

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
