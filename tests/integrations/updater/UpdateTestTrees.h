/*
 * Writes small directory trees to disk, packs chosen entries of them into a gzipped tar, and reads
 * files and digests back for comparison. A list of TreeFile goes through makeTree, which creates
 * the root and passes each entry to writeTreeFile. makeArchive runs the external tar program, so
 * that program has to be on the path of the machine running the tests.
 */
#pragma once

// Application trees and release archives made on the spot for the updater's tests.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace tanvo::test {

struct TreeFile {
    QString path;  // relative to the tree
    QByteArray content;
    bool executable = false;
};

inline void writeTreeFile(const QString& path, const QByteArray& content, bool executable = false)
{
    // QFile::open does not create missing directories, so the parent path has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed assertion returns from this function only; makeTree still goes on to the next file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

inline void makeTree(const QString& root, const QList<TreeFile>& files)
{
    QDir().mkpath(root);
    for (const TreeFile& file : files)
        writeTreeFile(root + u'/' + file.path, file.content, file.executable);
}

inline QByteArray readTreeFile(const QString& path)
{
    QFile file(path);
    // An unreadable or absent file gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A .tar.gz of the entries `names` inside `parent`.
inline QByteArray makeArchive(const QString& parent, const QStringList& names)
{
    QProcess tar;
    tar.setProgram(QStringLiteral("tar"));
    // `-f -` sends the archive to standard output, and `-C` makes the entry names relative to
    // `parent`.
    tar.setArguments(QStringList{QStringLiteral("-czf"), QStringLiteral("-"), QStringLiteral("-C"), parent} + names);
    tar.start();
    tar.waitForFinished(30'000);
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and the
    // output still returned.
    EXPECT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();
    return tar.readAllStandardOutput();
}

inline QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace tanvo::test
