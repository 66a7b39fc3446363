#include "integrations/UpdateService.h"

#include "ai/ModelStorageService.h"
#include "integrations/UpdateInstaller.h"
#include "platform/Dates.h"
#include "platform/DiskSpace.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QSysInfo>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcoronetworkreply.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

#ifndef TANVO_UPDATE_MANIFEST_URL
#define TANVO_UPDATE_MANIFEST_URL "https://updates.tanvo.app/update.json"
#endif
#ifndef TANVO_BUILD_NUMBER
#define TANVO_BUILD_NUMBER "0"
#endif

namespace tanvo {
namespace {

constexpr auto timedOutProperty = "tanvoUpdateTimedOut";

void log(const QString& message)
{
    Log::write(u"", u"UpdateService", message);
}

// Every check and download reaches the server: no cache is read or written on our side, and
// caches on the way are asked to revalidate.
QNetworkRequest uncachedRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    return request;
}

// Aborts the transfer when no data has moved for `milliseconds`, marking the reply so that its
// failure reads as a time-out rather than as a cancellation.
void abortWhenIdle(QNetworkReply* reply, int milliseconds)
{
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(milliseconds);
    const auto restart = [timer] { timer->start(); };
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, restart);
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, restart);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, restart);
    QObject::connect(reply, &QNetworkReply::readyRead, timer, restart);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(timedOutProperty, true);
        reply->abort();
    });
    timer->start();
}

QString transferErrorText(const QNetworkReply* reply)
{
    if (reply->property(timedOutProperty).toBool())
        return QStringLiteral("The request timed out.");
    return reply->errorString();
}

// The first 300 bytes as UTF-8, or "<binary>" when they are not valid UTF-8 (also when the cut
// falls inside a character).
QString bodyPreview(const QByteArray& body)
{
    const QByteArray head = body.left(300);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(head);
    if (decoder.hasError() || text.contains(QChar::ReplacementCharacter))
        return QStringLiteral("<binary>");
    return text;
}

// Qt reports HTTP error statuses as reply errors although the whole answer arrived; those are
// answers, not failed transfers.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
           || (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure)
           || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

bool isUsableAddress(const QUrl& url)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty();
}

}  // namespace

// One download of the archive. The main thread hands one piece at a time to the writer thread;
// while a piece is there (`writing`), the writer alone touches `file`, `digest`, `writeError`
// and `noRoom`, and the main thread reads them again once the piece is back.
struct UpdateService::Download {
    // The archive while it arrives ("….part"), renamed to the archive's own name once complete.
    QString partPath;
    QFile file;
    QCryptographicHash digest{QCryptographicHash::Sha256};
    // The digest of the manifest this download was started for. A check made while the
    // download runs replaces the service's manifest, but not what this file must match.
    QString expectedSHA256;
    std::optional<QString> writeError;
    // The writer found too little free space for the piece it was given.
    bool noRoom = false;
    // Why this client stopped the transfer itself (the whole message after "Download failed: ").
    std::optional<QString> refusal;
    // Bytes taken from the transfer (main thread), and of those written to the file (writer).
    qint64 taken = 0;
    qint64 received = 0;
    bool writing = false;
    bool replyFinished = false;
    // Ended while a piece was on the writer thread: the file is closed when the piece is back.
    bool abandoned = false;
};

UpdateService::Configuration UpdateService::Configuration::forRunningApplication()
{
    Configuration configuration;
    configuration.downloadFolder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Updates");
    configuration.currentVersion = QCoreApplication::applicationVersion();
    configuration.currentBuild = QStringLiteral(TANVO_BUILD_NUMBER);
    configuration.systemVersion = QSysInfo::productVersion();
    // A release archive holds the application tree with the program in its "bin" folder.
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    QDir tree = executable.absoluteDir();
    QString relative = executable.fileName();
    if (tree.dirName() == u"bin") {
        relative = QStringLiteral("bin/") + relative;
        tree.cdUp();
    }
    configuration.applicationPath = tree.absolutePath();
    configuration.executablePath = relative;
    configuration.processId = QCoreApplication::applicationPid();
    return configuration;
}

UpdateService::UpdateService(Configuration configuration, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
    m_urlSession = new QNetworkAccessManager(this);
    m_urlSession->setCache(nullptr);
    m_writer = std::make_unique<QThreadPool>();
    m_writer->setMaxThreadCount(1);
    m_quitHandler = [] { QCoreApplication::quit(); };
    m_exitHandler = [](int status) {
        std::fflush(stdout);
        ::_exit(status);
    };
}

