/*
 * Backs the Advanced page with a few status texts and maintenance commands that work on the store,
 * the calendar service and the user defaults, all held by reference and so required to outlive
 * this object. Clearing is the one lengthy command: a coroutine that keeps isClearing true while
 * the store deletes its data.
 */
#include "views/settings/AdvancedSettingsTabModel.h"

#include "integrations/CalendarService.h"
#include "platform/UserDefaults.h"
#include "store/DataController.h"

#include <QCoreApplication>
#include <QPointer>

namespace tanvo {

AdvancedSettingsTabModel::AdvancedSettingsTabModel(QObject* parent)
    : AdvancedSettingsTabModel(DataController::shared(), CalendarService::shared(), UserDefaults::standard(), parent)
{
}

AdvancedSettingsTabModel::AdvancedSettingsTabModel(DataController& store, CalendarService& calendar, UserDefaults& defaults,
                                                   QObject* parent)
    : QObject(parent), m_store(store), m_calendar(calendar), m_defaults(defaults)
{
    connect(&m_store, &DataController::iCloudAvailableChanged, this, &AdvancedSettingsTabModel::cloudSyncChanged);
}

// Availability is tested first, so without an account the sync switch has no influence on the
// text.
QString AdvancedSettingsTabModel::cloudSyncText() const
{
    if (!m_store.iCloudAvailable())
        return QStringLiteral("Local only");
    return m_store.syncEnabled() ? QStringLiteral("On") : QStringLiteral("Off");
}

QString AdvancedSettingsTabModel::versionText() const
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

void AdvancedSettingsTabModel::prepareDuplicatesSheet()
{
    m_calendar.setModelContext(&m_store.mainContext());
}

void AdvancedSettingsTabModel::resetOnboarding()
{
    m_defaults.setValue(QStringLiteral("hasCompletedMacOnboarding"), false);
}

QCoro::Task<void> AdvancedSettingsTabModel::clearChatHistoryAndIndex()
{
    // The page may be closed during the deletion. The deletion does not depend on this object, but
    // the flag may be reset only if the object still exists.
    QPointer<AdvancedSettingsTabModel> self(this);
    m_isClearing = true;
    emit isClearingChanged();
    DataController& store = m_store;
    co_await store.deleteAllData();
    if (!self)
        co_return;
    m_isClearing = false;
    emit isClearingChanged();
}

// The entry point for QML, which has no use for the task: it is dropped here while the coroutine
// runs on, and isClearingChanged reports start and end.
void AdvancedSettingsTabModel::startClearChatHistoryAndIndex()
{
    QCoro::Task<void> running = clearChatHistoryAndIndex();
}

}  // namespace tanvo
