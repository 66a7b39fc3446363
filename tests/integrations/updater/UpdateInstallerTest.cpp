// The install script, run for real on application trees and release archives made here: the
// swap, its rollback, every refusal, and the wait for the application to end. The last test
// drives the whole path from the check to the relaunch through UpdateService.

#include "integrations/UpdateInstaller.h"
#include "integrations/UpdateService.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "UpdateTestServer.h"
#include "UpdateTestTrees.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace tanvo {
namespace {

using test::TreeFile;
using test::waitUntil;

// A program that, when the script relaunches it, writes which tree it came from.
QByteArray launcher(const QString& marker, const char* tree)
{
    // The marker path goes through shellQuoted() because it becomes shell text, while `tree` is
    // inserted bare and so must be one plain word. echo ends the line, so a relaunched new tree
    // leaves "new\n" in the marker.
    return "#!/bin/sh\necho " + QByteArray(tree) + " > " + UpdateInstaller::shellQuoted(marker).toUtf8() + "\n";
}

// A process id that is no longer running.
qint64 endedProcessId()
{
    QProcess process;
    process.start(QStringLiteral("/bin/true"), {});
    process.waitForFinished();
    // QProcess gives 0 as the id when no process is running; the fixed number then takes its
    // place, so a plan never receives 0.
    return process.processId() ? process.processId() : 999'999;
}

// Gives each test its own root with an installed 1.4.0 tree and an empty download folder. A test
// stores an archive with makeRelease(), or writes archivePath() itself, then runs the script on
// plan() and judges it by exit code, log, installed version and relaunch marker.
class UpdateInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = test::makeTemporaryFolder(QStringLiteral("install"));
        // Quotes, a dollar sign, a backquote, a backslash and spaces: all must be taken literally.
        m_applications = m_root + QStringLiteral("/Apps it's $HOME `x`");
        m_application = m_applications + QStringLiteral("/Tanvo \\ 1");
        m_downloads = m_root + QStringLiteral("/Update files");
        m_marker = m_root + QStringLiteral("/relaunched");
        QDir().mkpath(m_downloads);
        // Old and new trees differ in two visible ways: share/version tells which one is
        // installed, and the launcher's output tells which one was started.
        test::makeTree(m_application, {{QStringLiteral("bin/tanvo"), launcher(m_marker, "old"), true},
                                       {QStringLiteral("share/version"), "1.4.0"}});
    }

    // The archive of a release tree named "Tanvo" with `files`, stored as the downloaded archive.
    void makeRelease(const QList<TreeFile>& files)
    {
        // A separate parent folder lets the archive hold "Tanvo" as its single top-level entry,
        // the shape the script looks for. The archive path is the same on every call, so a later
        // release takes the place of an earlier one.
        const QString parent = test::makeTemporaryFolder(QStringLiteral("release"));
        test::makeTree(parent + QStringLiteral("/Tanvo"), files);
        test::writeTreeFile(archivePath(), test::makeArchive(parent, {QStringLiteral("Tanvo")}));
    }

    // Holds the same two paths as the tree from SetUp(), so only the contents show whether the
    // swap took place.
    QList<TreeFile> newRelease() const
    {
        return {{QStringLiteral("bin/tanvo"), launcher(m_marker, "new"), true},
                {QStringLiteral("share/version"), "1.5.0"}};
    }

    QString archivePath() const { return m_downloads + QStringLiteral("/Tanvo-Update.tar.gz"); }
    QString logPath() const { return m_downloads + QStringLiteral("/tanvo_update.log"); }
    QByteArray installedVersion() const { return test::readTreeFile(m_application + QStringLiteral("/share/version")); }
    // Reads the file again on every call, which lets waitUntil() poll it while the script is still
    // writing.
    QString log() const { return QString::fromUtf8(test::readTreeFile(logPath())); }

    // Describes an installation over the fixture's tree once `processId` has ended. waitTries
    // keeps its default here; a test that wants the script to give up early lowers it on the
    // returned copy.
    UpdateInstallPlan plan(qint64 processId) const
    {
        UpdateInstallPlan plan;
        plan.logPath = logPath();
        plan.archivePath = archivePath();
        // The script unpacks into the download folder, which is why expectNoLeftovers() searches
        // there for "unpacked.*".
        plan.unpackFolder = m_downloads;
        plan.applicationPath = m_application;
        // Relative to the top of the application tree, so the same value fits the staged tree and
        // the installed one.
        plan.executablePath = QStringLiteral("bin/tanvo");
        plan.processId = processId;
        return plan;
    }

    // Starts the script as installUpdate() would, in an environment without a desktop so that
    // failures go to the log only. `pathPrefix` puts stand-in tools first on PATH.
    void startScript(QProcess& process, const UpdateInstallPlan& plan, const QString& pathPrefix = {})
    {
        const QString script = m_downloads + QStringLiteral("/parlwise_update.sh");
        // writeScript() returns something that tests true on failure, hence ASSERT_FALSE. The
        // ASSERT macros return from the enclosing function and so need it to be void; that is why
        // the process comes in by reference. A failure here leaves startScript() but does not by
        // itself stop the calling test.
        ASSERT_FALSE(UpdateInstaller::writeScript(script, UpdateInstaller::scriptText(plan)));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!pathPrefix.isEmpty())
            environment.insert(QStringLiteral("PATH"), pathPrefix + u':' + environment.value(QStringLiteral("PATH")));
        process.setProcessEnvironment(environment);
        // The path is passed as an argument of its own, so the space in "Update files" needs no
        // quoting. Naming bash as the program also means this start does not depend on the
        // script's execute permission.
        process.start(QStringLiteral("/bin/bash"), {script});
        ASSERT_TRUE(process.waitForStarted());
    }

    // Runs the script to its end and returns its exit code: the tests expect 0 after a swap and 1
    // after a refusal. The wait uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    int runScript(const UpdateInstallPlan& plan, const QString& pathPrefix = {})
    {
        QProcess process;
        startScript(process, plan, pathPrefix);
        EXPECT_TRUE(process.waitForFinished(60'000));
        return process.exitCode();
    }

    // Nothing of the swap is left beside the installed tree, nor unpacked in the downloads.
    void expectNoLeftovers() const
    {
        // Demands exactly one entry, the installed tree, so a missing tree fails as surely as a
        // forgotten backup or staging folder. Hidden entries are listed too, or a leftover with a
        // leading dot would go unnoticed.
        EXPECT_EQ(QDir(m_applications).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QFileInfo(m_application).fileName()});
        EXPECT_TRUE(QDir(m_downloads).entryList({QStringLiteral("unpacked.*")}, QDir::Dirs).isEmpty());
    }

    QString m_root;
    QString m_applications;
    QString m_application;
    QString m_downloads;
    // Lies outside both the application and the download folder, so the swap does not touch it. It
    // appears only when a launcher from one of the trees has run.
    QString m_marker;
};