UpdateService::~UpdateService() = default;

namespace {
std::atomic<UpdateService*> installedInstance{nullptr};
}

UpdateService& UpdateService::shared()
{
    if (UpdateService* installed = installedInstance.load())
        return *installed;
    static UpdateService* instance = new UpdateService(Configuration::forRunningApplication());
    return *instance;
}

void UpdateService::installShared(UpdateService* service)
{
    installedInstance.store(service);
}

void UpdateService::setQuitHandler(std::function<void()> handler)
{
    m_quitHandler = std::move(handler);
}

void UpdateService::setExitHandler(std::function<void(int)> handler)
{
    m_exitHandler = std::move(handler);
}

QString UpdateService::manifestAddress() const
{
    UserDefaults& settings = m_configuration.settings ? *m_configuration.settings : UserDefaults::standard();
    const auto stored = settings.optionalString(QString::fromLatin1(manifestAddressKey));
    if (stored && !stored->trimmed().isEmpty())
        return stored->trimmed();
    return QStringLiteral(TANVO_UPDATE_MANIFEST_URL);
}

bool UpdateService::isAcceptedAddress(const QUrl& url) const
{
    if (url.scheme() == u"https")
        return true;
    return m_configuration.allowInsecureLoopbackForTesting && url.scheme() == u"http"
           && url.host() == u"127.0.0.1";
}

// MARK: - Check

void UpdateService::checkForUpdatesIfNeeded()
{
    if (m_lastCheckDate && m_manifest) {
        const qint64 elapsedMs = m_lastCheckDate->msecsTo(Dates::now());
        if (elapsedMs < checkIntervalSeconds * 1000)
            return;
    }
    // Runs until its first suspension here, then on the main thread's event loop.
    runCheck();
}

QCoro::Task<> UpdateService::runCheck()
{
    QPointer<UpdateService> self(this);
    if (m_runningChecks++ == 0)
        emit isCheckingChanged();
    co_await fetchManifest();
    if (!self)
        co_return;
    if (--m_runningChecks == 0)
        emit isCheckingChanged();
    emit checkFinished();
}

void UpdateService::checkForUpdates()
{
    m_lastCheckDate.reset();
    setManifest(std::nullopt);
    setUpdateAvailable(false);
    setIsReadyToInstall(false);
    m_downloadedDMGPath.reset();
    checkForUpdatesIfNeeded();
}

void UpdateService::startAutomaticChecks()
{
    if (!m_automaticCheckTimer) {
        m_automaticCheckTimer = new QTimer(this);
        m_automaticCheckTimer->setInterval(std::chrono::seconds(checkIntervalSeconds));
        connect(m_automaticCheckTimer, &QTimer::timeout, this, &UpdateService::checkForUpdatesIfNeeded);
    }
    m_automaticCheckTimer->start();
    checkForUpdatesIfNeeded();
}

