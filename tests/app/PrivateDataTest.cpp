// What the application keeps is the user's alone, and a killed run's temporary files do not
// outlive the next start. Runs the real executable in a home prepared as an earlier version,
// killed mid-way, would have left it: files readable by all, a decoded clip in the temporary
// folder.

#include "ApplicationProcess.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tanvo::test;

namespace {

void write(const QString& path, int mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("bytes");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

}  // namespace

TEST(PrivateData, TheStoreSettingsAndFoldersAreTheUsersAloneAndLeftoversGo)
{
    const QProcessEnvironment environment = applicationHome(QStringLiteral("private-data"));
    const QString data = environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Tanvo");
    const QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Tanvo");
    const QString cache = environment.value(QStringLiteral("XDG_CACHE_HOME")) + QStringLiteral("/Tanvo");
    // Left by an earlier version: a voice profile and its folder open to all.
    write(data + QStringLiteral("/voice.bin"), 0644);
    ::chmod(QFile::encodeName(data).constData(), 0755);
    // Left by a killed run: decoded clip audio and an export copy.
    write(cache + QStringLiteral("/tmp/clip-Ab12Cd/clip-audio.m4a"), 0600);
    write(cache + QStringLiteral("/tmp/export-Ef34Gh/meeting.pdf"), 0600);

    ApplicationProcess application(environment);
    ASSERT_TRUE(application.process.waitForStarted(30000));
    ASSERT_TRUE(waitUntil([&] { return application.said("DataController: Configuring"); }, 120000))
        << application.output.toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(data + QStringLiteral("/Mosswick.store")); }, 60000));

    const struct {
        QString path;
        int mode;
    } expected[] = {
        {data, 0700},
        {config, 0700},
        {data + QStringLiteral("/Mosswick.store"), 0600},
        {config + QStringLiteral("/defaults.sqlite"), 0600},
        {data + QStringLiteral("/voice.bin"), 0600},
        {data + QStringLiteral("/Tanvo.lock"), 0600},
    };
    for (const auto& entry : expected) {
        SCOPED_TRACE(entry.path.toStdString());
        EXPECT_EQ(fileMode(entry.path), entry.mode);
    }
    // The write-ahead logs of the store and the settings, while the application runs.
    for (const QString& log : {data + QStringLiteral("/Mosswick.store-wal"), config + QStringLiteral("/defaults.sqlite-wal")}) {
        if (QFileInfo::exists(log))
            EXPECT_EQ(fileMode(log), 0600) << log.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(cache + QStringLiteral("/tmp/clip-Ab12Cd"))) << application.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(cache + QStringLiteral("/tmp/export-Ef34Gh")));
    EXPECT_TRUE(application.said("Removed 2 temporary item(s) left by an earlier run"));
}
