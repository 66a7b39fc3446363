/*
 * Runs the install-desktop-entry script as a separate process with a temporary folder as its home,
 * then reads back what it wrote there. The desktop entry and the MIME package are checked first,
 * then the caches built from them. TANVO_SOURCE_DIR must be set, since the script's path starts
 * from it.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

TEST(InstallDesktopEntry, WritesTheEntryAndClipTypeUnderTheUsersDataFolderOnly)
{
    const QString home = tanvo::test::makeTemporaryFolder(QStringLiteral("desktop home"));
    // The space, quotes and dollar sign make the application's path one that the Exec line has to
    // quote and escape.
    const QString binFolder = tanvo::test::makeTemporaryFolder(QStringLiteral("my \"apps\" $dir"));
    const QString app = binFolder + QStringLiteral("/tanvo");
    QFile(app).open(QIODevice::WriteOnly);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // A value inherited here would take precedence over HOME/.local/share and send the output
    // outside the temporary home.
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("TANVO_SOURCE_DIR") + QStringLiteral("/scripts/install-desktop-entry"), {app});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    QFile entry(home + QStringLiteral("/.local/share/applications/tanvo.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("MimeType=application/x-meetingclip;")));
    QString escaped = app;
    // Each special character gets two backslashes in the file, one for the entry's string escaping
    // and one for Exec quoting: $dir becomes \\$dir.
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\\\"")).replace(QLatin1Char('$'), QStringLiteral("\\\\$"));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + escaped + QStringLiteral("\" %F"))) << text.toStdString();
    QFile mime(home + QStringLiteral("/.local/share/mime/packages/tanvo-meetingclip.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mime.readAll().contains("*.meetingclip"));

    // The type is registered, not only described: the desktop's caches name the application
    // for clip files (update-desktop-database) and the glob for the type (update-mime-database),
    // so double-clicking a clip opens Tanvo.
    QFile handlers(home + QStringLiteral("/.local/share/applications/mimeinfo.cache"));
    ASSERT_TRUE(handlers.open(QIODevice::ReadOnly)) << "update-desktop-database did not run";
    EXPECT_TRUE(handlers.readAll().contains("application/x-meetingclip=tanvo.desktop;"));
    QFile globs(home + QStringLiteral("/.local/share/mime/globs2"));
    // Lines in globs2 begin with a weight, so the check matches only the type and pattern after
    // it.
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly)) << "update-mime-database did not run";
    EXPECT_TRUE(globs.readAll().contains("application/x-meetingclip:*.meetingclip"));
}