QCoro::Task<> UpdateService::fetchManifest()
{
    setErrorMessage(std::nullopt);
    setCheckErrorMessage({});
    const QString address = manifestAddress();
    log(QStringLiteral("Fetching manifest from ") + address);

    QUrl url(address, QUrl::StrictMode);
    if (!isUsableAddress(url)) {
        failCheck(QStringLiteral("Manifest URL is malformed: ") + address, QStringLiteral("the update address is not valid."));
        co_return;
    }
    if (!isAcceptedAddress(url)) {
        failCheck(QStringLiteral("Manifest URL is not an HTTPS address: ") + address,
                  QStringLiteral("the update address is not an HTTPS address."));
        co_return;
    }
    // A query item with the current time keeps any cache on the way from answering.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("_"), QString::number(QDateTime::currentSecsSinceEpoch()));
    QUrl busted = url;
    busted.setQuery(query);
    if (busted.isValid())
        url = busted;

    QPointer<UpdateService> self(this);
    QNetworkReply* reply = m_urlSession->get(uncachedRequest(url));
    reply->setReadBufferSize(maximumManifestBytes);
    abortWhenIdle(reply, m_configuration.manifestTimeoutMs);
    // The body is taken as it comes and only up to its bound: a server that never ends its
    // answer, or announces a huge one, is cut off instead of filling memory.
    QByteArray body;
    bool tooLong = false;
    const auto take = [reply, &body, &tooLong] {
        if (tooLong || !reply->isOpen())
            return;
        body.append(reply->read(maximumManifestBytes - body.size() + 1));
        if (body.size() > maximumManifestBytes) {
            tooLong = true;
            body.truncate(maximumManifestBytes);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, reply, take);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, &tooLong] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLong && length.isValid() && length.toLongLong() > maximumManifestBytes) {
            tooLong = true;
            reply->abort();
        }
    });
    auto awaitableReply = qCoro(reply);
    co_await awaitableReply.waitForFinished();
    if (!self)
        co_return;
    reply->deleteLater();
    take();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (tooLong) {
        failCheck(QStringLiteral("Manifest is larger than %1 MB; it was not read.").arg(maximumManifestBytes >> 20),
                  QStringLiteral("the update information is larger than %1 MB.").arg(maximumManifestBytes >> 20));
        co_return;
    }
    if (error != QNetworkReply::NoError && !(status.isValid() && isHttpStatusError(error))) {
        const QString why = transferErrorText(reply);
        failCheck(QStringLiteral("Network error: ") + why, why);
        co_return;
    }
    if (!status.isValid()) {
        failCheck(QStringLiteral("Non-HTTP response. Aborting."), QStringLiteral("the server's answer was not HTTP."));
        co_return;
    }
    if (status.toInt() != 200) {
        failCheck(QStringLiteral("Manifest fetch returned HTTP %1. Body preview: %2").arg(status.toInt()).arg(bodyPreview(body)),
                  QStringLiteral("the server answered HTTP %1.").arg(status.toInt()));
        co_return;
    }
    QString decodeError;
    const auto decoded = UpdateManifest::decode(body, &decodeError);
    if (!decoded) {
        failCheck(QStringLiteral("Failed to decode manifest: %1. Response: %2").arg(decodeError, bodyPreview(body)),
                  QStringLiteral("the update information could not be read."));
        co_return;
    }

    m_lastCheckDate = Dates::now();
    setManifest(decoded);
    const bool newer = isNewerVersion(*decoded);
    const bool meetsOS = meetsMinimumOS(*decoded);
    log(QStringLiteral("local=%1 (build %2), remote=%3 (build %4), newer=%5, meetsOS=%6")
            .arg(currentVersion())
            .arg(currentBuild())
            .arg(decoded->version)
            .arg(decoded->build)
            .arg(newer ? u"true" : u"false")
            .arg(meetsOS ? u"true" : u"false"));
    if (newer && meetsOS) {
        setLatestVersion(decoded->version);
        setReleaseNotes(decoded->releaseNotes);
        setUpdateAvailable(true);
        startDownload(*decoded);
        co_return;
    }
    setUpdateAvailable(false);
    if (newer && !meetsOS)
        log(QStringLiteral("Skipping update — minOSVersion %1 not met by current OS.").arg(decoded->minOSVersion));
}

QString UpdateService::currentVersion() const
{
    return m_configuration.currentVersion.isEmpty() ? QStringLiteral("0.0") : m_configuration.currentVersion;
}

qint64 UpdateService::currentBuild() const
{
    const QString text = m_configuration.currentBuild.isEmpty() ? QStringLiteral("0") : m_configuration.currentBuild;
    return UpdateVersion::parseInteger(text).value_or(0);
}

bool UpdateService::isNewerVersion(const UpdateManifest& manifest) const
{
    const int order = UpdateVersion::compare(UpdateVersion::components(manifest.version),
                                             UpdateVersion::components(currentVersion()));
    if (order != 0)
        return order > 0;
    return currentBuild() < manifest.build;
}

bool UpdateService::meetsMinimumOS(const UpdateManifest& manifest) const
{
    // The system's major, minor and patch version, a missing one counting as 0.
    QList<qint64> system = UpdateVersion::components(m_configuration.systemVersion);
    system.resize(3);
    return UpdateVersion::compare(system, UpdateVersion::components(manifest.minOSVersion)) >= 0;
}

// MARK: - Download

QString UpdateService::downloadFolder() const
{
    return m_configuration.downloadFolder;
}

bool UpdateService::ensureDownloadFolder(QString* error) const
{
    const QString folder = downloadFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        *error = QStringLiteral("The folder \"%1\" could not be created.").arg(folder);
        return false;
    }
    // Private to the user: the archive, the script that runs it and its log.
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *error = QStringLiteral("The folder \"%1\" could not be made private.").arg(folder);
        return false;
    }
    return true;
}

