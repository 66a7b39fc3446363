/*
 * Brings the reminders store in line with a meeting's action items. A sync checks folder access,
 * picks a list, loads the item-to-reminder map from the settings, saves the reminders one by one
 * and commits once at the end; the map and the summary are written only after that commit
 * succeeds. The service owns the store and swaps it when the folder changes, so status, list
 * lookup and sync work on the current folder. A failed sync reaches the caller as RemindersError,
 * while an item whose save fails with a DomainError is only counted as skipped.
 */
#include "integrations/MacRemindersService.h"

#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

namespace tanvo {

namespace {

void log(const QString& message)
{
    Log::write(QStringLiteral("📝"), QStringLiteral("MacRemindersService"), message);
}

QString describe(RemindersError::Kind kind, const QString& underlying)
{
    // Only saveFailed uses the underlying text; the other two kinds have fixed wording that tells
    // the user what to change.
    switch (kind) {
    case RemindersError::saveFailed:
        return QStringLiteral("Couldn't save reminders: ") + underlying;
    case RemindersError::permissionDenied:
        return QStringLiteral("Tanvo can't write to the reminders folder. Choose a folder it can write in Settings → General → Reminders.");
    case RemindersError::noList:
        return QStringLiteral("No Reminders list available. Tanvo couldn't create Reminders.ics in the reminders folder; choose another folder in Settings.");
    }
    return {};
}

// These are the two values currentStatus() can give. The member's initial 0 is replaced in the
// constructor.
constexpr int fullAccess = 3;
constexpr int denied = 2;

}  // namespace

RemindersError::RemindersError(Kind kind, const QString& underlying)
    : std::runtime_error(describe(kind, underlying).toStdString())
    , m_kind(kind)
    , m_description(describe(kind, underlying))
{
}

MacRemindersService::MacRemindersService(UserDefaults& defaults, const QString& storeFolder, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_store(std::make_unique<RemindersStore>(storeFolder.isEmpty() ? RemindersStore::configuredFolder() : storeFolder))
{
    // The members are set directly instead of through their setters, so construction emits no
    // signal and does not write the list choice back to the settings.
    m_preferredListID = m_defaults.optionalString(preferredListKey());
    m_authorizationStatus = currentStatus();
}

MacRemindersService::~MacRemindersService() = default;

namespace {
// Not owned: installShared() only stores the pointer, so an installed service must stay alive as
// long as shared() may return it. Installing null brings back the fallback instance.
MacRemindersService* installedInstance = nullptr;
}

MacRemindersService& MacRemindersService::shared()
{
    if (installedInstance)
        return *installedInstance;
    static auto* instance = new MacRemindersService(UserDefaults::standard());
    return *instance;
}

void MacRemindersService::installShared(MacRemindersService* service)
{
    installedInstance = service;
}

void MacRemindersService::setStoreFolder(const QString& folder)
{
    // The setting is written even when the resolved folder equals the current one; only the store
    // swap and the signal are left out then.
    const QString chosen = folder.trimmed();
    if (chosen.isEmpty())
        m_defaults.remove(RemindersStore::folderKey());
    else
        m_defaults.setValue(RemindersStore::folderKey(), chosen);
    const QString resolved = chosen.isEmpty() ? RemindersStore::defaultFolder() : chosen;
    if (resolved == m_store->folder())
        return;
    // The old store is destroyed here, so a reference obtained earlier from store() is no longer
    // valid. The swap comes before the signals so that their listeners already read the new
    // folder.
    m_store = std::make_unique<RemindersStore>(resolved);
    emit storeFolderChanged();
    setAuthorizationStatus(currentStatus());
}

int MacRemindersService::currentStatus() const
{
    return m_store->hasAccess() ? fullAccess : denied;
}

void MacRemindersService::setAuthorizationStatus(int status)
{
    if (status != m_authorizationStatus) {
        m_authorizationStatus = status;
        emit authorizationStatusChanged();
    }
}

void MacRemindersService::setIsSyncing(bool value)
{
    if (value != m_isSyncing) {
        m_isSyncing = value;
        emit isSyncingChanged();
    }
}

void MacRemindersService::setPreferredListID(const std::optional<QString>& identifier)
{
    if (identifier != m_preferredListID) {
        m_preferredListID = identifier;
        emit preferredListIDChanged();
    }
    // Null and empty text both remove the setting, though the member keeps them apart. The setting
    // is written on every call, changed or not.
    if (identifier && !identifier->isEmpty())
        m_defaults.setValue(preferredListKey(), *identifier);
    else
        m_defaults.remove(preferredListKey());
}

void MacRemindersService::setPreferredListIDText(const QString& identifier)
{
    setPreferredListID(identifier.isEmpty() ? std::nullopt : std::optional<QString>(identifier));
}

// Shows no prompt and awaits nothing: the answer is a fresh check of the folder, published through
// the status property.
QCoro::Task<bool> MacRemindersService::requestAccess()
{
    const int status = currentStatus();
    setAuthorizationStatus(status);
    if (status != fullAccess)
        log(QStringLiteral("requestAccess error: the reminders folder ") + m_store->folder() + QStringLiteral(" cannot be written"));
    co_return status == fullAccess;
}

std::optional<ReminderList> MacRemindersService::targetList()
{
    // A preferred identifier that matches no list, for example after a change of folder, is not an
    // error: the default list is used instead. The result is null only when there is no default
    // list either.
    if (m_preferredListID)
        for (const ReminderList& list : m_store->lists())
            if (list.identifier == *m_preferredListID)
                return list;
    return m_store->defaultList();
}

// Follows the iCalendar scale, where 1 is the highest priority and 9 the lowest. A null or other
// value compares unequal to both texts and gets the middle value, 5.
int MacRemindersService::priorityFor(const std::optional<QString>& priorityRaw)
{
    if (priorityRaw == QStringLiteral("high"))
        return 1;
    if (priorityRaw == QStringLiteral("low"))
        return 9;
    return 5;
}

QString MacRemindersService::reminderNotes(const ActionItem& item, const Meeting& meeting)
{
    // An item for Ann without notes, from the meeting "Kickoff", gives "Assigned to: Ann", "From
    // meeting: Kickoff", a blank line and the sync stamp. The stamp holds the current time, so the
    // notes of an unchanged item still differ between syncs.
    QStringList lines;
    if (item.assignee && !item.assignee->isEmpty())
        lines << QStringLiteral("Assigned to: ") + *item.assignee;
    lines << QStringLiteral("From meeting: ") + (meeting.title().isEmpty() ? QStringLiteral("Untitled") : meeting.title());
    if (item.notes && !item.notes->isEmpty())
        lines << QString() << *item.notes;
    const QLocale locale;
    const QDateTime now = Dates::now().toLocalTime();
    lines << QString()
          << QStringLiteral("Synced from Tanvo · ") + locale.toString(now.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(" at ")
                 + locale.toString(now.time(), QLocale::ShortFormat);
    return lines.join(QLatin1Char('\n'));
}

QString MacRemindersService::summaryText(const SyncResult& result)
{
    // Zero counts are left out: 2 created, 0 updated and 1 skipped in the list "Work" give "2 new
    // · 1 skipped → Work", and all zeros give "Nothing to sync → Work".
    QStringList parts;
    if (result.created > 0)
        parts << QString::number(result.created) + QStringLiteral(" new");
    if (result.updated > 0)
        parts << QString::number(result.updated) + QStringLiteral(" updated");
    if (result.skipped > 0)
        parts << QString::number(result.skipped) + QStringLiteral(" skipped");
    QString text = parts.isEmpty() ? QStringLiteral("Nothing to sync") : parts.join(QStringLiteral(" · "));
    if (result.listName)
        text += QStringLiteral(" → ") + *result.listName;
    return text;
}

QCoro::Task<MacRemindersService::SyncResult> MacRemindersService::syncActionItems(std::shared_ptr<Meeting> meeting, bool includeCompleted)
{
    // requestAccess() runs only when the first check fails. There is no further co_await below, so
    // the rest of the sync runs without suspending.
    if (currentStatus() != fullAccess && !co_await requestAccess())
        throw RemindersError(RemindersError::permissionDenied);
    const auto list = targetList();
    if (!list)
        throw RemindersError(RemindersError::noList);
    // Raised only after the checks that throw, so a missing permission or list does not leave the
    // flag set.
    setIsSyncing(true);

    QHash<QString, QString> map;
    const QVariantMap stored = m_defaults.mapValue(mappingKey());
    // One value that is not text voids the whole map, and all items are then treated as having no
    // reminder yet.
    bool allText = true;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (it.value().metaType().id() != QMetaType::QString) {
            allText = false;
            break;
        }
        map.insert(it.key(), it.value().toString());
    }
    if (!allText)
        map.clear();

    SyncResult result;
    result.listName = list->title;
    for (const ActionItem& item : meeting->actionItems()) {
        // QUuid writes lower-case digits, so the key is upper-cased. This form must stay as it is:
        // stored keys written another way would not be found, and their items would get second
        // reminders.
        const QString key = item.id.toString(QUuid::WithoutBraces).toUpper();
        // Also null when the mapped reminder is gone from the store. The item then gets a new
        // reminder, whose identifier replaces the old map entry.
        std::optional<Reminder> existing = map.contains(key) ? m_store->reminder(map.value(key)) : std::nullopt;
        // A completed item is otherwise left out, but the reminder it already has is completed
        // too, so the list does not keep showing done work as open.
        if (item.isCompleted && !includeCompleted && (!existing || existing->isCompleted))
            continue;
        const QString title = item.description.trimmed();
        // An item with a blank description counts as skipped, and a reminder it already has keeps
        // its earlier content.
        if (title.isEmpty()) {
            ++result.skipped;
            continue;
        }
        // Starting from the stored reminder keeps the fields not set below. Its list is among
        // them, so choosing another preferred list affects new reminders but does not move
        // existing ones.
        Reminder reminder = existing.value_or(Reminder{});
        if (reminder.listIdentifier.isEmpty())
            reminder.listIdentifier = list->identifier;
        reminder.title = title;
        reminder.notes = reminderNotes(item, *meeting);
        reminder.priority = priorityFor(item.priorityRaw);
        reminder.isCompleted = item.isCompleted;
        reminder.dueDateComponents = item.dueDate;
        try {
            m_store->save(reminder);
        } catch (const DomainError& error) {
            log(QStringLiteral("failed to save reminder for '") + title + QStringLiteral("': ") + error.description());
            ++result.skipped;
            continue;
        }
        if (existing) {
            ++result.updated;
        } else {
            // Reached only when save() did not throw, so an item that failed has no new entry and
            // is tried again on the next sync.
            map.insert(key, reminder.calendarItemIdentifier);
            ++result.created;
        }
    }
    // Must come before the map is stored: if the commit fails, the settings keep the previous map
    // and do not point to reminders that were not written.
    try {
        m_store->commit();
    } catch (const DomainError& error) {
        log(QStringLiteral("commit failed: ") + error.description());
        setIsSyncing(false);
        throw RemindersError(RemindersError::saveFailed, error.description());
    }
    // The map was loaded whole, so entries for items of other meetings are carried over. The
    // values are stored as text, which the check at the next load requires.
    QVariantMap written;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        written.insert(it.key(), it.value());
    m_defaults.setValue(mappingKey(), written);
    m_lastSyncSummary = summaryText(result);
    emit lastSyncSummaryChanged();
    setIsSyncing(false);
    co_return result;
}

bool MacRemindersService::openRemindersApp()
{
    // The lists are the ICS files of the reminders folder: the desktop's handler for folders
    // shows them, and any task application that reads such files opens them from there.
    const bool opened = m_store->hasAccess() && FileManager::openFolder(storeFolder());
    if (!opened)
        log(QStringLiteral("⚠️ No application opens folders on this desktop: ") + storeFolder());
    return opened;
}

}  // namespace tanvo
