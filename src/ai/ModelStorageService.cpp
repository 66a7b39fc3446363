/*
 * Finds model folders on disk, keeps them as a list with a total size, and deletes them on demand.
 * A refresh empties the list and walks the base folders in order, turning the path of each model
 * folder into an id, pairing it with a catalogue entry where one fits and dropping ids already
 * listed. Deletion starts from that list, falls back on paths built from the repository name, and
 * scans again after a removal so that list, total and signals follow the disk.
 */
#include "ai/ModelStorageService.h"

#include "ai/ModelCatalogue.h"
#include "ai/ModelStorageLocation.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

namespace tanvo {
namespace {

// One of these names is enough, so a folder holding only config.json already counts as a model.
const char* const markerFiles[] = {"config.json", "tokenizer.json", "tokenizer_config.json",
                                   "model.safetensors", "pytorch_model.bin", "model.bin"};

bool isModelFolder(const QFileInfo& entry)
{
    if (!entry.isDir())
        return false;
    const QDir dir(entry.filePath());
    for (const char* marker : markerFiles) {
        if (dir.exists(QLatin1String(marker)))
            return true;
    }
    return false;
}

QString trimSlashes(QString text)
{
    while (text.startsWith(u'/'))
        text.remove(0, 1);
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// Takes "/private/org/name/" to "org/name": outer slashes go first so the prefix test sees the
// word at the start, then its seven letters are cut, then the slash left in front is trimmed too.
QString normalisedID(const QString& id)
{
    QString result = trimSlashes(id);
    if (result.startsWith(QStringLiteral("private")))
        result = trimSlashes(result.mid(7));
    return result;
}

QString lastComponent(const QString& text)
{
    return text.section(u'/', -1);
}

QString cachesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

}  // namespace

QString formattedFileSize(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = -1;
    // Counts under 1000 have already returned, so this runs at least once and unit is a valid
    // index afterwards; the cap of 3 keeps larger counts in TB. 1,234,567 is divided twice, to
    // 1.234567 with unit 1, and prints as "1.2 MB"; KB alone is rounded to a whole number.
    while (value >= 1000 && unit < 3) {
        value /= 1000;
        ++unit;
    }
    return (unit == 0 ? QString::number(qRound(value)) : QString::number(value, 'f', 1)) + u' ' + QLatin1String(units[unit]);
}

ModelStorageService::ModelStorageService(UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    // This scan emits its signals before a caller can connect, so a new listener has to read the
    // current values itself.
    refreshDownloadedModels();
}

ModelStorageService& ModelStorageService::shared()
{
    // Built on first use, which includes a complete scan, and never deleted, so the reference
    // stays valid until the process ends.
    static ModelStorageService* instance = new ModelStorageService(UserDefaults::standard());
    return *instance;
}

// Order decides which copy of a model is listed, because a later folder whose id is taken gets
// skipped: copies under the models folder win over those in the caches folder.
QStringList ModelStorageService::baseFolders() const
{
    const QString models = ModelStorageLocation::resolvedDirectory(m_defaults);
    const QString caches = cachesFolder();
    return {models + QStringLiteral("/models"), models, models + QStringLiteral("/hub"),
            caches + QStringLiteral("/huggingface/hub"), caches + QStringLiteral("/huggingface/models")};
}

// Works by counting path components: "/m/hub/models--org--name" has three and base "/m/hub" two,
// leaving "models--org--name", which becomes "org/name". The base is not compared with the
// folder's start, so the caller must pass a real parent.
QString ModelStorageService::modelIDForFolder(const QString& folder, const QString& base)
{
    const QStringList folderParts = QDir::cleanPath(folder).split(u'/', Qt::SkipEmptyParts);
    const QStringList baseParts = QDir::cleanPath(base).split(u'/', Qt::SkipEmptyParts);
    QString id;
    if (folderParts.size() > baseParts.size())
        id = folderParts.mid(baseParts.size()).join(u'/');
    else
        id = QString(folder).remove(base + u'/');
    if (id.contains(QStringLiteral("models--"))) {
        id.remove(QStringLiteral("models--"));
        id.replace(QStringLiteral("--"), QStringLiteral("/"));
    }
    return id;
}

// The first fitting entry in catalogue order wins, on the full repository name or on its last part
// alone, so "other/name" matches an entry for "org/name". Null means that no entry fits.
const LMModel* ModelStorageService::matchCatalogueModel(const QString& id)
{
    const QString normalised = normalisedID(id);
    const QString last = lastComponent(normalised);
    for (const LMModel& model : builtInModelCatalogue()) {
        const QString& repository = model.configuration.name;
        const QString repositoryLast = lastComponent(repository);
        if (repository == normalised || (!last.isEmpty() && !repositoryLast.isEmpty() && repositoryLast == last))
            return &model;
    }
    return nullptr;
}

qint64 ModelStorageService::folderSize(const QString& folder)
{
    qint64 total = 0;
    // The filter does not ask for hidden files, so they are not counted. A missing folder yields
    // no entries and a total of zero.
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void ModelStorageService::refreshDownloadedModels()
{
    m_downloadedModels.clear();
    m_totalStorageUsed = 0;
    // The first and third bases lie inside the second, so a folder can be met twice: "models/x" is
    // "x" from the first base and would be listed again as "models/x" from the second.
    QSet<QString> handled;
    for (const QString& base : baseFolders()) {
        Log::writeLine(QStringLiteral("Checking for models in: ") + base);
        if (!QFileInfo::exists(base)) {
            Log::writeLine(QStringLiteral("Directory doesn't exist: ") + base);
            continue;
        }
        const QDir baseDir(base);
        if (!baseDir.isReadable()) {
            Log::writeLine(QStringLiteral("Error reading directory ") + base + QStringLiteral(": Permission denied"));
            continue;
        }
        for (const QFileInfo& entry : baseDir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            // A plain file is neither a model nor an organisation folder: passed over, and the
            // rest of the base folder is still scanned.
            if (!entry.isDir())
                continue;
            QList<QFileInfo> candidates;
            // Looks two levels deep at most: a model directly in the base, or one below an
            // organisation as in org/name.
            if (isModelFolder(entry)) {
                candidates.append(entry);
            } else {
                for (const QFileInfo& inner : QDir(entry.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    if (isModelFolder(inner))
                        candidates.append(inner);
                }
            }
            for (const QFileInfo& candidate : candidates) {
                const QString path = candidate.absoluteFilePath();
                const QString id = modelIDForFolder(path, base);
                if (id.isEmpty() || handled.contains(path))
                    continue;
                handled.insert(path);
                processModelFolder(path, id);
            }
        }
    }
    // Newest first; models with equal times stay in scan order.
    std::stable_sort(m_downloadedModels.begin(), m_downloadedModels.end(),
                     [](const DownloadedModel& a, const DownloadedModel& b) { return a.downloadedAt > b.downloadedAt; });
    emit downloadedModelsChanged();
    emit totalStorageUsedChanged();
    Log::writeLine(QStringLiteral("Total models found: %1, total size: %2")
                       .arg(m_downloadedModels.size()).arg(formattedFileSize(m_totalStorageUsed)));
}

void ModelStorageService::processModelFolder(const QString& folder, const QString& rawID)
{
    const QString id = normalisedID(rawID);
    Log::writeLine(QStringLiteral("Processing model: ") + id + QStringLiteral(" at ") + folder);
    const LMModel* match = matchCatalogueModel(id);
    const QString effectiveID = match ? match->id : id;
    // Compares the id that will be stored, so two folders matching one catalogue entry count as
    // one model and only the first adds to the total.
    for (const DownloadedModel& existing : m_downloadedModels) {
        if (existing.id == effectiveID) {
            Log::writeLine(QStringLiteral("Skipping duplicate model: ") + effectiveID);
            return;
        }
    }
    DownloadedModel model;
    model.id = effectiveID;
    model.name = match ? match->name : id;
    model.path = folder;
    model.size = folderSize(folder);
    // Some file systems record no creation time; such a folder gets the time of the scan, which
    // changes with the next refresh.
    const QDateTime created = QFileInfo(folder).birthTime();
    model.downloadedAt = created.isValid() ? created.toUTC() : Dates::now();
    model.family = match ? match->family : ModelFamily::other;
    model.imageName = match ? match->imageName : std::nullopt;
    m_downloadedModels.append(model);
    m_totalStorageUsed += model.size;
    Log::writeLine(QStringLiteral("Added model: ") + model.name + QStringLiteral(" - ") + formattedFileSize(model.size));
}

bool ModelStorageService::isInsideModelsFolder(const QString& path) const
{
    // Cleaning folds ".." parts before the comparison. The added slash keeps "/data/models-old/x"
    // from passing for a child of "/data/models", and makes the models folder itself count as
    // outside.
    const QString root = QDir::cleanPath(QFileInfo(ModelStorageLocation::resolvedDirectory(m_defaults)).absoluteFilePath());
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return cleaned.startsWith(root + u'/');
}

bool ModelStorageService::deleteModel(const LMModel& model)
{
    // A listed model belongs to the entry when the scan matched it to the entry (its id is the
    // entry's id) or it carries the entry's repository id.
    const QString repository = model.configuration.name;
    for (const DownloadedModel& listed : m_downloadedModels) {
        const bool belongs = listed.id == model.id || listed.id == repository
                             || (!lastComponent(listed.id).isEmpty() && lastComponent(listed.id) == lastComponent(repository));
        if (!belongs)
            continue;
        if (!isInsideModelsFolder(listed.path)) {
            // The shared hub cache belongs to other programs too: read it, never delete from it.
            Log::writeLine(QStringLiteral("Not deleting model outside the models folder: ") + listed.path);
            continue;
        }
        QDir folder(listed.path);
        if (!folder.removeRecursively()) {
            Log::writeLine(QStringLiteral("Error deleting model: could not remove ") + listed.path);
            return false;
        }
        // Replaces the list being looped over, so listed must not be used afterwards and the loop
        // has to end with the return below.
        refreshDownloadedModels();
        // Other layouts of the same model under the models folder go too.
        deleteModelDirectory(model);
        return true;
    }
    Log::writeLine(QStringLiteral("Model not in list, trying direct path deletion for: ") + model.name);
    return deleteModelDirectory(model);
}

int ModelStorageService::deleteAllDownloadedModels(qint64* bytes)
{
    // Picks up folders added since the last refresh. The loop itself must not rescan, as that
    // would change the list under it; sizes come from this scan because a removed folder can no
    // longer be measured.
    refreshDownloadedModels();
    int count = 0;
    qint64 total = 0;
    for (const DownloadedModel& listed : m_downloadedModels) {
        if (!isInsideModelsFolder(listed.path))
            continue;
        if (QDir(listed.path).removeRecursively()) {
            Log::writeLine(QStringLiteral("Deleted model directory at: ") + listed.path);
            ++count;
            total += listed.size;
        } else {
            Log::writeLine(QStringLiteral("Error deleting at ") + listed.path + QStringLiteral(": could not remove every file"));
        }
    }
    refreshDownloadedModels();
    if (bytes)
        *bytes = total;
    return count;
}

bool ModelStorageService::deleteModelDirectory(const LMModel& model)
{
    const QString base = ModelStorageLocation::resolvedDirectory(m_defaults);
    const QString repository = model.configuration.name;
    // For "org/name" these are models/org/name, org/name and hub/models--org--name. Each is tried,
    // and one successful removal is enough for true even if another fails.
    const QStringList candidates{base + QStringLiteral("/models/") + repository, base + u'/' + repository,
                                 base + QStringLiteral("/hub/models--") + QString(repository).replace(u'/', QStringLiteral("--"))};
    bool deleted = false;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        if (QDir(path).removeRecursively()) {
            Log::writeLine(QStringLiteral("Deleted model directory at: ") + path);
            deleted = true;
        } else {
            Log::writeLine(QStringLiteral("Error deleting at ") + path + QStringLiteral(": could not remove every file"));
        }
    }
    if (deleted)
        refreshDownloadedModels();
    else
        Log::writeLine(QStringLiteral("No model directory found for: ") + repository);
    return deleted;
}

}  // namespace tanvo