void UpdateService::startDownload(const UpdateManifest& manifest)
{
    if (m_isDownloading || m_isReadyToInstall)
        return;
    const QUrl url(manifest.dmgURL, QUrl::StrictMode);
    if (!isUsableAddress(url))
        return;
    if (!isAcceptedAddress(url)) {
        log(QStringLiteral("Update URL is not an HTTPS address: ") + manifest.dmgURL);
        return;
    }

    setIsDownloading(true);
    setDownloadProgress(0);
    setErrorMessage(std::nullopt);

    auto download = std::make_shared<Download>();
    download->expectedSHA256 = manifest.sha256;
    QString folderError;
    if (!ensureDownloadFolder(&folderError)) {
        setIsDownloading(false);
        setErrorMessage(QStringLiteral("Failed to save update: ") + folderError);
        return;
    }
    download->partPath = downloadFolder() + u'/' + QString::fromLatin1(archiveFileName) + QStringLiteral(".part");
    download->file.setFileName(download->partPath);
    // Unbuffered: a write that fails (a full disk) fails with its piece, not at the end.
    if (!download->file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        setIsDownloading(false);
        setErrorMessage(QStringLiteral("Failed to save update: ") + download->file.errorString());
        return;
    }
    m_download = std::move(download);

    QNetworkRequest request = uncachedRequest(url);
    // The archive's bytes exactly as served: the digest is over them, not over a decoding.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = m_urlSession->get(request);
    reply->setReadBufferSize(archiveReadBufferBytes);
    m_downloadTask = reply;
    abortWhenIdle(reply, m_configuration.downloadTimeoutMs);
    // A length that cannot be taken is refused before any of the body is read.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply != m_downloadTask || !m_download || m_download->refusal)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return;
        if (std::optional<QString> refusal = archiveRefusal(length.toLongLong(), 0)) {
            m_download->refusal = std::move(refusal);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == m_downloadTask)
            pumpDownload();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // The reply of the running download holds what is still to be written: it goes with
        // the download (endDownload).
        if (reply != m_downloadTask || !m_download) {
            reply->deleteLater();
            return;
        }
        m_download->replyFinished = true;
        // A transfer that failed or was stopped ends at once (a piece still being written is
        // dropped); a complete one once its last piece is on disk. (A failed write ends the
        // transfer from the piece's return, where the writer's findings may be read.)
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        const bool failed = reply->error() != QNetworkReply::NoError && !(answered && isHttpStatusError(reply->error()));
        if (failed || m_download->refusal)
            handleDownloadFinished();
        else
            pumpDownload();
    });
}

std::optional<QString> UpdateService::archiveRefusal(std::optional<qint64> bytes, qint64 more) const
{
    const qint64 largest = m_configuration.largestArchiveBytes;
    if (bytes && *bytes > largest)
        return QStringLiteral("The update is %1, larger than the %2 an update may be.")
            .arg(formattedFileSize(*bytes), formattedFileSize(largest));
    if (!bytes && more > largest)
        return QStringLiteral("The update is larger than the %1 an update may be.").arg(formattedFileSize(largest));
    if (DiskSpace::hasRoomFor(downloadFolder(), bytes.value_or(more)))
        return std::nullopt;
    return noRoomText(bytes);
}

QString UpdateService::noRoomText(std::optional<qint64> bytes) const
{
    const QString folder = downloadFolder();
    const QString size = bytes ? QStringLiteral(" (%1)").arg(formattedFileSize(*bytes)) : QString();
    return QStringLiteral("There is not enough free space for the update%1 on the disk that holds \u201C%2\u201D: %3 "
                          "is free, and %4 must stay free.")
        .arg(size, folder, formattedFileSize(DiskSpace::availableBytes(folder).value_or(0)),
             formattedFileSize(DiskSpace::reserveBytes));
}

