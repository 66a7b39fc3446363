// What a folder the user picked may hold in place of a file, made for real in a temporary folder:
// each row is one such entry and the refusal it must give, at once (a pipe whose open waited for
// a writer would hang the test). Add a row for every new kind of entry that must be left out.
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace tanvo;

namespace {

// The file is closed when the helper returns, so all its bytes are written out before a test opens
// it for reading.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// symlink stores the target as it is given and does not ask whether it exists, which is what lets
// the rows make dangling links and loops. The QString arguments keep calls apart from the link of
// unistd.h, which makes hard links.
void link(const QString& target, const QString& path)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

void fifo(const QString& path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// One row of the table. make gets an empty folder and may put helpers beside "entry", such as the
// pipe a link points at; only "entry" is opened. words is matched with its case, anywhere in the
// description.
struct Case {
    const char* name;
    std::function<void(const QDir&)> make;  // makes "entry" in the folder
    RegularFile::Refusal refusal;
    const char* words;  // part of the description
};

// The first two rows expect the same refusal, and only their words tell a missing entry from a
// link whose target is missing.
const Case cases[] = {
    {"nothing there", [](const QDir&) {}, RegularFile::Refusal::missing, "does not exist"},
    {"a link to nothing", [](const QDir& folder) { link(folder.filePath("gone"), folder.filePath("entry")); },
     RegularFile::Refusal::missing, "link to something that does not exist"},
    {"a link loop",
     [](const QDir& folder) {
         // The first link points at a name that does not exist yet; the second closes the circle,
         // entry to other to entry.
         link(folder.filePath("other"), folder.filePath("entry"));
         link(folder.filePath("entry"), folder.filePath("other"));
     },
     RegularFile::Refusal::linkLoop, "loop"},
    {"a folder", [](const QDir& folder) { folder.mkdir("entry"); }, RegularFile::Refusal::folder, "folder"},
    {"a named pipe", [](const QDir& folder) { fifo(folder.filePath("entry")); }, RegularFile::Refusal::namedPipe, "named pipe"},
    {"a link to a named pipe",
     [](const QDir& folder) {
         fifo(folder.filePath("pipe"));
         link(folder.filePath("pipe"), folder.filePath("entry"));
     },
     RegularFile::Refusal::namedPipe, "named pipe"},
    {"a link to /dev/zero", [](const QDir& folder) { link("/dev/zero", folder.filePath("entry")); }, RegularFile::Refusal::device, "device"},
    {"a link to /dev/urandom", [](const QDir& folder) { link("/dev/urandom", folder.filePath("entry")); },
     RegularFile::Refusal::device, "device"},
    {"a file over the bound", [](const QDir& folder) { writeFile(folder.filePath("entry"), QByteArray(1024 * 1024 + 1, 'x')); },
     RegularFile::Refusal::tooLarge, "more than the 1 MB"},
};

// Tied to the last row of the table, which writes 1024 * 1024 + 1 bytes and expects "1 MB" in the
// description: change them together.
constexpr qint64 bound = 1024 * 1024;

}  // namespace

TEST(RegularFile, WhatIsNoRegularFileIsRefusedAtOnceAndSaysWhy)
{
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, removed at the end of the pass, so every row can use the name
        // "entry".
        QTemporaryDir home;
        const QDir folder(home.path());
        row.make(folder);
        // Starts from a refusal no row expects, so a call that returns nothing but leaves failure
        // untouched is caught. It is set again before readAll for the same reason.
        RegularFile::Failure failure{RegularFile::Refusal::unreadable, {}};
        EXPECT_EQ(RegularFile::open(folder.filePath("entry"), bound, &failure), nullptr);
        EXPECT_EQ(failure.refusal, row.refusal);
        EXPECT_TRUE(failure.description.contains(QString::fromUtf8(row.words))) << failure.description.toStdString();
        failure = {RegularFile::Refusal::unreadable, {}};
        EXPECT_FALSE(RegularFile::readAll(folder.filePath("entry"), bound, &failure));
        EXPECT_EQ(failure.refusal, row.refusal);
    }
}

TEST(RegularFile, AFileAndALinkToOneAreReadWholeUpToTheBound)
{
    QTemporaryDir home;
    const QDir folder(home.path());
    // Exactly as long as the bound, which is still allowed: 1048576 bytes are read, while the
    // table's 1048577 are refused.
    const QByteArray full(bound, 'a');
    writeFile(folder.filePath("full"), full);
    link(folder.filePath("full"), folder.filePath("link"));
    writeFile(folder.filePath("empty"), {});
    EXPECT_EQ(RegularFile::readAll(folder.filePath("full"), bound), full);
    EXPECT_EQ(RegularFile::readAll(folder.filePath("link"), bound), full);
    // An empty file gives an empty array, which is a result and not a refusal.
    EXPECT_EQ(RegularFile::readAll(folder.filePath("empty"), bound), QByteArray());
}

TEST(RegularFile, AFileThatGrowsPastTheBoundWhileReadEndsThere)
{
    QTemporaryDir home;
    const QString path = QDir(home.path()).filePath("growing");
    writeFile(path, "12345");
    // The file has 5 bytes at this point and the limit is 10, so opening succeeds; the limit has
    // to be kept again while reading.
    const std::unique_ptr<RegularFile> file = RegularFile::open(path, 10);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->openedSize(), 5);
    {
        // The block closes the writer, which flushes its 20 bytes, so the file is 25 bytes long
        // before the first read.
        QFile writer(path);
        ASSERT_TRUE(writer.open(QIODevice::Append));
        writer.write(QByteArray(20, 'z'));
    }
    QByteArray read;
    // Pieces of 3 do not divide the limit of 10, so the last piece has to be cut short: after 9
    // bytes only one more may come, then an empty piece ends the loop.
    for (QByteArray chunk = file->read(3); !chunk.isEmpty(); chunk = file->read(3))
        read += chunk;
    EXPECT_EQ(read, QByteArray("12345zzzzz"));
    // Reaching the limit and failing to read are reported separately, since both end in an empty
    // piece.
    EXPECT_TRUE(file->isOverLimit());
    EXPECT_FALSE(file->hasFailed());
}
