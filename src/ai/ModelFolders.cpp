/*
 * Finds a model's folder on disk by probing file names, without opening the files themselves.
 * locateModel tries three places in turn and accepts a folder only after isCompleteModelDirectory
 * has passed it. findModelDirectory, the recursive search between the two direct probes, applies a
 * weaker test (one of three files is enough), so its result needs that second check. No state is
 * kept, so each call looks at the disk again.
 */
#include "ai/ModelFolders.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>

namespace tanvo::ModelFolders {
namespace {

bool exists(const QString& folder, const char* name)
{
    return QFileInfo::exists(folder + u'/' + QLatin1String(name));
}

}  // namespace

bool isCompleteModelDirectory(const QString& folder)
{
    // Not logged, because locateModel also probes paths where no folder need exist.
    if (!QFileInfo::exists(folder))
        return false;
    if (!exists(folder, "config.json")) {
        Log::writeLine(QStringLiteral("Model directory exists but missing config.json: ") + folder);
        return false;
    }
    // An index file alone counts as weights; the shards it names are not checked.
    for (const char* name : {"model.safetensors", "weights.npz", "model.safetensors.index.json"}) {
        if (exists(folder, name))
            return true;
    }
    const QDir dir(folder);
    if (!dir.isReadable())
        return false;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name.contains(QStringLiteral("model-")) && name.endsWith(QStringLiteral(".safetensors")))
            return true;
    }
    Log::writeLine(QStringLiteral("Model directory missing weight files: ") + folder);
    return false;
}

std::optional<QString> findModelDirectory(const QString& folder, const QString& repository)
{
    // The last path component holds no slash, so "org/name" can match only through the rewrite:
    // "org--name" passes, while "models--org--name" becomes "models/org/name" and does not.
    const QString name = QFileInfo(folder).fileName();
    if ((name == repository || QString(name).replace(QStringLiteral("--"), QStringLiteral("/")) == repository)
        && (exists(folder, "config.json") || exists(folder, "tokenizer.json") || exists(folder, "model.safetensors")))
        return folder;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Links are not followed, so a loop of links cannot trap the search.
        if (entry.isSymLink())
            continue;
        if (auto found = findModelDirectory(entry.filePath(), repository))
            return found;
    }
    return std::nullopt;
}

std::optional<QString> locateModel(const QString& modelsFolder, const QString& repository)
{
    const QString newPath = modelsFolder + QStringLiteral("/models/") + repository;
    if (isCompleteModelDirectory(newPath)) {
        Log::writeLine(QStringLiteral("Found complete model at new path: ") + newPath);
        return newPath;
    }
    const QDir models(modelsFolder + QStringLiteral("/models"));
    if (models.exists()) {
        for (const QFileInfo& entry : models.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            // A plain file among the entries yields nothing. Each entry offers only its first
            // match: if that one is incomplete, the search goes on to the next entry, not deeper
            // into this one.
            const auto found = findModelDirectory(entry.filePath(), repository);
            if (found && isCompleteModelDirectory(*found)) {
                Log::writeLine(QStringLiteral("Found complete model in directory: ") + *found);
                return found;
            }
        }
    }
    const QString oldPath = modelsFolder + QStringLiteral("/models--") + QString(repository).replace(u'/', QStringLiteral("--"));
    if (isCompleteModelDirectory(oldPath)) {
        Log::writeLine(QStringLiteral("Found complete model at old path: ") + oldPath);
        return oldPath;
    }
    return std::nullopt;
}

}  // namespace tanvo::ModelFolders