void UpdateService::pumpDownload()
{
    const std::shared_ptr<Download> download = m_download;
    QNetworkReply* reply = m_downloadTask;
    if (!download || !reply || download->writing)
        return;
    const QByteArray piece = reply->read(archiveReadBufferBytes);
    if (piece.isEmpty()) {
        if (download->replyFinished)
            handleDownloadFinished();
        return;
    }
    // A transfer without a length is held to the same bounds as it goes.
    download->taken += piece.size();
    if (download->taken > m_configuration.largestArchiveBytes) {
        download->refusal = archiveRefusal(std::nullopt, download->taken);
        reply->abort();
        return;
    }
    // The fraction follows every piece that arrives (Qt's own progress signal is throttled and
    // stays silent while a transfer stalls); without a Content-Length there is none.
    const qint64 expected = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (expected >= 1)
        setDownloadProgress(double(download->taken) / double(expected));
    download->writing = true;
    const QString folder = downloadFolder();
    const auto write = [download, piece, folder] {
        if (!DiskSpace::hasRoomFor(folder, piece.size())) {
            download->noRoom = true;
            return;
        }
        if (download->file.write(piece) != piece.size()) {
            download->writeError = download->file.errorString();
            return;
        }
        download->digest.addData(piece);
        download->received += piece.size();
    };
    QtConcurrent::run(m_writer.get(), write).then(this, [this, download] {
        download->writing = false;
        if (download->abandoned) {
            download->file.close();
            return;
        }
        if (download != m_download || !m_downloadTask)
            return;
        QNetworkReply* reply = m_downloadTask;
        if (download->noRoom && !download->refusal)
            download->refusal = noRoomText(std::nullopt);
        if (download->refusal || download->writeError) {
            if (download->replyFinished)
                handleDownloadFinished();
            else
                reply->abort();
            return;
        }
        pumpDownload();
    });
}

void UpdateService::endDownload()
{
    if (m_download) {
        // At once, also while a piece is being written: it then goes to a file no longer named,
        // and a new download starts on a file of its own. (Once renamed, there is none.)
        QFile::remove(m_download->partPath);
        if (m_download->writing)
            m_download->abandoned = true;
        else if (m_download->file.isOpen())
            m_download->file.close();
    }
    m_download.reset();
    if (m_downloadTask)
        m_downloadTask->deleteLater();
    m_downloadTask = nullptr;
}

void UpdateService::handleDownloadFinished()
{
    QNetworkReply* reply = m_downloadTask;
    // While a piece is on the writer thread, only a stopped or failed transfer ends here, and
    // what the writer sets is not read.
    const bool writerIdle = !m_download->writing;
    if (m_download->refusal) {
        const QString reason = *m_download->refusal;
        endDownload();
        setIsDownloading(false);
        setErrorMessage(QStringLiteral("Download failed: ") + reason);
        return;
    }
    if (writerIdle && m_download->writeError) {
        const QString reason = *m_download->writeError;
        endDownload();
        setIsDownloading(false);
        setErrorMessage(QStringLiteral("Failed to save update: ") + reason);
        return;
    }
    // Whatever body the server answered with (an error page too) counts as the download and
    // is left to the digest to refuse; only a transfer that did not complete is a failure.
    const QNetworkReply::NetworkError error = reply->error();
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (error != QNetworkReply::NoError && !(answered && isHttpStatusError(error))) {
        const bool cancelled = error == QNetworkReply::OperationCanceledError
                               && !reply->property(timedOutProperty).toBool();
        const QString reason = transferErrorText(reply);
        endDownload();
        setIsDownloading(false);
        if (!cancelled)
            setErrorMessage(QStringLiteral("Download failed: ") + reason);
        return;
    }
    // A connection that closes early can end without an error; the announced length tells.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != m_download->received) {
        endDownload();
        setIsDownloading(false);
        setErrorMessage(QStringLiteral("Download failed: The connection closed before the whole update arrived."));
        return;
    }
    handleDownloadedFile();
}

void UpdateService::handleDownloadedFile()
{
    Download& download = *m_download;
    download.file.close();

    // There is only ever one archive: a new download replaces the one before.
    const QString destination = downloadFolder() + u'/' + QString::fromLatin1(archiveFileName);
    QFile::remove(destination);
    if (!download.file.rename(destination)) {
        const QString reason = download.file.errorString();
        endDownload();
        setIsDownloading(false);
        setErrorMessage(QStringLiteral("Failed to save update: ") + reason);
        return;
    }

    // The digest was computed over the bytes as they were written, so the main thread never
    // reads the whole archive back.
    const bool verified = verifySHA256(download.digest.result(), download.expectedSHA256);
    endDownload();
    if (verified) {
        m_downloadedDMGPath = destination;
        setIsDownloading(false);
        setIsReadyToInstall(true);
        return;
    }
    QFile::remove(destination);
    setIsDownloading(false);
    setErrorMessage(QStringLiteral("Update verification failed. The download may be corrupted."));
}

