// scripts/update-screenshots over a copy of the repository's layout: the pictures of the last test
// run replace those of screenshots/, the ones no test makes any more go, and a picture the README
// shows that no test makes fails the run.
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Parent folders are made on demand, so a test can name a file in a folder that does not exist
// yet. A file already there is truncated. A failed ASSERT_TRUE leaves only this helper: the
// failure is recorded, but the calling test carries on.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A file that cannot be opened reads as "<missing>", so a comparison tells an absent picture from
// an empty one.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The members are initialised in the order they are declared: root has to stay above build, whose
// path is made from it, and both are ready before the constructor's body copies the script.
struct Repository {
    QString root = tanvo::test::makeTemporaryFolder(QStringLiteral("repository"));
    QString build = root + QStringLiteral("/build");
    Repository()
    {
        const QString script = root + QStringLiteral("/scripts/update-screenshots");
        QDir().mkpath(root + QStringLiteral("/scripts"));
        // The copy is taken from the source tree named by TANVO_SOURCE_DIR; when the variable is
        // unset or wrong, nothing is copied and the failure shows here, before any run.
        EXPECT_TRUE(QFile::copy(qEnvironmentVariable("TANVO_SOURCE_DIR") + QStringLiteral("/scripts/update-screenshots"), script));
        // This call replaces the whole set of permissions. The execute bit is needed because run()
        // starts the file directly, not through a shell.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Runs the script; its exit code, and its output and errors.
    std::pair<int, QString> run() const
    {
        QProcess process;
        process.start(root + QStringLiteral("/scripts/update-screenshots"), {QStringLiteral("build")});
        // An EXPECT is used because ASSERT macros return nothing and cannot stand in a function
        // with a result. The exit code below means something only once the process has ended.
        EXPECT_TRUE(process.waitForFinished(30000));
        // The errors follow the whole standard output, whatever order they were written in, so
        // tests search for single phrases.
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
    }
};

}  // namespace

TEST(UpdateScreenshots, TheFolderBecomesWhatTheTestsMadeAndTheReadmeKeepsItsPictures)
{
    Repository repository;
    write(repository.root + QStringLiteral("/README.md"), "# Tanvo\n\n![Today](screenshots/today.png)\n");
    // Each picture stands for one case: today.png differs from the build's (updated),
    // placeholder-panel.png is only here (removed), notes.png has the same bytes (not counted as a
    // change), and settings-dark.png is only in the build (added). That leaves 3 pictures.
    write(repository.root + QStringLiteral("/screenshots/today.png"), "old today");
    write(repository.root + QStringLiteral("/screenshots/placeholder-panel.png"), "a view that is gone");
    write(repository.root + QStringLiteral("/screenshots/notes.png"), "same");
    write(repository.build + QStringLiteral("/screenshots/today.png"), "new today");
    write(repository.build + QStringLiteral("/screenshots/notes.png"), "same");
    write(repository.build + QStringLiteral("/screenshots/settings-dark.png"), "new view");

    const auto [code, output] = repository.run();
    ASSERT_EQ(code, 0) << output.toStdString();
    const QDir kept(repository.root + QStringLiteral("/screenshots"));
    EXPECT_EQ(kept.entryList(QDir::Files, QDir::Name), (QStringList{"notes.png", "settings-dark.png", "today.png"}));
    EXPECT_EQ(read(kept.filePath(QStringLiteral("today.png"))), "new today");
    EXPECT_EQ(read(kept.filePath(QStringLiteral("settings-dark.png"))), "new view");
    EXPECT_TRUE(output.contains(QStringLiteral("removed  placeholder-panel.png"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("3 pictures (1 added, 1 updated, 1 removed)"))) << output.toStdString();

    // A picture the README shows that no test makes any more: the run says which, and fails.
    QFile::remove(repository.build + QStringLiteral("/screenshots/today.png"));
    // This run starts from the folder the first one left, with today.png still in screenshots/;
    // only the build's copy is gone.
    const auto [failed, message] = repository.run();
    EXPECT_NE(failed, 0);
    EXPECT_TRUE(message.contains(QStringLiteral("README.md shows screenshots/today.png, which no test makes"))) << message.toStdString();
}

TEST(UpdateScreenshots, WithoutATestRunNothingIsTouched)
{
    Repository repository;
    write(repository.root + QStringLiteral("/screenshots/today.png"), "kept");
    // The fixture only names the build folder and never creates it, so the script meets a
    // repository where no test has left pictures.
    const auto [code, output] = repository.run();
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.contains(QStringLiteral("run the tests first"))) << output.toStdString();
    EXPECT_EQ(read(repository.root + QStringLiteral("/screenshots/today.png")), "kept");
}
