#pragma once

#include "ai/MLXService.h"
#include "platform/CancellationToken.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tanvo {

class UserDefaults;

// Brings a snapshot of a model repository from the model hub (or a compatible mirror) into the
// models folder over HTTP: the repository's file listing, then each file matching the patterns,
// resumed where an earlier attempt stopped and checked against the listed size. Downloaded files
// are data only; nothing of them is ever run. A complete snapshot in the caches folder is used
// as it is when allowed.
class HubDownloader {
public:
    static inline const QString baseAddressKey = QStringLiteral("modelHubBaseURL");
    static inline const QString defaultBaseAddress = QStringLiteral("https://huggingface.co");
    // What the engine needs of a model repository.
    static QStringList modelFilePatterns();

    struct Progress {
        double fractionCompleted = 0;
        qint64 completedUnits = 0;
        qint64 totalUnits = 0;
    };
    using ProgressHandler = std::function<void(const Progress&)>;

    // `downloadBase`: the models folder; snapshots land in <downloadBase>/models/<org>/<name>.
    HubDownloader(UserDefaults& defaults, QString downloadBase, bool useLocalIfPresent);
    ~HubDownloader();

    static constexpr int cancelledCode = 7;
    static inline const QString cancelledText = QStringLiteral("Download cancelled");

    // The snapshot's folder, or DomainError ("HubDownloader") naming what failed. Setting
    // `cancel` aborts the transfer within a tenth of a second and fails with code 7 "Download
    // cancelled"; the part already received stays, so the next attempt resumes it.
    QCoro::Task<QString> download(QString repository, std::optional<QString> revision, QStringList patterns,
                                  ProgressHandler progress, CancellationToken cancel = {});

    // <caches>/huggingface/models/<org>/<name>, where other hub clients keep snapshots.
    static QString localSnapshotFolder(const QString& repository);
    static bool isCompleteSnapshot(const QString& folder);
    // Removes weight shards the index no longer names, and download bookkeeping of files that
    // are not in the snapshot.
    static void pruneOrphanShards(const QString& folder, const QString& repository);
    static void pruneStaleDownloadArtifacts(const QString& folder, const QString& repository);

    // The model service's downloader over this client, into the current models folder.
    static MLXService::ModelDownloader modelDownloader(UserDefaults& defaults);

private:
    UserDefaults& m_defaults;
    QString m_downloadBase;
    bool m_useLocalIfPresent;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

}  // namespace tanvo
