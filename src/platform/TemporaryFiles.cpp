#include "platform/TemporaryFiles.h"

#include "platform/Log.h"
#include "platform/WorkerPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace tanvo::TemporaryFiles {

namespace {

QString path()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/tmp");
}

}  // namespace

QString folder()
{
    const QString folder = path();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

QString folderTemplate(const QString& prefix)
{
    return filePath(prefix + QStringLiteral("-XXXXXX"));
}

QString filePath(const QString& name)
{
    // Without a cache folder, the system's temporary folder still keeps the file out of the
    // working directory.
    const QString root = folder();
    return (root.isEmpty() ? QDir::tempPath() : root) + u'/' + name;
}

int removeLeftovers()
{
    const QString root = path();
    if (root.isEmpty() || !QFileInfo(root).isDir() || QFileInfo(root).isSymLink())
        return 0;
    int removed = 0;
    QDir dir(root);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link goes itself; removeRecursively does not follow links inside a folder either.
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                              : dir.remove(entry.fileName());
        if (gone)
            ++removed;
    }
    if (removed > 0)
        Log::write(u"🧹", u"TemporaryFiles",
                   QStringLiteral("Removed %1 temporary item(s) left by an earlier run").arg(removed));
    return removed;
}

void removeSoon(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink())
        return;
    const QString hidden = file.absoluteDir().filePath(QStringLiteral(".removing-") + QUuid::createUuid().toString(QUuid::Id128)
                                                       + u'-' + file.fileName());
    // QDir's rename never falls back to copying; where the rename cannot be made, the file is
    // removed here as it was before.
    if (!QDir().rename(path, hidden)) {
        QFile::remove(path);
        return;
    }
    (void)QtConcurrent::run(WorkerPool::shared(), [hidden] { QFile::remove(hidden); });
}

}  // namespace tanvo::TemporaryFiles