bool UpdateService::verifySHA256(const QByteArray& digest, const QString& expected)
{
    if (expected.isEmpty())
        return false;
    return QString::fromLatin1(digest.toHex()) == expected.toLower();
}

// MARK: - Install

void UpdateService::installUpdate()
{
    if (!m_downloadedDMGPath || !QFileInfo(*m_downloadedDMGPath).isFile()) {
        setErrorMessage(QStringLiteral("Downloaded update file not found."));
        return;
    }
    const QString failurePrefix = QStringLiteral("Failed to launch updater: ");
    if (!UpdateInstaller::isReplaceableApplicationFolder(m_configuration.applicationPath)) {
        setErrorMessage(failurePrefix
                        + QStringLiteral("Tanvo is not installed in a folder of its own (%1).")
                              .arg(m_configuration.applicationPath));
        return;
    }
    UpdateInstallPlan plan;
    plan.logPath = downloadFolder() + u'/' + QString::fromLatin1(logFileName);
    plan.archivePath = *m_downloadedDMGPath;
    plan.unpackFolder = downloadFolder();
    plan.applicationPath = QDir::cleanPath(QDir(m_configuration.applicationPath).absolutePath());
    plan.executablePath = m_configuration.executablePath;
    plan.processId = m_configuration.processId;

    QString folderError;
    if (!ensureDownloadFolder(&folderError)) {
        setErrorMessage(failurePrefix + folderError);
        return;
    }
    const QString scriptPath = downloadFolder() + u'/' + QString::fromLatin1(scriptFileName);
    if (const auto error = UpdateInstaller::writeScript(scriptPath, UpdateInstaller::scriptText(plan))) {
        setErrorMessage(failurePrefix + *error);
        return;
    }
    if (m_installLaunched)
        return;  // a second press while the first install is under way
    if (const auto error = UpdateInstaller::launch(scriptPath)) {
        setErrorMessage(failurePrefix + *error);
        return;
    }
    m_installLaunched = true;
    QTimer::singleShot(300, this, [this] {
        const auto exitHandler = m_exitHandler;
        if (m_quitHandler)
            m_quitHandler();
        // Ends the process should the quit be delayed or refused.
        QTimer::singleShot(1000, QCoreApplication::instance(), [exitHandler] {
            if (exitHandler)
                exitHandler(0);
        });
    });
}

// MARK: - Property setters

void UpdateService::setUpdateAvailable(bool value)
{
    if (m_updateAvailable == value)
        return;
    m_updateAvailable = value;
    emit updateAvailableChanged();
}

void UpdateService::setLatestVersion(const QString& value)
{
    if (m_latestVersion == value)
        return;
    m_latestVersion = value;
    emit latestVersionChanged();
}

void UpdateService::setReleaseNotes(const QString& value)
{
    if (m_releaseNotes == value)
        return;
    m_releaseNotes = value;
    emit releaseNotesChanged();
}

void UpdateService::setDownloadProgress(double value)
{
    if (m_downloadProgress == value)
        return;
    m_downloadProgress = value;
    emit downloadProgressChanged();
}

void UpdateService::setIsDownloading(bool value)
{
    if (m_isDownloading == value)
        return;
    m_isDownloading = value;
    emit isDownloadingChanged();
}

void UpdateService::setIsReadyToInstall(bool value)
{
    if (m_isReadyToInstall == value)
        return;
    m_isReadyToInstall = value;
    emit isReadyToInstallChanged();
}

void UpdateService::setErrorMessage(const std::optional<QString>& value)
{
    if (m_errorMessage == value)
        return;
    // Each failure says why in the log too, where a refused or broken download left no line.
    if (value && !value->isEmpty())
        log(*value);
    m_errorMessage = value;
    emit errorMessageChanged();
}

void UpdateService::failCheck(const QString& logLine, const QString& reason)
{
    log(logLine);
    setCheckErrorMessage(QStringLiteral("Update check failed: ") + reason);
}

void UpdateService::setCheckErrorMessage(const QString& value)
{
    if (m_checkErrorMessage == value)
        return;
    m_checkErrorMessage = value;
    emit checkErrorMessageChanged();
}

void UpdateService::setManifest(const std::optional<UpdateManifest>& value)
{
    // A manifest has no identity of its own: every assignment notifies.
    m_manifest = value;
    emit manifestChanged();
}

}  // namespace tanvo
