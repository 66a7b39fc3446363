#pragma once

#include "integrations/UpdateManifest.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include <QNetworkReply>

class QNetworkAccessManager;

class QThreadPool;
class QTimer;

namespace tanvo {

class UserDefaults;

// The self-updater. It fetches the update manifest, decides whether the release is newer than
// the running build and runs on this system, downloads the release archive (a .tar.gz of the
// installed application tree) into a private per-user folder, accepts it only when its SHA-256
// matches the manifest's, and installs it with a script that outlives the application.
//
// Lives on the main thread; every member is read and changed there, and every property
// notifies only when its value changes. Nothing of the state is persisted.
class UpdateService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY latestVersionChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY releaseNotesChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY isDownloadingChanged)
    Q_PROPERTY(bool isReadyToInstall READ isReadyToInstall NOTIFY isReadyToInstallChanged)
    // Empty when there is no message.
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // Why the last check failed ("Update check failed: " and the reason); empty while a check
    // runs and after one that got an answer (also one with no newer release).
    Q_PROPERTY(QString checkErrorMessage READ checkErrorMessage NOTIFY checkErrorMessageChanged)
    // True from the start of a manifest check until it has finished (whatever its outcome).
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)

public:
    // The settings key of the manifest address; absent or empty means the build's default.
    static constexpr auto manifestAddressKey = "updateManifestURL";
    // A check within this many seconds of a successful one is skipped by
    // checkForUpdatesIfNeeded() while its manifest is held.
    static constexpr qint64 checkIntervalSeconds = 14'400;
    // File names inside the download folder.
    static constexpr auto archiveFileName = "Tanvo-Update.tar.gz";
    static constexpr auto scriptFileName = "parlwise_update.sh";
    static constexpr auto logFileName = "tanvo_update.log";
    // A manifest is a few hundred bytes: a longer one (announced or sent) is not read.
    static constexpr qint64 maximumManifestBytes = 1024 * 1024;
    // At most this much of the archive waits in memory: the network is read no faster than the
    // writer thread puts the pieces on disk.
    static constexpr qint64 archiveReadBufferBytes = 1024 * 1024;

    struct Configuration {
        // The settings store holding "updateManifestURL"; nullptr: UserDefaults::standard().
        UserDefaults* settings = nullptr;
        // Private per-user folder (mode 0700) for the archive, the script and its log.
        QString downloadFolder;
        // The running build: version text ("0.0" when empty) and build number text.
        QString currentVersion;
        QString currentBuild;
        // The running system's version ("12", "12.4.1"), compared with "minOSVersion".
        QString systemVersion;
        // The installed application tree, the program in it that is relaunched (relative to
        // the tree) and the process that must end before the tree is replaced.
        QString applicationPath;
        QString executablePath;
        qint64 processId = 0;
        // Tests only: also accept http addresses on 127.0.0.1. Otherwise only https is used.
        bool allowInsecureLoopbackForTesting = false;
        // Idle time-out of the manifest request and of the download, in milliseconds.
        int manifestTimeoutMs = 60'000;
        int downloadTimeoutMs = 30'000;
        // The largest archive accepted, in bytes: a longer announced length is refused before
        // anything is written, and a transfer without a length stops once it passes it.
        qint64 largestArchiveBytes = 1'000'000'000;

        // The running application's values: the application's version, the build's number,
        // the distribution's version, the tree above the executable's "bin" folder, the cache
        // folder's "Updates".
        static Configuration forRunningApplication();
    };

    explicit UpdateService(Configuration configuration, QObject* parent = nullptr);
    ~UpdateService() override;

    // The application's instance, made on first use with forRunningApplication(), or the one
    // installed in its place (owned by the caller; nullptr restores the application's).
    static UpdateService& shared();
    static void installShared(UpdateService* service);

    bool updateAvailable() const { return m_updateAvailable; }
    QString latestVersion() const { return m_latestVersion; }
    QString releaseNotes() const { return m_releaseNotes; }
    double downloadProgress() const { return m_downloadProgress; }
    bool isDownloading() const { return m_isDownloading; }
    bool isReadyToInstall() const { return m_isReadyToInstall; }
    bool isChecking() const { return m_runningChecks > 0; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    QString checkErrorMessage() const { return m_checkErrorMessage; }
    const std::optional<UpdateManifest>& manifest() const { return m_manifest; }
    std::optional<QString> downloadedDMGPath() const { return m_downloadedDMGPath; }
    std::optional<QDateTime> lastCheckDate() const { return m_lastCheckDate; }
    // The running download's transfer, or nullptr.
    QNetworkReply* downloadTask() const { return m_downloadTask; }

    // Once per launch: starts a check unless one succeeded less than 14,400 s ago and its
    // manifest is held (a clock set back counts as less). Returns at once.
    Q_INVOKABLE void checkForUpdatesIfNeeded();
    // Forgets the last result (check time, manifest, availability, a ready archive) and starts
    // a check at once. A running download goes on.
    Q_INVOKABLE void checkForUpdates();
    // Hands a verified archive to the install script and quits the application 0.3 s later;
    // sets errorMessage and keeps running when there is nothing to install or the script
    // cannot be started.
    Q_INVOKABLE void installUpdate();

    // The names the shell's views use for the last two.
    Q_INVOKABLE void forceCheckForUpdates() { checkForUpdates(); }
    Q_INVOKABLE void installAndRelaunch() { installUpdate(); }

    // checkForUpdatesIfNeeded() now and then every 14,400 s, for an application that stays
    // running (in the tray) for days.
    void startAutomaticChecks();

    // The check itself; resumes on the main thread. checkForUpdatesIfNeeded() runs it without
    // waiting; tests await it.
    QCoro::Task<> fetchManifest();
    // Starts downloading the manifest's archive unless a download runs or an archive is ready.
    // The archive goes to its file piece by piece on a writer thread; a length the server
    // announces that is larger than largestArchiveBytes, or that would leave less than
    // DiskSpace::reserveBytes free, is refused with a message saying so, as is a transfer
    // without a length once it passes either bound.
    void startDownload(const UpdateManifest& manifest);

    QString currentVersion() const;
    qint64 currentBuild() const;
    bool isNewerVersion(const UpdateManifest& manifest) const;
    bool meetsMinimumOS(const UpdateManifest& manifest) const;
    // The manifest address from the settings, else the build's default.
    QString manifestAddress() const;

    // How installUpdate() ends the application once the script runs. The quit handler runs
    // 0.3 s after the script started; the shell sets one that marks the quit as user-initiated
    // (so that keep-running-in-background does not keep the process) and asks the application
    // to terminate. Default: QCoreApplication::quit(). The exit handler runs 1 s after that,
    // should the process still be running; default: an immediate exit with that status.
    void setQuitHandler(std::function<void()> handler);
    void setExitHandler(std::function<void(int status)> handler);

    // True when a SHA-256 digest, written as 64 lowercase hexadecimal characters, equals
    // `expected` in lower case. Exact otherwise: white space or a prefix around the digest fail,
    // and an empty `expected` never matches.
    static bool verifySHA256(const QByteArray& digest, const QString& expected);

signals:
    void updateAvailableChanged();
    void latestVersionChanged();
    void releaseNotesChanged();
    void downloadProgressChanged();
    void isDownloadingChanged();
    void isReadyToInstallChanged();
    void errorMessageChanged();
    void manifestChanged();
    void isCheckingChanged();
    void checkErrorMessageChanged();
    // A check started by checkForUpdatesIfNeeded() or checkForUpdates() has ended; its outcome
    // is in the properties (a download it started may still run).
    void checkFinished();

private:
    struct Download;

    QCoro::Task<> runCheck();

    bool isAcceptedAddress(const QUrl& url) const;
    // Hands the next piece of the archive to the writer thread, or ends a finished download
    // once every piece is on disk.
    void pumpDownload();
    // Why an archive of `bytes` (nothing: of unknown length, `more` bytes on top of what has
    // been written) is not taken; nothing when it may come.
    std::optional<QString> archiveRefusal(std::optional<qint64> bytes, qint64 more) const;
    QString noRoomText(std::optional<qint64> bytes) const;
    void handleDownloadFinished();
    void handleDownloadedFile();
    void endDownload();
    QString downloadFolder() const;
    bool ensureDownloadFolder(QString* error) const;

    void setUpdateAvailable(bool value);
    void setLatestVersion(const QString& value);
    void setReleaseNotes(const QString& value);
    void setDownloadProgress(double value);
    void setIsDownloading(bool value);
    void setIsReadyToInstall(bool value);
    void setErrorMessage(const std::optional<QString>& value);
    // Logs the failure in its own words and keeps the reason for the user.
    void failCheck(const QString& logLine, const QString& reason);
    void setCheckErrorMessage(const QString& value);
    void setManifest(const std::optional<UpdateManifest>& value);

    Configuration m_configuration;

    bool m_updateAvailable = false;
    QString m_latestVersion;
    QString m_releaseNotes;
    double m_downloadProgress = 0;
    bool m_isDownloading = false;
    bool m_isReadyToInstall = false;
    int m_runningChecks = 0;
    std::optional<QString> m_errorMessage;
    QString m_checkErrorMessage;
    std::optional<UpdateManifest> m_manifest;
    std::optional<QString> m_downloadedDMGPath;
    QPointer<QNetworkReply> m_downloadTask;
    std::optional<QDateTime> m_lastCheckDate;
    QNetworkAccessManager* m_urlSession = nullptr;

    // Shared with the writer thread while it writes a piece.
    std::shared_ptr<Download> m_download;
    // One thread: the pieces of the archive are written in order.
    std::unique_ptr<QThreadPool> m_writer;
    QTimer* m_automaticCheckTimer = nullptr;
    // Set once the install script runs; the application is about to quit.
    bool m_installLaunched = false;
    std::function<void()> m_quitHandler;
    std::function<void(int)> m_exitHandler;
};

}  // namespace tanvo
