#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

TEST(InstallDesktopEntry, WritesTheEntryAndClipTypeUnderTheUsersDataFolderOnly)
{
    const QString home = tanvo::test::makeTemporaryFolder(QStringLiteral("desktop home"));
    const QString binFolder = tanvo::test::makeTemporaryFolder(QStringLiteral("my \"apps\" $dir"));
    const QString app = binFolder + QStringLiteral("/tanvo");
    QFile(app).open(QIODevice::WriteOnly);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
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
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\\\"")).replace(QLatin1Char('$'), QStringLiteral("\\\\$"));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + escaped + QStringLiteral("\" %F"))) << text.toStdString();
    QFile mime(home + QStringLiteral("/.local/share/mime/packages/tanvo-meetingclip.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mime.readAll().contains("*.meetingclip"));
}
