/*
 * Keeps the choice of models folder and moves model folders when that choice changes. The choice
 * lives both in the user defaults and in m_customDirectory, and setCustomDirectory writes the two
 * together. A change runs in three steps: beginSwitch checks and stores the new folder,
 * moveModelFolders does the disk work, and finishSwitch either keeps the setting or puts the old
 * one back, then announces the new layout. The blocking and the coroutine variants share the first
 * and last steps and differ only in where the middle one runs. The one-time legacy migration calls
 * moveModelFolders directly.
 */
#include "ai/ModelStorageLocation.h"

#include "ai/ModelStorageService.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <sys/stat.h>

namespace tanvo {

ModelStorageLocation::ModelStorageLocation(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    // Read once; from here on the object answers from m_customDirectory and does not see a value
    // that other code writes to the defaults. An empty string counts as no choice.
    const auto stored = m_defaults.optionalString(customPathKey);
    if (stored && !stored->isEmpty())
        m_customDirectory = *stored;
}

ModelStorageLocation& ModelStorageLocation::shared()
{
    // Never deleted, so no destructor runs at exit and code that runs late can still use the
    // object.
    static ModelStorageLocation* instance = new ModelStorageLocation(UserDefaults::standard());
    return *instance;
}

QString ModelStorageLocation::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Tanvo/Models");
}

QString ModelStorageLocation::resolvedDirectory(const UserDefaults& defaults)
{
    // The same rule as in the constructor, unset or empty meaning the default folder; the two must
    // stay in step, or static callers and the shared object would name different folders.
    const auto stored = defaults.optionalString(customPathKey);
    return stored && !stored->isEmpty() ? *stored : defaultDirectory();
}

QString ModelStorageLocation::resolvedDirectory()
{
    return resolvedDirectory(UserDefaults::standard());
}

QString ModelStorageLocation::currentDirectory() const
{
    return m_customDirectory.value_or(defaultDirectory());
}

void ModelStorageLocation::setCustomDirectory(const std::optional<QString>& folder)
{
    // Compared before the member is overwritten. The signal goes out last, so a listener finds the
    // new folder in both the member and the defaults.
    const bool changed = folder != m_customDirectory;
    m_customDirectory = folder;
    if (folder)
        m_defaults.setValue(customPathKey, *folder);
    else
        m_defaults.remove(customPathKey);
    if (changed)
        emit customDirectoryChanged();
}

void ModelStorageLocation::setLastMigrationSummary(const QString& summary)
{
    if (m_lastMigrationSummary == summary)
        return;
    m_lastMigrationSummary = summary;
    emit lastMigrationSummaryChanged();
}

}  // namespace tanvo

// --- moving models ---------------------------------------------------------------------------

namespace tanvo {
namespace {

// One of these is enough, which is looser than ModelFolders::isCompleteModelDirectory: a folder
// with just a tokenizer still counts, so an incomplete model moves along with the rest.
const char* const modelMarkers[] = {"config.json", "tokenizer.json", "tokenizer_config.json",
                                    "model.safetensors", "pytorch_model.bin", "model.bin"};

// A folder that is, or holds within a few levels (the hub's layouts), a model folder.
bool holdsModels(const QString& path, int depth = 0)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return false;
    const QDir dir(path);
    for (const char* marker : modelMarkers) {
        if (dir.exists(QLatin1String(marker)))
            return true;
    }
    // Tested after the markers, so folders four levels down are still examined, but not those
    // below them. A hub folder such as "models--org--name/snapshots/<revision>/config.json" is
    // recognised at depth 2.
    if (depth >= 4)
        return false;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (holdsModels(entry.filePath(), depth + 1))
            return true;
    }
    return false;
}

// Stops at the first failure and leaves what it has copied so far; the caller clears that away.
// Links are followed, so a link to a file arrives as a full copy of that file. An existing target
// file makes the copy fail, since QFile::copy does not overwrite.
bool copyRecursively(const QString& source, const QString& target)
{
    const QFileInfo info(source);
    if (info.isDir()) {
        if (!QDir().mkpath(target))
            return false;
        // Hidden entries are included because the caller deletes the source after a successful
        // copy, so a dot file left out here would be lost.
        for (const QFileInfo& entry : QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (!copyRecursively(entry.filePath(), target + u'/' + entry.fileName()))
                return false;
        }
        return true;
    }
    return QFile::copy(source, target);
}

