/*
 * Presents the updater's state to the About page and passes the page's commands on to it. It keeps
 * no copy of that state: each getter reads the update service, and the service's change signals
 * are folded into one updateStateChanged, upon which the page reads everything again. card()
 * reduces the overlapping flags to the single card to show, and the other getters supply that
 * card's texts.
 */
#include "views/settings/AboutSettingsTabModel.h"

#include "integrations/UpdateService.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace tanvo {

AboutSettingsTabModel::AboutSettingsTabModel(QObject* parent) : AboutSettingsTabModel(UpdateService::shared(), parent) {}

// The service is held by reference, so it must outlive this object.
AboutSettingsTabModel::AboutSettingsTabModel(UpdateService& updates, QObject* parent) : QObject(parent), m_updates(updates)
{
    // These must cover every service value that a getter with the updateStateChanged notifier
    // reads; a value left out would stay stale on the page. They also need one common signature,
    // since the loop deduces a single type.
    for (auto signal : {&UpdateService::isReadyToInstallChanged, &UpdateService::isDownloadingChanged,
                        &UpdateService::updateAvailableChanged, &UpdateService::latestVersionChanged,
                        &UpdateService::releaseNotesChanged, &UpdateService::downloadProgressChanged,
                        &UpdateService::errorMessageChanged, &UpdateService::isCheckingChanged,
                        &UpdateService::checkErrorMessageChanged})
        connect(&m_updates, signal, this, &AboutSettingsTabModel::updateStateChanged);
}

QString AboutSettingsTabModel::versionText(const QString& shortVersion, const QString& build)
{
    return QStringLiteral("Version ") + (shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion) + QStringLiteral(" (")
           + (build.isEmpty() ? QStringLiteral("0") : build) + u')';
}

// A build number of zero or less is passed on as an empty string, which the static overload turns
// into "0". With no application version either, the text is "Version 1.0 (0)".
QString AboutSettingsTabModel::versionText() const
{
    const qint64 build = m_updates.currentBuild();
    return versionText(QCoreApplication::applicationVersion(), build > 0 ? QString::number(build) : QString());
}

// The order decides when several flags hold at once: an update that is available and being
// downloaded shows "downloading". The error is tested after isChecking(), so a new check hides the
// message of an earlier one while it runs.
QString AboutSettingsTabModel::card() const
{
    if (m_updates.isReadyToInstall())
        return QStringLiteral("ready");
    if (m_updates.isDownloading())
        return QStringLiteral("downloading");
    if (m_updates.updateAvailable())
        return QStringLiteral("available");
    if (m_updates.isChecking())
        return QStringLiteral("checking");
    if (!m_updates.checkErrorMessage().isEmpty())
        return QStringLiteral("checkFailed");
    return QStringLiteral("upToDate");
}

QString AboutSettingsTabModel::readyText() const
{
    return QStringLiteral("Version ") + m_updates.latestVersion() + QStringLiteral(" is ready to install");
}

QString AboutSettingsTabModel::availableText() const
{
    return QStringLiteral("Version ") + m_updates.latestVersion() + QStringLiteral(" is available");
}

QString AboutSettingsTabModel::releaseNotes() const
{
    return m_updates.releaseNotes();
}

double AboutSettingsTabModel::downloadProgress() const
{
    return m_updates.downloadProgress();
}

// The cast drops the fraction instead of rounding, so "100%" does not appear before the progress
// reaches 1.0.
QString AboutSettingsTabModel::percentText() const
{
    return QString::number(qint64(m_updates.downloadProgress() * 100.0)) + u'%';
}

QString AboutSettingsTabModel::errorMessage() const
{
    return m_updates.errorMessageText();
}

QString AboutSettingsTabModel::checkErrorMessage() const
{
    return m_updates.checkErrorMessage();
}

void AboutSettingsTabModel::installUpdate()
{
    m_updates.installUpdate();
}

void AboutSettingsTabModel::checkNow()
{
    m_updates.forceCheckForUpdates();
}

void AboutSettingsTabModel::openAddress(const QUrl& address)
{
    QDesktopServices::openUrl(address);
}

}  // namespace tanvo
