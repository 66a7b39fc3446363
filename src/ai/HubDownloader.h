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
//
// What a hub sends is bounded: a listing above `maximumListingBytes` is refused, and so is one
// that asks for more than `maximumSnapshotFiles` files, for more than twice what the catalogue
// expects of the model, or for more than the disk can take while keeping DiskSpace::reserveBytes
// free (each before any file is asked for, with the reason in the error); every file must have a
// listed size and stops with an error as soon as the hub sends more than that, bytes go to disk
// as they arrive and the first failed write ends the download, and a redirect is followed only
// to the hub's own origin (scheme, host and port) or to a host the settings name.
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

    // Hosts besides the hub's own that a redirect may lead to: a text list in this setting (a
    // name also allows its subdomains; "name:port" allows that port instead of the scheme's
    // own), else `defaultRedirectHosts` (where the public hub keeps its files).
    static inline const QString redirectHostsKey = QStringLiteral("modelHubRedirectHosts");
    static QStringList defaultRedirectHosts();
    // A real listing is a few hundred kilobytes even for a model of many shards.
    static constexpr qint64 maximumListingBytes = 16LL * 1024 * 1024;
    // A model of many shards has a few hundred files at the most.
    static constexpr qsizetype maximumSnapshotFiles = 1'000;
    // The most the files of a snapshot may come to when the catalogue expects `expectedBytes`:
    // twice that (the catalogue's sizes are rounded estimates).
    static qint64 largestSnapshotBytes(qint64 expectedBytes);

    // The codes of the errors besides HTTP statuses: 1 invalid repository, 2 network failure,
    // 3 invalid listing (also one without a file's size, larger than the maximum, or asking for
    // too many files or bytes), 4 no file matches, 5 a file cannot be written (the system's
    // reason, such as a full disk, in the text; also too little free space for the files), 6 a
    // file ended shorter than listed, 7 cancelled, 8 a file larger than listed, 9 a redirect
    // refused.
    static constexpr int cancelledCode = 7;
    static constexpr int largerThanListedCode = 8;
    static constexpr int redirectRefusedCode = 9;
    static inline const QString cancelledText = QStringLiteral("Download cancelled");

    // The snapshot's folder, or DomainError ("HubDownloader") naming what failed. Setting
    // `cancel` aborts the transfer within a tenth of a second and fails with code 7 "Download
    // cancelled"; the part already received stays, so the next attempt resumes it (as it does
    // after a failed write; a file that came larger than listed is dropped). `expectedBytes`: what
    // the catalogue gives as the model's size (0: it gives none, and only the file count and the
    // free space bound the listing).
    QCoro::Task<QString> download(QString repository, std::optional<QString> revision, QStringList patterns,
                                  ProgressHandler progress, CancellationToken cancel = {}, qint64 expectedBytes = 0);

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