QString cleanAbsolute(const QString& path)
{
    // Works on the text of the path alone: "/a/b/../c/" becomes "/a/c". Links are not resolved,
    // and the folder need not exist yet.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isInside(const QString& inner, const QString& outer)
{
    // Both paths must come from cleanAbsolute. The added slash keeps "/data/models2" from counting
    // as inside "/data/models"; equal paths do not count either, so callers compare for equality
    // separately.
    return inner.startsWith(outer + u'/');
}

QString folderWord(int count)
{
    return count == 1 ? QStringLiteral("model folder") : QStringLiteral("model folders");
}

}  // namespace

bool ModelStorageLocation::ensureDirectoryExists(QString* error) const
{
    const QString folder = currentDirectory();
    // mkpath also succeeds when the folder is already there. `error` is written only on failure.
    if (QDir().mkpath(folder))
        return true;
    if (error)
        *error = QStringLiteral("The folder “%1” couldn’t be created.").arg(folder);
    return false;
}

qint64 ModelStorageLocation::directorySize(const QString& folder)
{
    if (!QFileInfo::exists(folder))
        return 0;
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // lstat measures a link itself, not its target, so a hub cache whose snapshots link to
        // shared blobs is not counted twice. Blocks are units of 512 bytes: 8 blocks add 4096. A
        // file reporting no blocks adds its logical size, and one that cannot be examined adds
        // nothing.
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
            total += status.st_blocks > 0 ? qint64(status.st_blocks) * 512 : qint64(status.st_size);
    }
    return total;
}

