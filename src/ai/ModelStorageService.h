#pragma once

#include "ai/LMModel.h"

#include <QList>
#include <QObject>
#include <QSet>

namespace tanvo {

class UserDefaults;

// The models present on disk: scans the models folder in the layouts hub clients write (and the
// hub cache in the caches folder, which it only reads), matches each model folder to the
// catalogue, and deletes a catalogue model's folders on request. Lives on the main thread.
class ModelStorageService : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 totalStorageUsed READ totalStorageUsed NOTIFY totalStorageUsedChanged)

public:
    explicit ModelStorageService(UserDefaults& defaults, QObject* parent = nullptr);
    static ModelStorageService& shared();

    const QList<DownloadedModel>& downloadedModels() const { return m_downloadedModels; }
    qint64 totalStorageUsed() const { return m_totalStorageUsed; }

    void refreshDownloadedModels();
    // Deletes the folders of a catalogue model under the models folder. True when something was
    // deleted; false (with the reason logged) when nothing was found or removal failed. A copy in
    // the shared hub cache of other programs is never deleted.
    bool deleteModel(const LMModel& model);
    // Deletes every downloaded model folder under the models folder (never one in the shared hub
    // cache) and rescans. Returns how many were deleted; `bytes` receives their size.
    int deleteAllDownloadedModels(qint64* bytes = nullptr);

    // The base folders scanned, in order.
    QStringList baseFolders() const;
    static QString modelIDForFolder(const QString& folder, const QString& base);
    static const LMModel* matchCatalogueModel(const QString& id);
    static qint64 folderSize(const QString& folder);

signals:
    void downloadedModelsChanged();
    void totalStorageUsedChanged();

private:
    void processModelFolder(const QString& folder, const QString& id);
    bool deleteModelDirectory(const LMModel& model);
    bool isInsideModelsFolder(const QString& path) const;

    UserDefaults& m_defaults;
    QList<DownloadedModel> m_downloadedModels;
    qint64 m_totalStorageUsed = 0;
};

// A byte count as file sizes are written: "512 bytes", "1.2 MB" (decimal units).
QString formattedFileSize(qint64 bytes);

}  // namespace tanvo