TEST_F(UpdateInstallerTest, ShellQuotingKeepsEveryCharacterLiteral)
{
    // Each text is dangerous to bash in its own way: word splitting, a lone quote, expansion,
    // command substitution, an escape, a line break. The last entry is a null string, which Qt
    // compares as equal to the empty output.
    const QString texts[] = {QStringLiteral("plain"), QStringLiteral("two words"), QStringLiteral("it's"),
                             QStringLiteral("$HOME and ${PATH}"), QStringLiteral("`id` $(id)"),
                             QStringLiteral("back\\slash"), QStringLiteral("line\nbreak"), QStringLiteral("''"),
                             QString()};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QProcess shell;
        // printf %s writes its argument unchanged and adds no newline, so the output can be
        // compared directly. Without quoting, "two words" would arrive as two arguments and come
        // out as "twowords".
        shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + UpdateInstaller::shellQuoted(text)});
        ASSERT_TRUE(shell.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), text);
    }
}

TEST_F(UpdateInstallerTest, SwapsTheTreeInPlaceAndRelaunches)
{
    makeRelease(newRelease());
    ASSERT_EQ(runScript(plan(endedProcessId())), 0) << log().toStdString();
    EXPECT_EQ(installedVersion(), "1.5.0");
    // A successful installation uses up the archive; the failure tests below expect it to be kept.
    EXPECT_FALSE(QFileInfo::exists(archivePath()));
    expectNoLeftovers();
    // The relaunched program runs on its own, so the marker may appear only after the script has
    // exited; it is polled for, not read at once.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(m_marker); }, 15'000)) << log().toStdString();
    EXPECT_EQ(test::readTreeFile(m_marker), "new\n");
    const QString text = log();
    for (const char* line : {"[tanvo-update] app exited, beginning install", "[tanvo-update] moving current app to backup",
                             "[tanvo-update] promoting staged app into place", "[tanvo-update] relaunching",
                             "[tanvo-update] done"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
}

TEST_F(UpdateInstallerTest, InstallsWhereNothingIsInstalledYet)
{
    // Removes the tree made by SetUp(), so there is nothing to back up and the script must still
    // put the new one in place.
    QDir(m_application).removeRecursively();
    makeRelease(newRelease());
    ASSERT_EQ(runScript(plan(endedProcessId())), 0) << log().toStdString();
    EXPECT_EQ(installedVersion(), "1.5.0");
    expectNoLeftovers();
}

TEST_F(UpdateInstallerTest, FailuresLeaveTheInstalledTreeInPlace)
{
    // A stand-in "mv" that refuses to promote the staged tree, as a full or read-only disk would.
    const QString tools = test::makeTemporaryFolder(QStringLiteral("tools"));
    // Any argument containing ".update." makes the move fail; other moves are handed on, so moving
    // the old tree aside and back can still work. The absolute /bin/mv keeps the tool from finding
    // itself again through PATH, and exec passes on the real exit status.
    test::writeTreeFile(tools + QStringLiteral("/mv"),
                        "#!/bin/bash\nfor a in \"$@\"; do case \"$a\" in *.update.*) echo refused >&2; exit 1;; esac; done\n"
                        "exec /bin/mv \"$@\"\n",
                        true);
    // `prepare` stores the archive for the row, an empty `pathPrefix` leaves PATH alone, and
    // `dialog` is the message without the log prefix and the closing "See ... for details."
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString pathPrefix;
        const char* dialog;
    };
    // The lambdas run inside the loop, not while the table is built. All rows share one installed
    // tree and one archive path, so each row relies on the row before having left 1.4.0 in place.
    const Case cases[] = {
        {"archive that is not a tar.gz", [&] { test::writeTreeFile(archivePath(), "<html>not an archive</html>"); }, {},
         "Failed to unpack the update archive."},
        {"archive without a top-level folder",
         [&] {
             const QString parent = test::makeTemporaryFolder(QStringLiteral("flat"));
             test::writeTreeFile(parent + QStringLiteral("/README"), "loose file");
             test::writeTreeFile(archivePath(), test::makeArchive(parent, {QStringLiteral("README")}));
         },
         {}, "No application folder found inside the update archive."},
        {"tree without the program", [&] { makeRelease({{QStringLiteral("share/version"), "1.5.0"}}); }, {},
         "The downloaded update holds no Tanvo program to start."},
        {"promoting fails", [&] { makeRelease(newRelease()); }, tools,
         "Failed to install the update. The previous app was restored if possible."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        row.prepare();
        EXPECT_EQ(runScript(plan(endedProcessId()), row.pathPrefix), 1);
        const QString text = log();
        EXPECT_TRUE(text.contains(QStringLiteral("[tanvo-update] ") + QString::fromUtf8(row.dialog) + QStringLiteral(" See ")
                                  + logPath() + QStringLiteral(" for details.")))
            << text.toStdString();
        EXPECT_EQ(installedVersion(), "1.4.0");
        EXPECT_TRUE(QFileInfo(m_application + QStringLiteral("/bin/tanvo")).isExecutable());
        // The download survives a failed installation, whatever the reason for the failure.
        EXPECT_TRUE(QFileInfo::exists(archivePath()));
        EXPECT_FALSE(text.contains(QStringLiteral("relaunching")));
        expectNoLeftovers();
    }
    // A program started by mistake would write its marker a little after the script ended, so it
    // gets a moment before the marker is checked for absence.
    QTest::qWait(200);
    EXPECT_FALSE(QFileInfo::exists(m_marker));
}

TEST_F(UpdateInstallerTest, WaitsForTheApplicationToEndBeforeSwapping)
{
    makeRelease(newRelease());
    QProcess application;
    // Sleeps for longer than the two waits below can take together (15 s and 1.5 s), so the
    // process ends only when the test kills it.
    application.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(application.waitForStarted());

    QProcess script;
    startScript(script, plan(application.processId()));
    EXPECT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("[tanvo-update] waiting for pid %1 to exit").arg(application.processId())); }, 15'000));
    // No swap while the application runs.
    EXPECT_FALSE(waitUntil([&] { return log().contains(QStringLiteral("app exited")) || installedVersion() != "1.4.0"; }, 1'500));
    EXPECT_FALSE(log().contains(QStringLiteral("app exited")));
    EXPECT_EQ(installedVersion(), "1.4.0");
    // Shows that the script is still waiting; an early exit would also have left 1.4.0 installed
    // and passed the checks above.
    EXPECT_EQ(script.state(), QProcess::Running);

    application.kill();
    // Also collects the ended child. Until its parent does so, a killed process keeps its id in
    // the process table and could still look alive to the script.
    application.waitForFinished();
    ASSERT_TRUE(script.waitForFinished(30'000));
    EXPECT_EQ(script.exitCode(), 0) << log().toStdString();
    EXPECT_EQ(installedVersion(), "1.5.0");
}

TEST_F(UpdateInstallerTest, NeverSwapsUnderAnApplicationThatKeepsRunning)
{
    makeRelease(newRelease());
    QProcess application;
    application.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(application.waitForStarted());
    UpdateInstallPlan stubborn = plan(application.processId());
    // Two tries instead of the default make the script give up long before the 60-second sleep is
    // over.
    stubborn.waitTries = 2;
    EXPECT_EQ(runScript(stubborn), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("Tanvo is still running, so the update was not installed.")));
    EXPECT_EQ(installedVersion(), "1.4.0");
    EXPECT_TRUE(QFileInfo::exists(archivePath()));
    application.kill();
    application.waitForFinished();
}

// From the check to the relaunch: the service downloads and verifies the archive, writes the
// script, starts it detached and quits; the script waits for the "application" (a child
// process standing in for this one) to end, swaps the tree and relaunches the new program.
TEST_F(UpdateInstallerTest, ServiceInstallsAVerifiedDownloadAfterTheApplicationQuits)
{
    test::UpdateTestServer server;
    const QString releaseParent = test::makeTemporaryFolder(QStringLiteral("release"));
    test::makeTree(releaseParent + QStringLiteral("/Tanvo"), newRelease());
    const QByteArray archive = test::makeArchive(releaseParent, {QStringLiteral("Tanvo")});
    // The fields are positional: version, build, archive address, notes, minimum system, checksum.
    // The checksum is taken over the very bytes handed to setArchive(), since the download is
    // verified against it.
    server.setManifest(UpdateManifest{QStringLiteral("1.5.0"), 150, server.archiveAddress(), QStringLiteral("Notes"),
                                      QStringLiteral("12"), test::sha256Hex(archive)}
                           .encode());
    server.setArchive(archive);

    QProcess application;
    application.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(application.waitForStarted());

    // Declared before the service, which works with a pointer to it, so it is destroyed after the
    // service.
    UserDefaults settings(m_root + QStringLiteral("/defaults.sqlite"));
    settings.setValue(QString::fromLatin1(UpdateService::manifestAddressKey), server.manifestAddress());
    UpdateService::Configuration configuration;
    configuration.settings = &settings;
    configuration.downloadFolder = m_downloads;
    configuration.currentVersion = QStringLiteral("1.4.0");
    configuration.currentBuild = QStringLiteral("140");
    configuration.systemVersion = QStringLiteral("12");
    configuration.applicationPath = m_application;
    configuration.executablePath = QStringLiteral("bin/tanvo");
    // The script is to wait for this child; with the test's own id it would wait for a process
    // that has to stay alive to check the result.
    configuration.processId = application.processId();
    configuration.allowInsecureLoopbackForTesting = true;
    UpdateService service(configuration);
    int quits = 0;
    int exits = 0;
    // Plays the part of the application quitting: once the child is killed and collected, the
    // waiting script can go on.
    service.setQuitHandler([&] {
        ++quits;
        application.kill();
        application.waitForFinished();
    });
    // Adds one only for status 0, so an exit with another status leaves the count at 0 and the
    // wait below fails.
    service.setExitHandler([&](int status) { exits += status == 0; });

    QCoro::waitFor(service.fetchManifest());
    // The end of fetchManifest() does not mean that the archive has arrived, so readiness is
    // polled while the event loop runs.
    ASSERT_TRUE(waitUntil([&] { return service.isReadyToInstall(); }, 15'000));
    service.installUpdate();
    service.installUpdate();  // pressed twice: one script, one quit
    EXPECT_FALSE(service.errorMessage());
    const QString script = m_downloads + QStringLiteral("/parlwise_update.sh");
    // Qt keeps four groups of bits: owner 0x7000, current user 0x0700, group 0x0070, others
    // 0x0007. The mask drops the current-user group, and 0x7055 is then 7 for the owner and 5 for
    // the other two.
    EXPECT_EQ(QFileInfo(script).permissions() & 0x7077, 0x7055);  // rwxr-xr-x
    EXPECT_EQ(quits, 0);  // not before 0.3 s
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }, 15'000));
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }, 15'000));
    // Longer than the 0.3 s delay before quitting, so a second quit caused by the second press
    // would have fired by now.
    QTest::qWait(500);
    EXPECT_EQ(quits, 1);

    // The script runs detached, with no QProcess to wait on; its last log line is the sign that it
    // has finished.
    ASSERT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("[tanvo-update] done")); }, 15'000)) << log().toStdString();
    EXPECT_EQ(installedVersion(), "1.5.0");
    EXPECT_FALSE(QFileInfo::exists(archivePath()));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(m_marker); }, 15'000));
    EXPECT_EQ(test::readTreeFile(m_marker), "new\n");
}

TEST_F(UpdateInstallerTest, ServiceRefusesToReplaceASharedFolder)
{
    // The null string at the end stands for an application folder that is not known, which must be
    // refused like the system folders and the home folder.
    for (const QString& folder : {QStringLiteral("/usr"), QStringLiteral("/"), QDir::homePath(), QString()}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_FALSE(UpdateInstaller::isReplaceableApplicationFolder(folder));
    }
    // Unusual characters in the path are no reason to refuse. The next path is accepted although
    // the test does not create it.
    EXPECT_TRUE(UpdateInstaller::isReplaceableApplicationFolder(m_application));
    EXPECT_TRUE(UpdateInstaller::isReplaceableApplicationFolder(QStringLiteral("/opt/Tanvo")));
}

}  // namespace
}  // namespace tanvo