QStringList ModelStorageLocation::legacyModelDirectories() const
{
    // This entry must stay first: migrateLegacyModelsIfNeeded takes the first folder to be the
    // shared cache and leaves it alone.
    QStringList folders{QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/huggingface")};
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        folders.append(QString::fromLocal8Bit(home)
                       + QStringLiteral("/Library/Containers/com.zq.dremo.parlwise/Data/Library/Caches/huggingface"));
    return folders;
}

ModelStorageLocation::MigrationOutcome ModelStorageLocation::migrateLegacyModelsIfNeeded()
{
    if (m_defaults.boolValue(migrationCompletedKey))
        return {};
    QString error;
    // Returns before the completed flag is set, so the next call tries again.
    if (!ensureDirectoryExists(&error)) {
        Log::writeLine(QStringLiteral("ModelStorageLocation: cannot create destination — ") + error);
        return MigrationOutcome::failure(error);
    }
    const QString destination = currentDirectory();
    const QString sharedHubCache = cleanAbsolute(legacyModelDirectories().first());
    int count = 0;
    qint64 bytes = 0;
    std::optional<QString> firstFailure;
    for (const QString& legacy : legacyModelDirectories()) {
        if (cleanAbsolute(legacy) == cleanAbsolute(destination))
            continue;
        if (cleanAbsolute(legacy) == sharedHubCache) {
            // Other programs keep their models there too; the inventory reads it in place.
            if (QFileInfo::exists(legacy))
                Log::writeLine(QStringLiteral("ModelStorageLocation: leaving the shared model-hub cache in place: ") + legacy);
            continue;
        }
        const MigrationOutcome outcome = moveModelFolders(legacy, destination);
        if (outcome.kind == MigrationOutcome::Kind::migrated) {
            count += outcome.itemCount;
            bytes += outcome.bytes;
        } else if (outcome.kind == MigrationOutcome::Kind::failed && !firstFailure) {
            firstFailure = outcome.error;
        }
    }
    // Set whatever the moves returned; from now on the method returns at its first check.
    m_defaults.setValue(migrationCompletedKey, true);
    if (count > 0) {
        setLastMigrationSummary(QStringLiteral("Moved %1 %2 (%3) into %4.").arg(count).arg(folderWord(count),
                                                                                    formattedFileSize(bytes), destination));
        layoutChanged();
        return {MigrationOutcome::Kind::migrated, count, bytes, {}};
    }
    if (firstFailure) {
        setLastMigrationSummary(QStringLiteral("Initial migration failed: ") + *firstFailure);
        return MigrationOutcome::failure(*firstFailure);
    }
    return {};
}

// The state of one change, handed from step to step; in the coroutine it lives across the wait.
// The caller fills the first three fields, beginSwitch the rest.
struct ModelStorageLocation::Switch {
    std::optional<QString> folder;
    bool moveExisting = false;
    QString summaryEnding;
    // The setting to restore on failure. Empty means the default folder was in use, whereas `old`
    // is always an actual path.
    std::optional<QString> previous;
    QString old;
    // True only when a move was asked for and the two folders differ.
    bool moves = false;
};

std::optional<ModelStorageLocation::MigrationOutcome> ModelStorageLocation::beginSwitch(Switch& change)
{
    // Both must be taken before setCustomDirectory below, after which currentDirectory() names the
    // new folder.
    change.previous = m_customDirectory;
    change.old = currentDirectory();
    const QString target = change.folder.value_or(defaultDirectory());
    const QString oldClean = cleanAbsolute(change.old);
    const QString targetClean = cleanAbsolute(target);
    // Moving a folder into itself (or its parent into it) would move models into their own
    // subfolder or sweep unrelated files along.
    if (change.moveExisting && oldClean != targetClean && (isInside(targetClean, oldClean) || isInside(oldClean, targetClean)))
        return MigrationOutcome::failure(QStringLiteral("The new models folder can’t be inside the current one, or contain it."));
    // Has to come before ensureDirectoryExists, which creates whatever folder is current.
    setCustomDirectory(change.folder);
    QString error;
    if (!ensureDirectoryExists(&error)) {
        // The models stay where they are, so the setting goes back to where they are.
        setCustomDirectory(change.previous);
        return MigrationOutcome::failure(error);
    }
    change.moves = change.moveExisting && oldClean != targetClean;
    return std::nullopt;
}

ModelStorageLocation::MigrationOutcome ModelStorageLocation::finishSwitch(const Switch& change, const MigrationOutcome& moved)
{
    // A move reports failure only when it moved nothing, so the models are still in the old folder
    // and the setting can go back. If two of three folders moved, the outcome is `migrated`, the
    // new folder stays in force and the third model remains in the old one.
    if (moved.kind == MigrationOutcome::Kind::failed) {
        setCustomDirectory(change.previous);
        layoutChanged();
        return moved;
    }
    if (moved.kind == MigrationOutcome::Kind::migrated)
        setLastMigrationSummary(QStringLiteral("%1 %2 %3 (%4) %5").arg(change.folder ? QStringLiteral("Moved") : QStringLiteral("Restored"))
                                    .arg(moved.itemCount).arg(folderWord(moved.itemCount),
                                                              formattedFileSize(moved.bytes), change.summaryEnding));
    // Runs even when nothing was moved, because the folder in use may now be a different one.
    layoutChanged();
    return change.moves ? moved : MigrationOutcome{};
}

ModelStorageLocation::MigrationOutcome ModelStorageLocation::switchTo(const std::optional<QString>& folder,
                                                                      bool moveExisting, const QString& summaryEnding)
{
    Switch change{folder, moveExisting, summaryEnding, {}, {}, false};
    if (const auto ended = beginSwitch(change))
        return *ended;
    const MigrationOutcome moved = change.moves ? moveModelFolders(change.old, currentDirectory()) : MigrationOutcome{};
    return finishSwitch(change, moved);
}

QCoro::Task<ModelStorageLocation::MigrationOutcome> ModelStorageLocation::switchToInBackground(
    std::optional<QString> folder, bool moveExisting, QString summaryEnding)
{
    // The setting changes, and customDirectoryChanged may be emitted, before the move starts.
    // Until the task ends, currentDirectory() can therefore name a folder the models are still
    // arriving in; the handler run by finishSwitch comes after the move.
    Switch change{folder, moveExisting, summaryEnding, {}, {}, false};
    if (const auto ended = beginSwitch(change))
        co_return *ended;
    MigrationOutcome moved;
    if (change.moves) {
        // Both paths are copied for the worker, so it reads no member while this object stays in
        // use on its own thread. The object itself must outlive the task, since finishSwitch uses
        // it after the wait.
        const QString source = change.old;
        const QString destination = currentDirectory();
        QFuture<MigrationOutcome> moving = QtConcurrent::run(WorkerPool::shared(), [source, destination] { return moveModelFolders(source, destination); });
        moved = co_await moving;
    }
    co_return finishSwitch(change, moved);
}

ModelStorageLocation::MigrationOutcome ModelStorageLocation::changeLocation(const QString& folder, bool moveExisting)
{
    return switchTo(folder, moveExisting, QStringLiteral("to the new location."));
}

ModelStorageLocation::MigrationOutcome ModelStorageLocation::resetToDefault(bool moveExisting)
{
    return switchTo(std::nullopt, moveExisting, QStringLiteral("to the default location."));
}

QCoro::Task<ModelStorageLocation::MigrationOutcome> ModelStorageLocation::changeDirectory(QString folder, bool migrate)
{
    return switchToInBackground(folder, migrate, QStringLiteral("to the new location."));
}

QCoro::Task<ModelStorageLocation::MigrationOutcome> ModelStorageLocation::resetToDefaultDirectory(bool migrate)
{
    return switchToInBackground(std::nullopt, migrate, QStringLiteral("to the default location."));
}

ModelStorageLocation::MigrationOutcome ModelStorageLocation::moveModelFolders(const QString& source, const QString& destination)
{
    // A missing source means there is nothing to move and is not a failure.
    if (!QFileInfo::exists(source))
        return {};
    const QString sourceClean = cleanAbsolute(source);
    const QString destinationClean = cleanAbsolute(destination);
    if (sourceClean == destinationClean)
        return {};
    // Repeats the test in beginSwitch because the legacy migration gets here without passing
    // through it.
    if (isInside(destinationClean, sourceClean) || isInside(sourceClean, destinationClean))
        return MigrationOutcome::failure(QStringLiteral("The new models folder can’t be inside the current one, or contain it."));
    if (!QDir().mkpath(destination))
        return MigrationOutcome::failure(QStringLiteral("The folder “%1” couldn’t be created.").arg(destination));
    const QDir sourceDir(source);
    if (!sourceDir.isReadable())
        return MigrationOutcome::failure(QStringLiteral("The folder “%1” couldn’t be opened.").arg(source));
    int count = 0;
    qint64 bytes = 0;
    QStringList failed;
    for (const QFileInfo& entry : sourceDir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        if (!holdsModels(entry.filePath())) {
            Log::writeLine(QStringLiteral("ModelStorageLocation: ") + name + QStringLiteral(" is not a model folder, leaving it."));
            continue;
        }
        const QString target = destination + u'/' + name;
        // exists() follows links and reports a dangling one as absent, hence the second test. A
        // skipped folder does not count as failed: if every model folder is skipped, the outcome
        // is nothingToMigrate.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            Log::writeLine(QStringLiteral("ModelStorageLocation: destination already has ") + name + QStringLiteral(", skipping."));
            continue;
        }
        // Measured first, because the entry is gone from the source after the move.
        const qint64 size = directorySize(entry.filePath());
        // Renaming is enough within one file system; across drives it fails, and the copy below
        // takes over.
        if (QDir().rename(entry.filePath(), target)) {
            ++count;
            bytes += size;
            continue;
        }
        if (copyRecursively(entry.filePath(), target)) {
            // Reached only once the whole tree has been copied, so an interrupted copy never costs
            // the source.
            QDir(entry.filePath()).removeRecursively();
            ++count;
            bytes += size;
            continue;
        }
        // The target did not exist before this pass, so only what the failed copy made is removed.
        QDir(target).removeRecursively();  // no half copy stays behind
        Log::writeLine(QStringLiteral("ModelStorageLocation: failed to move ") + name + QStringLiteral(" — copy failed"));
        failed.append(name);
    }
    // The listing above left hidden entries out; here they count, so a single dot file keeps the
    // source folder in place.
    if (sourceDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        QDir().rmdir(source);
    if (count > 0)
        return {MigrationOutcome::Kind::migrated, count, bytes, {}};
    if (!failed.isEmpty())
        return MigrationOutcome::failure(QStringLiteral("The model folder “%1” couldn’t be moved to “%2”.").arg(failed.first(), destination));
    return {};
}

void ModelStorageLocation::layoutChanged()
{
    // A handler replaces the shared rescan instead of adding to it, so one that still needs the
    // inventory updated must do that itself.
    if (m_layoutChanged)
        m_layoutChanged();
    else
        ModelStorageService::shared().refreshDownloadedModels();
}

}  // namespace tanvo
