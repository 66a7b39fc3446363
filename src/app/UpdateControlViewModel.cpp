/*
 * Derives the update row's icon, title and indicators from the update service's state plus one
 * flag of its own, set while a check started here is being shown. A press starts the check and a
 * timer; the row leaves the checking state only when both the timer has fired and the service has
 * stopped checking. finishUpdateCheck() then turns the service's state into a status message,
 * which a second timer clears. The service is held by reference and must outlive this object.
 */
#include "app/UpdateControlViewModel.h"

#include "integrations/UpdateService.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace tanvo {

UpdateControlViewModel::UpdateControlViewModel(QObject* parent) : UpdateControlViewModel(UpdateService::shared(), parent) {}

UpdateControlViewModel::UpdateControlViewModel(UpdateService& updates, QObject* parent) : QObject(parent), m_updates(updates)
{
    // The getters read the service directly and cache nothing, so forwarding its signals as
    // changed() is enough to refresh the row.
    for (auto signal : {&UpdateService::updateAvailableChanged, &UpdateService::latestVersionChanged,
                        &UpdateService::isDownloadingChanged, &UpdateService::downloadProgressChanged,
                        &UpdateService::isReadyToInstallChanged})
        connect(&m_updates, signal, this, &UpdateControlViewModel::changed);
    connect(&m_updates, &UpdateService::checkFinished, this, [this] {
        // A check that outlived the 1.2 s window reports when it really ends.
        if (m_checkingForUpdates && m_windowEnded)
            finishUpdateCheck();
    });
}

// The order of the tests is the priority: ready, downloading, checking, available. title() uses
// the same order, so icon and text describe the same state.
QString UpdateControlViewModel::icon() const
{
    if (m_updates.isReadyToInstall())
        return QStringLiteral("arrow.clockwise.circle.fill");
    if (m_updates.isDownloading())
        return QStringLiteral("arrow.down.circle.fill");
    if (m_checkingForUpdates)
        return QStringLiteral("arrow.triangle.2.circlepath");
    if (m_updates.updateAvailable())
        return QStringLiteral("arrow.down.circle");
    return QStringLiteral("arrow.triangle.2.circlepath");
}

QString UpdateControlViewModel::title() const
{
    if (m_updates.isReadyToInstall())
        return QStringLiteral("Restart to Update");
    if (m_updates.isDownloading())
        return QStringLiteral("Downloading Update");
    if (m_checkingForUpdates)
        return QStringLiteral("Checking for Updates");
    if (m_updates.updateAvailable()) {
        const QString version = m_updates.latestVersion();
        return QStringLiteral("Update to ") + (version.isEmpty() ? QStringLiteral("new") : version);
    }
    return QStringLiteral("Check for Updates");
}

bool UpdateControlViewModel::isEnabled() const
{
    return !m_checkingForUpdates && !m_updates.isDownloading();
}

bool UpdateControlViewModel::isRotating() const
{
    return m_checkingForUpdates || m_updates.isDownloading();
}

QString UpdateControlViewModel::trailingIndicator() const
{
    if (m_updates.isDownloading())
        return QStringLiteral("percentage");
    if (m_checkingForUpdates)
        return QStringLiteral("spinner");
    return QStringLiteral("none");
}

QString UpdateControlViewModel::percentageText() const
{
    const double progress = m_updates.downloadProgress();
    // Truncated, not rounded, so 0.995 reads 99% and 100% appears only when the download is
    // complete. A progress that is not finite counts as 0, because converting it to an integer
    // would be undefined.
    const double percent = std::isfinite(progress) ? std::trunc(progress * 100) : 0;
    return QString::number(qint64(percent)) + QLatin1Char('%');
}

void UpdateControlViewModel::updateButtonAction()
{
    // Tested before isEnabled(), so a ready update is installed even while a check is running.
    if (m_updates.isReadyToInstall()) {
        m_updates.installAndRelaunch();
        return;
    }
    if (!isEnabled())
        return;
    setStatusMessage(std::nullopt);
    m_checkingForUpdates = true;
    // Must be reset before the check starts: left true from the previous check, it would let
    // checkFinished end the row before the minimum time.
    m_windowEnded = false;
    emit changed();
    m_updates.forceCheckForUpdates();
    QPointer<UpdateControlViewModel> self(this);
    QTimer::singleShot(checkWindowMs, this, [self] {
        if (self)
            self->checkWindowEnded();
    });
}

// The other half of the checkFinished handler. A check that ends after 400 ms is ignored there and
// finished here at 1200 ms; one that takes 3000 ms is still running here and is finished by the
// handler.
void UpdateControlViewModel::checkWindowEnded()
{
    m_windowEnded = true;
    if (!m_updates.isChecking())
        finishUpdateCheck();
}

void UpdateControlViewModel::finishUpdateCheck()
{
    // Cleared before changed() is emitted, so that bindings reading the getters already see the
    // state after the check.
    m_checkingForUpdates = false;
    emit changed();
    std::optional<QString> message;
    bool isFailure = false;
    if (m_updates.isReadyToInstall()) {
        message = QStringLiteral("Update ready to install");
    } else if (m_updates.isDownloading()) {
        // No message here: the row itself shows the download with its percentage.
        message = std::nullopt;
    } else if (m_updates.updateAvailable()) {
        // Comes before the error texts, so an update that was found hides an error reported beside
        // it.
        message = QStringLiteral("Update found");
    } else if (!m_updates.errorMessageText().isEmpty()) {
        message = m_updates.errorMessageText();
        isFailure = true;
    } else if (!m_updates.checkErrorMessage().isEmpty()) {
        message = m_updates.checkErrorMessage();
        isFailure = true;
    } else {
        message = QStringLiteral("Tanvo is up to date");
    }
    setStatusMessage(message, isFailure);
    if (message) {
        QPointer<UpdateControlViewModel> self(this);
        QTimer::singleShot(messageDurationMs, this, [self] {
            if (self)
                self->setStatusMessage(std::nullopt);
        });
    }
}

QString UpdateControlViewModel::statusSymbol() const
{
    return m_statusIsFailure ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("checkmark.circle");
}

void UpdateControlViewModel::setStatusMessage(const std::optional<QString>& message, bool isFailure)
{
    // The flag is compared as well, since the same text with another flag needs a different
    // symbol.
    if (message == m_statusMessage && isFailure == m_statusIsFailure)
        return;
    m_statusMessage = message;
    m_statusIsFailure = isFailure;
    emit statusMessageChanged();
}

}  // namespace tanvo
