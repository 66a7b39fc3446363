/*
 * Backs the General settings tab by joining stored preferences with the live state of the
 * notification, calendar, reminders, auto-record and conferencing services. Simple values are read
 * on demand, while the calendar and reminder list choices are snapshots rebuilt by the two refresh
 * methods; picker indexes refer to those snapshots. Service signals either trigger a refresh or
 * are passed on as the tab's own change signals. Work that must wait runs in coroutines whose
 * tasks are dropped, so they may outlive the tab and must not touch it unchecked after a wait.
 */
#include "views/settings/GeneralSettingsTabModel.h"

#include "integrations/CalendarService.h"
#include "integrations/CalendarStore.h"
#include "integrations/MacRemindersService.h"
#include "integrations/NotificationService.h"
#include "integrations/detection/MacCalendarAutoRecordService.h"
#include "integrations/detection/MacConferencingDetectionService.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "views/settings/SourceListModel.h"

#include <QPointer>
#include <QUrl>

namespace tanvo {

namespace {

// The one status hasRemindersAccess() accepts; with any other, the list picker stays empty.
constexpr int remindersFullAccess = 3;

struct ReminderOption {
    const char* label;
    int minutes;
};
// A position in this table is also the picker's index: reminderOptions(), reminderIndex() and
// chooseReminderOption() all rely on the same order.
constexpr ReminderOption reminderChoices[] = {{"5 minutes", 5},  {"10 minutes", 10}, {"15 minutes", 15},
                                              {"30 minutes", 30}, {"1 hour", 60},     {"2 hours", 120}};

// The first entry stands for no choice (value ""), then one per calendar or list.
QVariantList pickerOptions(const QString& noneLabel, const QList<std::pair<QString, QString>>& entries)
{
    QVariantList options{QVariantMap{{QStringLiteral("text"), noneLabel}, {QStringLiteral("value"), QString()}}};
    for (const auto& [identifier, title] : entries)
        options.append(QVariantMap{{QStringLiteral("text"), title}, {QStringLiteral("value"), identifier}});
    return options;
}

// An empty value finds the "no choice" entry at index 0. An identifier that is no longer offered,
// or an empty option list, gives -1, meaning nothing is selected.
int optionIndex(const QVariantList& options, const QString& value)
{
    for (int i = 0; i < options.size(); ++i) {
        if (options[i].toMap().value(QStringLiteral("value")).toString() == value)
            return i;
    }
    return -1;
}

}  // namespace

GeneralSettingsTabModel::Services GeneralSettingsTabModel::Services::shared()
{
    return {&NotificationService::shared(), &CalendarService::shared(), &MacRemindersService::shared(),
            &MacCalendarAutoRecordService::shared(), &MacConferencingDetectionService::shared()};
}

GeneralSettingsTabModel::GeneralSettingsTabModel(QObject* parent)
    : GeneralSettingsTabModel(UserDefaults::standard(), Services::shared(), parent)
{
}

// Both source lists are children of the tab and are deleted with it. The services are only pointed
// to, so they must outlive it.
GeneralSettingsTabModel::GeneralSettingsTabModel(UserDefaults& defaults, Services services, QObject* parent)
    : SettingsTabModel(defaults, parent), m_services(services), m_calendarSources(new SourceListModel(defaults, this)),
      m_contactSources(new SourceListModel(defaults, this))
{
    // The change signals of these settings are emitted from here alone, not by the setters. A
    // write made elsewhere, such as notificationsSwitched() turning the switch back off, therefore
    // reaches the view by the same path.
    watch(QStringLiteral("useDarkMode"), [this] { emit useDarkModeChanged(); });
    watch(QStringLiteral("userName"), [this] { emit userNameChanged(); });
    watch(QStringLiteral("notificationsEnabled"), [this] { emit notificationsEnabledChanged(); });
    watch(QStringLiteral("meetingReminderMinutes"), [this] { emit meetingReminderMinutesChanged(); });
    watch(QStringLiteral("macMenuBarExtraEnabled"), [this] { emit menuBarExtraEnabledChanged(); });
    watch(QStringLiteral("macAutoEndMeetingsAtScheduledEnd"), [this] { emit autoEndMeetingsAtScheduledEndChanged(); });
    watch(QStringLiteral("macKeepRunningInBackground"), [this] { emit keepRunningInBackgroundChanged(); });

    // One row is computed from all three values, so they share one signal. The brace list compiles
    // only while the three service signals have the same signature.
    for (auto signal : {&NotificationService::authorizationStatusChanged, &NotificationService::alertSettingChanged,
                        &NotificationService::soundSettingChanged})
        connect(m_services.notifications, signal, this, &GeneralSettingsTabModel::notificationStatusChanged);
    connect(m_services.autoRecord, &MacCalendarAutoRecordService::proactivePrepEnabledChanged, this, &GeneralSettingsTabModel::automationChanged);
    connect(m_services.conferencing, &MacConferencingDetectionService::enabledChanged, this, &GeneralSettingsTabModel::automationChanged);
    connect(m_services.calendar, &CalendarService::selectedCalendarIDChanged, this, &GeneralSettingsTabModel::calendarsChanged);
    connect(m_services.calendar, &CalendarService::authorizationStatusChanged, this, &GeneralSettingsTabModel::refreshCalendars);
    for (auto signal : {&MacRemindersService::authorizationStatusChanged, &MacRemindersService::storeFolderChanged})
        connect(m_services.reminders, signal, this, &GeneralSettingsTabModel::refreshReminderLists);
    connect(m_services.reminders, &MacRemindersService::preferredListIDChanged, this, &GeneralSettingsTabModel::remindersChanged);

    // The keys are set before sourcesChanged is connected, so setting them starts no refresh; the
    // two explicit calls at the end fill the pickers for the first time. Only the calendar sources
    // are connected, as no picker here is built from the contact ones.
    m_calendarSources->setKey(CalendarStore::sourcesKey());
    m_contactSources->setKey(QStringLiteral("contactsVCardSources"));
    connect(m_calendarSources, &SourceListModel::sourcesChanged, this, &GeneralSettingsTabModel::refreshCalendars);
    refreshCalendars();
    refreshReminderLists();
}

QString GeneralSettingsTabModel::keepRunningHelp() const
{
    return menuBarExtraEnabled() ? QStringLiteral("When on, closing the window keeps Tanvo alive in the tray.")
                                 : QStringLiteral("Turn on “Show in tray” first so you can re-open Tanvo after it goes to the tray.");
}

void GeneralSettingsTabModel::setNotificationsEnabled(bool value)
{
    // A false answer from writeSetting ends the call, so permission is not asked for and reminders
    // are not touched.
    if (!writeSetting(QStringLiteral("notificationsEnabled"), value))
        return;
    // Not kept: it runs to its end even when the window closes.
    QCoro::Task<void> reaction = notificationsSwitched(value);
}

QCoro::Task<void> GeneralSettingsTabModel::notificationsSwitched(bool on)
{
    // The service pointer and the defaults are copied to locals before the first wait. Reading
    // them through the tab afterwards would use a destroyed object if the tab had closed.
    NotificationService* notifications = m_services.notifications;
    UserDefaults& store = defaults();
    // The tab may close while the service answers.
    QPointer<GeneralSettingsTabModel> self(this);
    if (!on) {
        co_await notifications->cancelAllMeetingReminders();
        co_return;
    }
    co_await notifications->refreshAuthorizationStatus();
    if (notifications->authorizationStatus() == UserNotificationCenter::denied) {
        // Written straight to the defaults, not through setNotificationsEnabled(), so that it
        // works with the tab closed and does not start this reaction a second time. Only showing
        // the desktop's settings needs the tab.
        store.setValue(QStringLiteral("notificationsEnabled"), false);
        if (self)
            self->showNotificationSettings();
        co_await notifications->cancelAllMeetingReminders();
        co_return;
    }
    // Reached for every status except denied, including one that is already authorized; reminders
    // are scheduled only on a granted answer.
    const bool granted = co_await notifications->requestAuthorization();
    if (granted) {
        co_await notifications->scheduleMeetingReminders();
    } else {
        // A refusal given just now ends like an earlier denial: switch off, settings shown if the
        // tab is open, and pending reminders cancelled.
        store.setValue(QStringLiteral("notificationsEnabled"), false);
        if (self)
            self->showNotificationSettings();
        co_await notifications->cancelAllMeetingReminders();
    }
}

void GeneralSettingsTabModel::setMeetingReminderMinutes(int minutes)
{
    if (!writeSetting(QStringLiteral("meetingReminderMinutes"), qint64(minutes)))
        return;
    // Marks the lead time as set, apart from the number itself. It is written before the reminders
    // are scheduled, so that pass finds both keys in place.
    defaults().setValue(QStringLiteral("meetingReminderMinutesWasSet"), true);
    QCoro::Task<void> reaction = leadTimeChanged();
}

QCoro::Task<void> GeneralSettingsTabModel::leadTimeChanged()
{
    // Nothing of the tab is used after the wait, so no check for a closed tab is needed.
    co_await m_services.notifications->scheduleMeetingReminders();
}

QVariantList GeneralSettingsTabModel::reminderOptions() const
{
    QVariantList options;
    for (const ReminderOption& option : reminderChoices)
        options.append(QVariantMap{{QStringLiteral("text"), QString::fromLatin1(option.label)}, {QStringLiteral("value"), option.minutes}});
    return options;
}

int GeneralSettingsTabModel::reminderIndex() const
{
    // 60 minutes gives index 4. A stored value outside the table, such as 45, gives -1 and is left
    // as it is.
    const int minutes = meetingReminderMinutes();
    for (int i = 0; i < int(std::size(reminderChoices)); ++i) {
        if (reminderChoices[i].minutes == minutes)
            return i;
    }
    return -1;
}

void GeneralSettingsTabModel::chooseReminderOption(int index)
{
    // An index of -1, as a picker without a selection reports, is ignored.
    if (index >= 0 && index < int(std::size(reminderChoices)))
        setMeetingReminderMinutes(reminderChoices[index].minutes);
}

// Works from its arguments alone. The two disabled flags choose between texts only under the
// authorized status, but they count towards showsOpenSettings under every status.
GeneralSettingsTabModel::NotificationRow GeneralSettingsTabModel::notificationRowFor(int status, bool alertsDisabled, bool soundsDisabled)
{
    NotificationRow row = [&]() -> NotificationRow {
    switch (status) {
    case UserNotificationCenter::notDetermined:
        return {QStringLiteral("Not Requested"), QStringLiteral("bell.badge"), QStringLiteral("secondary"),
                QStringLiteral("Permission hasn't been requested yet. Toggle Meeting Reminders on to prompt.")};
    case UserNotificationCenter::denied:
        return {QStringLiteral("Denied"), QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("orange"),
                QStringLiteral("Notifications are turned off for Tanvo. Open your desktop's notification settings to re-enable.")};
    case UserNotificationCenter::authorized:
        // The case with both disabled has to come first; otherwise the test for alerts alone would
        // catch it and the text would not mention sounds.
        if (alertsDisabled && soundsDisabled)
            return {QStringLiteral("Authorized"), QStringLiteral("bell.slash.fill"), QStringLiteral("orange"),
                    QStringLiteral("Notifications are authorized, but no notification service answers on this desktop, so banners and sounds cannot appear. Check your desktop's notification settings.")};
        if (alertsDisabled)
            return {QStringLiteral("Authorized"), QStringLiteral("bell.slash.fill"), QStringLiteral("orange"),
                    QStringLiteral("Notifications are authorized, but no notification service answers on this desktop, so banners cannot appear. Check your desktop's notification settings.")};
        if (soundsDisabled)
            return {QStringLiteral("Authorized"), QStringLiteral("speaker.slash.fill"), QStringLiteral("orange"),
                    QStringLiteral("Notifications are authorized, but the desktop's notification service plays no sounds for Tanvo. Check your desktop's notification settings.")};
        return {QStringLiteral("Authorized"), QStringLiteral("checkmark.seal.fill"), QStringLiteral("green"),
                QStringLiteral("Your desktop will deliver banners for scheduled meeting reminders.")};
    case UserNotificationCenter::provisional:
        return {QStringLiteral("Provisional"), QStringLiteral("speaker.slash.fill"), QStringLiteral("orange"),
                QStringLiteral("Notifications are authorized quietly, which can make reminders appear silent. Open your desktop's notification settings and enable full alerts plus sounds.")};
    default:
        return {QStringLiteral("Unknown"), QStringLiteral("questionmark.circle"), QStringLiteral("secondary"),
                QStringLiteral("Unknown notification status.")};
    }
    }();
    // Not requested with alerts disabled still shows the button, while authorized with both
    // working hides it.
    row.showsOpenSettings = status == UserNotificationCenter::denied || status == UserNotificationCenter::provisional
                            || alertsDisabled || soundsDisabled;
    return row;
}

GeneralSettingsTabModel::NotificationRow GeneralSettingsTabModel::currentNotificationRow() const
{
    const NotificationService& n = *m_services.notifications;
    // Only the explicit value disabled counts as off; any other setting value is treated as
    // working. Each getter below builds the whole row anew, so label, symbol and text follow the
    // same rules.
    return notificationRowFor(n.authorizationStatus(), n.alertSetting() == UserNotificationCenter::disabled,
                              n.soundSetting() == UserNotificationCenter::disabled);
}

QString GeneralSettingsTabModel::notificationStatusLabel() const
{
    return currentNotificationRow().label;
}

QString GeneralSettingsTabModel::notificationSymbol() const
{
    return currentNotificationRow().symbol;
}

QString GeneralSettingsTabModel::notificationTone() const
{
    return currentNotificationRow().tone;
}

QString GeneralSettingsTabModel::notificationMessage() const
{
    return currentNotificationRow().message;
}

bool GeneralSettingsTabModel::showsOpenNotificationSettings() const
{
    return currentNotificationRow().showsOpenSettings;
}

void GeneralSettingsTabModel::openNotificationSettings()
{
    showNotificationSettings();
}

void GeneralSettingsTabModel::showNotificationSettings()
{
    // No problem becomes an empty string, so a later success clears an older message. The signal
    // is sent only when the text differs.
    const QString problem = m_services.notifications->openSystemNotificationSettings().value_or(QString());
    if (problem == m_notificationSettingsProblem)
        return;
    m_notificationSettingsProblem = problem;
    emit notificationSettingsProblemChanged();
}

bool GeneralSettingsTabModel::proactivePrepEnabled() const
{
    return m_services.autoRecord->proactivePrepEnabled();
}

void GeneralSettingsTabModel::setProactivePrepEnabled(bool value)
{
    // Skips a write that would change nothing. The view is told through automationChanged, which
    // is connected to the service's own signal.
    if (value != m_services.autoRecord->proactivePrepEnabled())
        m_services.autoRecord->setProactivePrepEnabled(value);
}

bool GeneralSettingsTabModel::conferencingPromptEnabled() const
{
    return m_services.conferencing->enabled();
}

void GeneralSettingsTabModel::setConferencingPromptEnabled(bool value)
{
    if (value != m_services.conferencing->enabled())
        m_services.conferencing->setEnabled(value);
}

void GeneralSettingsTabModel::refreshCalendars()
{
    CalendarService& calendar = *m_services.calendar;
    // The store is made anew when access is granted: follow the current one's notices.
    disconnect(m_calendarNotices);
    // The connection is kept so the next refresh can drop it first. Without that, repeated
    // refreshes on the same store would add up and one notice would emit calendarsChanged several
    // times.
    m_calendarNotices = connect(&calendar.eventStore(), &CalendarStore::readNoticesChanged, this,
                                &GeneralSettingsTabModel::calendarsChanged);
    m_hasCalendarAccess = calendar.isAuthorized();
    QList<std::pair<QString, QString>> entries;
    if (m_hasCalendarAccess) {
        for (const CalendarInfo& info : calendar.eventStore().calendars())
            entries.append({info.identifier, info.title});
    }
    // With no calendars the list is left wholly empty, without even "All calendars";
    // calendarMessage() relies on this to tell that there is nothing to choose.
    m_calendarOptions = entries.isEmpty() ? QVariantList() : pickerOptions(QStringLiteral("All calendars"), entries);
    emit calendarsChanged();
}

QString GeneralSettingsTabModel::calendarMessage() const
{
    // Access is tested first because missing access also leaves the options empty, and the hint to
    // add a file would otherwise not appear.
    if (!m_hasCalendarAccess)
        return QStringLiteral("Add a calendar file or folder to choose a source calendar.");
    if (m_calendarOptions.isEmpty())
        return QStringLiteral("No calendars available");
    return QString();
}

QString GeneralSettingsTabModel::calendarReadNotice() const
{
    // Also without access: a chosen file that was moved away or is no regular file leaves none,
    // and its name says why.
    return m_services.calendar->eventStore().readNotices().join(u'\n');
}

int GeneralSettingsTabModel::calendarIndex() const
{
    return optionIndex(m_calendarOptions, m_services.calendar->selectedCalendarIDText());
}

void GeneralSettingsTabModel::chooseCalendar(int index)
{
    if (index < 0 || index >= m_calendarOptions.size())
        return;
    // The empty value of the first entry becomes no selection at all, so "All calendars" is stored
    // as an absent id, not as an empty one.
    const QString value = m_calendarOptions[index].toMap().value(QStringLiteral("value")).toString();
    m_services.calendar->setSelectedCalendarID(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
}

bool GeneralSettingsTabModel::hasRemindersAccess() const
{
    return m_services.reminders->authorizationStatus() == remindersFullAccess;
}

QString GeneralSettingsTabModel::remindersTitle() const
{
    return hasRemindersAccess() ? QStringLiteral("Reminders access granted") : QStringLiteral("Send action items to Reminders");
}

QString GeneralSettingsTabModel::remindersDetail() const
{
    return hasRemindersAccess() ? QStringLiteral("Use the “Sync” button on each meeting’s Action Items tab to push tasks to Reminders.")
                                : QStringLiteral("Choose a folder Tanvo can write so it can push action items into reminders lists there.");
}

QString GeneralSettingsTabModel::remindersFolder() const
{
    return m_services.reminders->storeFolder();
}

void GeneralSettingsTabModel::chooseRemindersFolder(const QVariant& location)
{
    const QUrl url = location.toUrl();
    const QString path = url.isLocalFile() ? url.toLocalFile() : location.toString();
    if (path.isEmpty())
        return;
    m_services.reminders->setStoreFolder(path);
    refreshReminderLists();
}

void GeneralSettingsTabModel::requestRemindersAccess()
{
    QPointer<GeneralSettingsTabModel> self(this);
    // The lambda captures nothing on purpose: the closure is gone when this method returns, while
    // the coroutine may still be waiting. Parameters are copied into the coroutine's own frame and
    // stay valid.
    auto request = [](QPointer<GeneralSettingsTabModel> self, MacRemindersService* reminders) -> QCoro::Task<void> {
        co_await reminders->requestAccess();
        if (self)
            self->refreshReminderLists();
    };
    QCoro::Task<void> running = request(self, m_services.reminders);
}

void GeneralSettingsTabModel::refreshReminderLists()
{
    QList<std::pair<QString, QString>> entries;
    if (hasRemindersAccess()) {
        for (const ReminderList& list : m_services.reminders->store().lists())
            entries.append({list.identifier, list.title});
    }
    // As with the calendars, no lists means no entries, not a lone "System default".
    m_reminderListOptions = entries.isEmpty() ? QVariantList() : pickerOptions(QStringLiteral("System default"), entries);
    emit remindersChanged();
}

int GeneralSettingsTabModel::reminderListIndex() const
{
    return optionIndex(m_reminderListOptions, m_services.reminders->preferredListIDText());
}

void GeneralSettingsTabModel::chooseReminderList(int index)
{
    if (index < 0 || index >= m_reminderListOptions.size())
        return;
    // Choosing "System default" clears the preferred list, since its empty value is turned into
    // nullopt.
    const QString value = m_reminderListOptions[index].toMap().value(QStringLiteral("value")).toString();
    m_services.reminders->setPreferredListID(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
}

QCoro::Task<void> GeneralSettingsTabModel::appear()
{
    // The status comes first because refreshReminderLists() reads it to decide whether lists may
    // be loaded.
    m_services.reminders->refreshAuthorizationStatus();
    refreshReminderLists();
    refreshCalendars();
    MacCalendarAutoRecordService& autoRecord = *m_services.autoRecord;
    // Showing the tab switches both automatic recording options off if they are on; the tests
    // avoid writing a value that is already false.
    if (autoRecord.isEnabled())
        autoRecord.setIsEnabled(false);
    if (autoRecord.autoStartOnBegin())
        autoRecord.setAutoStartOnBegin(false);
    // Last, because it is the only step that waits; the calendars and lists are already filled by
    // then. A changed status reaches the view through the signals connected in the constructor.
    co_await m_services.notifications->refreshAuthorizationStatus();
}

void GeneralSettingsTabModel::shown()
{
    QCoro::Task<void> running = appear();
}

}  // namespace tanvo
