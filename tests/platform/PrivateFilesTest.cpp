// The application's files and folders lose group and other access, links are never followed;
// the temporary folder is private and a killed run's leftovers in it are removed.

#include "platform/PrivateFiles.h"
#include "platform/TemporaryFiles.h"
#include "platform/WorkerPool.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Puts a folder or a one-byte file at path with exactly the given mode. The mode is set by chmod
// at the end because what mkpath and open create is cut down by the process's umask. mkpath also
// accepts a folder that is already there, so a row may name a folder an earlier call made on the
// way and only its mode changes. A failed ASSERT here returns from this helper alone, not from the
// test that called it.
void make(const QString& path, int mode, bool folder = false)
{
    if (folder) {
        QDir().mkpath(path);
    } else {
        // The parents of a file are made too, with whatever mode the umask leaves them; a test
        // that cares about a parent's mode gives it a row of its own.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

}  // namespace

TEST(PrivateFiles, AFolderAndEverythingInItBecomeTheOwnersAlone)
{
    const QString root = makeTemporaryFolder(QStringLiteral("private"));
    const QString app = root + QStringLiteral("/Tanvo");
    const QString outside = root + QStringLiteral("/outside.txt");
    make(outside, 0644);
    // Each expected mode is the old one with the group and other bits cleared: 0775 & 0700 is
    // 0700, 0666 & 0700 is 0600. Nothing is added, so a file gains no execute bit.
    const struct {
        const char* path;
        int before;
        int after;
        bool folder;
    } entries[] = {
        {"", 0755, 0700, true},
        {"/Mosswick.store", 0644, 0600, false},
        {"/Reminders", 0775, 0700, true},
        {"/Reminders/list.ics", 0666, 0600, false},
        {"/voice.bin", 0600, 0600, false},
        {"/Reminders/run.sh", 0755, 0700, false},  // the owner's bits stay
    };
    for (const auto& entry : entries)
        make(app + QString::fromLatin1(entry.path), entry.before, entry.folder);
    ASSERT_TRUE(QFile::link(outside, app + QStringLiteral("/link-to-outside")));

    // Six entries but five changes: voice.bin is 0600 already, so it is not counted, and neither
    // is the link. The folder passed in counts as one of the five.
    EXPECT_EQ(PrivateFiles::restrict(app), 5);
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.path);
        EXPECT_EQ(fileMode(app + QString::fromLatin1(entry.path)), entry.after);
    }
    EXPECT_EQ(fileMode(outside), 0644) << "a link is not followed";
    EXPECT_EQ(PrivateFiles::restrict(app), 0) << "nothing left to change";
    EXPECT_EQ(PrivateFiles::restrict(root + QStringLiteral("/missing")), 0);
}

TEST(PrivateFiles, WhatTheProcessMakesAfterwardsIsTheOwnersAlone)
{
    // The umask belongs to the whole process, so the old one is kept and put back. Starting from
    // 022 gives a known state in which a new folder would get 0755; the 0700 below can then come
    // only from restrictNewFiles.
    const mode_t previous = ::umask(022);
    PrivateFiles::restrictNewFiles();
    const QString root = makeTemporaryFolder(QStringLiteral("new-files"));
    QDir().mkpath(root + QStringLiteral("/folder"));
    QFile file(root + QStringLiteral("/folder/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ::umask(previous);
    // The umask acts only when something is created, so reading the modes after it was put back
    // gives the same answer.
    EXPECT_EQ(fileMode(root + QStringLiteral("/folder")), 0700);
    EXPECT_EQ(fileMode(root + QStringLiteral("/folder/file")), 0600);
}

TEST(TemporaryFiles, APrivateFolderWhoseLeftoversGoWithoutFollowingLinks)
{
    const QString folder = TemporaryFiles::folder();
    // Must stop the test: with an empty folder the paths built below would begin at the root of
    // the file system.
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
    EXPECT_EQ(fileMode(folder), 0700);

    // A run in progress makes its folders from the template.
    {
        // QTemporaryDir deletes its folder at the end of this block, so it is not among the
        // leftovers counted further down.
        QTemporaryDir clip(TemporaryFiles::folderTemplate(QStringLiteral("clip")));
        ASSERT_TRUE(clip.isValid());
        EXPECT_EQ(QFileInfo(clip.path()).absolutePath(), folder);
        EXPECT_TRUE(QFileInfo(clip.path()).fileName().startsWith(QStringLiteral("clip-")));
    }

    // What a killed run left: a folder with audio, a loose file, and links to a folder and a
    // file elsewhere, whose targets must survive.
    const QString elsewhere = makeTemporaryFolder(QStringLiteral("elsewhere"));
    make(elsewhere + QStringLiteral("/keep.txt"), 0600);
    make(folder + QStringLiteral("/clip-Ab12Cd/audio.m4a"), 0600);
    make(folder + QStringLiteral("/playback_1"), 0600);
    ASSERT_TRUE(QFile::link(elsewhere, folder + QStringLiteral("/link-to-folder")));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/keep.txt"), folder + QStringLiteral("/link-to-file")));

    // Counts the entries directly in the folder: clip-Ab12Cd, playback_1 and the two links. The
    // audio file goes with its folder and is not counted by itself.
    EXPECT_EQ(TemporaryFiles::removeLeftovers(), 4);
    // Hidden and System make the check see dot files and broken links as well, which a plain
    // listing passes over.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/keep.txt")));
    EXPECT_EQ(TemporaryFiles::removeLeftovers(), 0);
}

TEST(TemporaryFiles, AFileRemovedSoonLosesItsNameAtOnceAndLeavesNothing)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("recordings"));
    const QString elsewhere = makeTemporaryFolder(QStringLiteral("elsewhere"));
    make(folder + QStringLiteral("/mic_1.caf"), 0600);
    make(elsewhere + QStringLiteral("/target.caf"), 0600);
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/target.caf"), folder + QStringLiteral("/link.caf")));

    TemporaryFiles::removeSoon(folder + QStringLiteral("/mic_1.caf"));
    // Checked before the pool is waited for: the name must be gone by the time removeSoon returns.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/mic_1.caf")));
    // A link goes itself; what it points at stays.
    TemporaryFiles::removeSoon(folder + QStringLiteral("/link.caf"));
    // Asks about the link itself. exists() follows a link, so it would also say no if the target
    // had been deleted and the link left behind.
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/link.caf")).isSymLink());
    // No file: nothing to do, and no error.
    TemporaryFiles::removeSoon(folder + QStringLiteral("/never.caf"));

    // Lets the tasks of the pool end first, so that nothing they still have to delete is found in
    // the folder.
    WorkerPool::waitForDone();
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u',').toStdString();
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/target.caf")));
}
