#include "integrations/UpdateService.h"

#include "integrations/UpdateInstaller.h"
#include "platform/Dates.h"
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
#include <QTimer>
#include <QUrlQuery>

#include <qcoro/qcoronetworkreply.h>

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

struct UpdateService::Download {
    QFile file;
    QCryptographicHash digest{QCryptographicHash::Sha256};
    // The digest of the manifest this download was started for. A check made while the
    // download runs replaces the service's manifest, but not what this file must match.
    QString expectedSHA256;
    std::optional<QString> writeError;
    qint64 received = 0;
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
    m_quitHandler = [] { QCoreApplication::quit(); };
    m_exitHandler = [](int status) {
        std::fflush(stdout);
        ::_exit(status);
    };
}

UpdateService::~UpdateService() = default;

UpdateService& UpdateService::shared()
{
    static UpdateService* instance = new UpdateService(Configuration::forRunningApplication());
    return *instance;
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
    abortWhenIdle(reply, m_configuration.manifestTimeoutMs);
    auto awaitableReply = qCoro(reply);
    co_await awaitableReply.waitForFinished();
    if (!self)
        co_return;
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const QByteArray body = reply->readAll();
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

    auto download = std::make_unique<Download>();
    download->expectedSHA256 = manifest.sha256;
    QString folderError;
    if (!ensureDownloadFolder(&folderError)) {
        setIsDownloading(false);
        setErrorMessage(QStringLiteral("Failed to save update: ") + folderError);
        return;
    }
    download->file.setFileName(downloadFolder() + u'/' + QString::fromLatin1(archiveFileName)
                               + QStringLiteral(".part"));
    if (!download->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setIsDownloading(false);
        setErrorMessage(QStringLiteral("Failed to save update: ") + download->file.errorString());
        return;
    }
    m_download = std::move(download);

    QNetworkRequest request = uncachedRequest(url);
    // The archive's bytes exactly as served: the digest is over them, not over a decoding.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = m_urlSession->get(request);
    m_downloadTask = reply;
    abortWhenIdle(reply, m_configuration.downloadTimeoutMs);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != m_downloadTask || !m_download || m_download->writeError)
            return;
        const QByteArray data = reply->readAll();
        if (m_download->file.write(data) != data.size()) {
            m_download->writeError = m_download->file.errorString();
            reply->abort();
            return;
        }
        m_download->digest.addData(data);
        m_download->received += data.size();
        // The fraction follows every piece written (Qt's own progress signal is throttled and
        // stays silent while a transfer stalls); without a Content-Length there is none.
        const qint64 expected = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (expected >= 1)
            setDownloadProgress(double(m_download->received) / double(expected));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == m_downloadTask)
            handleDownloadFinished();
        reply->deleteLater();
    });
}

void UpdateService::endDownload()
{
    if (m_download) {
        if (m_download->file.isOpen())
            m_download->file.close();
        QFile::remove(m_download->file.fileName());
    }
    m_download.reset();
    m_downloadTask = nullptr;
}

void UpdateService::handleDownloadFinished()
{
    QNetworkReply* reply = m_downloadTask;
    if (m_download && m_download->writeError) {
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
    // Data still buffered in the reply.
    if (reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        if (m_download->file.write(rest) != rest.size())
            m_download->writeError = m_download->file.errorString();
        m_download->digest.addData(rest);
        m_download->received += rest.size();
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
    if (!download.writeError && !download.file.flush())
        download.writeError = download.file.errorString();
    download.file.close();
    if (download.writeError) {
        const QString reason = *download.writeError;
        endDownload();
        setIsDownloading(false);
        setErrorMessage(QStringLiteral("Failed to save update: ") + reason);
        return;
    }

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
    m_download.reset();
    m_downloadTask = nullptr;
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
