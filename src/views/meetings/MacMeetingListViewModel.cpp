/*
 * Holds the state behind the meeting list (query, selection, collapsed sections, open sheets) and
 * turns the stored meetings into the rows the view draws. A change of records, filters, search or
 * sections ends in refreshRows, which groups the items by date, here or on a worker, and passes
 * the sections to showSections, which flattens them into m_rows. Actions on meetings change the
 * data context and save it; the rows are refreshed when m_records reports changed items.
 * Notifications can open a meeting, start a quick recording or show the template picker. The
 * calendar refresh is a coroutine that may outlive this object, so it checks for that after each
 * wait.
 */
#include "views/meetings/MacMeetingListViewModel.h"

#include "audio/MacAudioCaptureService.h"
#include "integrations/CalendarService.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/ColorHex.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"
#include "store/ActionItemsInbox.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/meetings/MeetingListRecords.h"

#include <QCollator>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include <algorithm>

namespace tanvo {

namespace {

using Names = AppNotificationCenter;

// The stored choice is found by this text alone: under another key, saved choices would be ignored
// and the list would go back to "Newest first".
constexpr auto sortOptionKey = "macMeetingListSortOption";
constexpr int openMeetingAutoStartDelayMs = 100;
constexpr int calendarRefreshDaysAhead = 14;

void logWarning(const QString& message)
{
    Log::write(QStringLiteral("⚠️"), QStringLiteral("MacMeetingListView"), message);
}

}  // namespace

// --- Calendar refresh feedback ---------------------------------------------------------------

QString MacMeetingListViewModel::CalendarRefreshFeedback::countsText(qint64 added, qint64 updated, qint64 removed)
{
    // Counts below one are left out: 2, 0 and 1 give "2 added · 1 removed". With nothing to list
    // the text is "Synced".
    QStringList parts;
    if (added >= 1)
        parts.append(QString::number(added) + QStringLiteral(" added"));
    if (updated >= 1)
        parts.append(QString::number(updated) + QStringLiteral(" updated"));
    if (removed >= 1)
        parts.append(QString::number(removed) + QStringLiteral(" removed"));
    return parts.isEmpty() ? QStringLiteral("Synced") : parts.join(QStringLiteral(" \u00B7 "));
}

QString MacMeetingListViewModel::CalendarRefreshFeedback::text() const
{
    switch (kind) {
    case Kind::synced: return countsText(added, updated, removed);
    case Kind::noChanges: return QStringLiteral("Up to date");
    case Kind::unauthorized: return QStringLiteral("Calendar access denied");
    }
    return {};
}

QString MacMeetingListViewModel::CalendarRefreshFeedback::symbol() const
{
    switch (kind) {
    case Kind::synced: return QStringLiteral("checkmark.circle.fill");
    case Kind::noChanges: return QStringLiteral("checkmark");
    case Kind::unauthorized: return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

QString MacMeetingListViewModel::CalendarRefreshFeedback::colorHex() const
{
    switch (kind) {
    case Kind::synced: return QStringLiteral("10B981");
    // An empty colour means the feedback has none of its own; refreshFeedbackColor passes it on as
    // empty.
    case Kind::noChanges: return {};
    case Kind::unauthorized: return QStringLiteral("FF9500");
    }
    return {};
}

// --- Construction --------------------------------------------------------------------------

MacMeetingListViewModel::MacMeetingListViewModel(QObject* parent)
    : QObject(parent),
      m_context(&DataController::shared().mainContext()),
      m_defaults(UserDefaults::standard()),
      m_center(AppNotificationCenter::shared()),
      m_capture(MacAudioCaptureService::shared())
{
    // The fallback is only used in memory; nothing is written to the defaults until a sort option
    // is set.
    m_query.sortOptionRaw = m_defaults.optionalString(QString::fromLatin1(sortOptionKey)).value_or(QStringLiteral("Newest first"));
    // The days are subtracted in local time and converted to UTC afterwards. Across a daylight
    // saving change, 30 times 24 hours in UTC would land on another clock time.
    const QDateTime now = Dates::now();
    // Thirty calendar days back at the same clock time.
    m_query.customRangeStart = now.toLocalTime().addDays(-30).toUTC();
    m_query.customRangeEnd = now;
    readInboxMeetingID();

    // Created before the connections and the first refreshRows, which use it without a null check.
    m_records = std::make_unique<MeetingListRecords>(*m_context, m_collapsedSections);
    // The order matters: a selection whose meeting was removed is dropped first, then a waiting
    // open request may select another, and only then is the selected title compared with its
    // record. The rows come last and so are built with the selection settled.
    connect(m_records.get(), &MeetingListRecords::itemsChanged, this, [this](const QList<QUuid>& removed) {
        if (m_selectedID && removed.contains(*m_selectedID))
            select(std::nullopt, QString());
        // The exchange moves the request out before the call. openMeetingByID resets m_pendingOpen
        // and goes on reading its argument, so a reference into the member itself would dangle;
        // the temporary lives until the call returns.
        if (m_pendingOpen && !m_records->isLoading())
            openMeetingByID(*std::exchange(m_pendingOpen, std::nullopt));
        if (m_selectedID) {
            // Follows a rename of the selected meeting. If the records do not hold it, the last
            // known title stays.
            if (const auto item = m_records->item(*m_selectedID); item && item->title != m_selectedTitle) {
                m_selectedTitle = item->title;
                emit selectedMeetingTitleChanged();
            }
        }
        emit meetingsChanged();
        refreshRows(MacMeetingListRows::UpdateKind::sameQuery);
    });
    // A search through the transcripts of a large store comes in later; the rows show the last
    // search's result until then.
    connect(m_records.get(), &MeetingListRecords::searchFinished, this,
            [this] { refreshRows(MacMeetingListRows::UpdateKind::newQuery); });
    // Just client records are handled here; changes to meetings arrive through m_records.
    connect(m_context.data(), &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Client::schema().name)
            reloadClients();
    });
    // Picks up a sort option or inbox id written elsewhere. The inbox meeting is left out of the
    // count, so a new inbox id changes meetingCount as well as the rows.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(sortOptionKey)) {
            const QString raw = m_defaults.optionalString(key).value_or(QStringLiteral("Newest first"));
            if (raw != m_query.sortOptionRaw) {
                m_query.sortOptionRaw = raw;
                filtersDidChange();
            }
        } else if (key == QLatin1String(ActionItemsInbox::settingsKey)) {
            readInboxMeetingID();
            emit meetingsChanged();
            refreshRows(MacMeetingListRows::UpdateKind::sameQuery);
        }
    });
    // Whichever of the three values changes, the slot reads all of them again, so the rows get one
    // consistent set; setCaptureState ignores a set equal to the last.
    connect(&m_capture, &MacAudioCaptureService::isCapturingChanged, this, &MacMeetingListViewModel::updateCaptureState);
    connect(&m_capture, &MacAudioCaptureService::activeMeetingIDChanged, this, &MacMeetingListViewModel::updateCaptureState);
    connect(&m_capture, &MacAudioCaptureService::isFinalizingTranscriptionChanged, this,
            &MacMeetingListViewModel::updateCaptureState);

    // The capture state goes to the rows before they are first filled. Notifications are observed
    // last, when the records and rows their handlers use are in place.
    reloadClients();
    updateCaptureState();
    refreshRows(MacMeetingListRows::UpdateKind::newQuery);
    observeNotifications();
}

// Defined here because deleting the owned MeetingListRecords needs its complete type, which is
// included above.
MacMeetingListViewModel::~MacMeetingListViewModel() = default;

void MacMeetingListViewModel::observeNotifications()
{
    // Registered in this order; each subscription ends with this view model.
    m_center.addObserver(QString::fromLatin1(Names::macOpenMeetingByID), this,
                         [this](const QVariantMap& userInfo) { openMeetingByID(userInfo); });
    m_center.addObserver(QString::fromLatin1(Names::macPerformQuickRecording), this, [this](const QVariantMap&) {
        setShowTemplatePicker(false);
        quickRecord();
    });
    m_center.addObserver(QString::fromLatin1(Names::macNewMeeting), this,
                         [this](const QVariantMap&) { setShowTemplatePicker(true); });
}

void MacMeetingListViewModel::readInboxMeetingID()
{
    m_query.inboxMeetingID = ActionItemsInbox::storedActionItemsInboxMeetingID();
}

void MacMeetingListViewModel::updateCaptureState()
{
    m_rows.setCaptureState(m_capture.isCapturing(), m_capture.isFinalizingTranscription(), m_capture.activeMeetingID());
}

// --- The derivation into rows --------------------------------------------------------------

int MacMeetingListViewModel::meetingCount() const
{
    // Counted once every meeting is in, not over the first sections alone.
    if (m_records->isPartial())
        return 0;
    // The hidden inbox of stand-alone tasks is no meeting of the list.
    const auto& items = m_records->items();
    return int(std::count_if(items.begin(), items.end(), [this](const MeetingListItemPointer& meeting) {
        return !MeetingList::isInboxMeeting(*meeting, m_query.inboxMeetingID);
    }));
}

// Every route to new rows passes through here. The kind tells the row model whether to reset
// (newQuery) or to move and update single rows (sameQuery).
void MacMeetingListViewModel::refreshRows(MacMeetingListRows::UpdateKind kind, Derivation where)
{
    // One calendar serves both the grouping and the rows' relative dates, so that a row's text
    // fits the section it stands in.
    const ListCalendar calendar = ListCalendar::current();
    m_rows.setCalendar(calendar);
    MeetingListQuery query = m_query;
    // The text and its matches are taken as a pair from the search that last finished.
    // m_query.searchText may already be ahead of it while the user types, and must not be combined
    // with older matches.
    query.searchText = m_records->searchedText();
    query.textMatches = m_records->textMatches();
    // Each call takes a new number, also when it derives on this thread, so a worker still busy
    // with an older state is overruled. If number 7 is on the worker and number 8 is shown here, 7
    // is dropped when it returns.
    const quint64 derivation = ++m_derivation;
    // The first sections read before the others open the list in their own order only: under
    // "Oldest first" the list waits for all of them.
    if (m_records->isPartial() && MeetingList::sortOption(query.sortOptionRaw) == MeetingSortOption::oldestFirst) {
        showSections({}, kind);
        return;
    }
    const QList<MeetingListItemPointer>& items = m_records->items();
    // The worker is used only for a new query over many items, and only if the caller allows it. A
    // change under the same query is shown before this call returns.
    if (where == Derivation::here || kind == MacMeetingListRows::UpdateKind::sameQuery || items.size() < minimumItemsDerivedOnWorker) {
        showSections(MeetingList::groupedSections(items, query, Dates::now(), calendar), kind);
        return;
    }
    // The items are shared, never changed: the worker reads its own copy of the list.
    QtConcurrent::run(WorkerPool::shared(), [items, query, now = Dates::now(), calendar] {
        return MeetingList::groupedSections(items, query, now, calendar);
    }).then(this, [this, derivation, kind](QList<MeetingListSection> sections) {
        // The continuation runs on this object's thread, so m_derivation needs no lock, and it
        // does not run if the object is gone by then.
        if (derivation == m_derivation)
            showSections(std::move(sections), kind);
    });
}

void MacMeetingListViewModel::showSections(QList<MeetingListSection> sections, MacMeetingListRows::UpdateKind kind)
{
    m_sections = std::move(sections);
    QList<MeetingListEntry> entries;
    // One entry per section header plus the meetings of the expanded sections: sections of 3 and 5
    // meetings, the second collapsed, need 2 + 3 = 5 entries.
    qsizetype total = m_sections.size();
    for (const MeetingListSection& section : m_sections)
        total += isSectionCollapsed(section.group) ? 0 : section.meetings.size();
    entries.reserve(total);
    for (const MeetingListSection& section : m_sections) {
        MeetingListEntry header;
        header.kind = MeetingListEntry::Kind::header;
        header.group = section.group;
        // Set for collapsed sections too, whose header still shows how many meetings it hides.
        header.count = section.meetings.size();
        header.isExpanded = !isSectionCollapsed(section.group);
        entries.append(header);
        if (!header.isExpanded)
            continue;
        for (const MeetingListItemPointer& meeting : section.meetings) {
            MeetingListEntry row;
            row.group = section.group;
            row.meeting = meeting;
            entries.append(row);
        }
    }
    m_rows.setEntries(std::move(entries), kind);
    // Sections are tested, not entries, so a list with every section collapsed still counts as
    // filled. Loading comes before the count because meetingCount() is 0 while the records are
    // partial, which would otherwise read as "empty". What remains is "noMatches": there are
    // meetings, but the query hides them all.
    const QString state = !m_sections.isEmpty()                                    ? QStringLiteral("sections")
                        : m_records->isLoading()                                    ? QStringLiteral("loading")
                        : meetingCount() == 0                                       ? QStringLiteral("empty")
                                                                                    : QStringLiteral("noMatches");
    if (state != m_listState) {
        m_listState = state;
        emit listStateChanged();
    }
}

void MacMeetingListViewModel::filtersDidChange()
{
    // Shared by changes of client, date range and sort option, so all three signals go out
    // whichever of them changed.
    emit filtersChanged();
    emit clientChipChanged();
    emit dateRangeLabelChanged();
    refreshRows(MacMeetingListRows::UpdateKind::newQuery, Derivation::onWorkerWhenLarge);
}

void MacMeetingListViewModel::toggleSection(const QString& groupRaw)
{
    for (MeetingDateGroup group : allMeetingDateGroups()) {
        if (rawValue(group) == groupRaw) {
            // Each group has one bit, at the position of its number: for group 2 the mask goes
            // from 0 to 4, and back to 0 on the next toggle. The refresh under the same query then
            // inserts or removes just that section's rows. Text that names no group changes
            // nothing.
            m_collapsedSections ^= 1u << unsigned(group);
            refreshRows(MacMeetingListRows::UpdateKind::sameQuery);
            return;
        }
    }
}

// --- Search and filters --------------------------------------------------------------------

void MacMeetingListViewModel::setSearchText(const QString& text)
{
    if (text == m_query.searchText)
        return;
    m_query.searchText = text;
    emit searchTextChanged();
    // The rows are not refreshed here; that happens when the records signal searchFinished.
    m_records->search(text);
}

bool MacMeetingListViewModel::isSearching() const
{
    return m_records->isSearching();
}

QString MacMeetingListViewModel::clientFilterText() const
{
    return m_query.clientFilter ? uuidText(*m_query.clientFilter) : QString();
}

void MacMeetingListViewModel::setClientFilterText(const QString& id)
{
    // Text that is not an id yields no value, which clears the filter.
    setClientFilter(uuidFromText(id));
}

void MacMeetingListViewModel::setClientFilter(const std::optional<QUuid>& id)
{
    if (id == m_query.clientFilter)
        return;
    m_query.clientFilter = id;
    filtersDidChange();
}

void MacMeetingListViewModel::reloadClients()
{
    QList<std::shared_ptr<Client>> clients;
    try {
        clients = m_context->fetch<Client>();
    } catch (const StoreError& error) {
        // After a failed fetch the client list becomes empty, rather than staying at its previous
        // content.
        logWarning(QString::fromUtf8(error.what()));
    }
    // Numeric mode puts "Client 2" before "Client 10", and case is ignored. The stable sort keeps
    // clients with equal names in the order they were fetched.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(clients.begin(), clients.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a->name(), b->name()) < 0; });
    m_clients = std::move(clients);
    emit clientsChanged();
    // The chip shows a client's name, which may have changed although the filter did not.
    emit clientChipChanged();
}

std::shared_ptr<Client> MacMeetingListViewModel::selectedClient() const
{
    if (!m_query.clientFilter)
        return nullptr;
    // A filter whose client is not in the loaded list gives nullptr, the same as no filter, so
    // callers must handle both.
    for (const auto& client : m_clients) {
        if (client->id() == *m_query.clientFilter)
            return client;
    }
    return nullptr;
}

QVariantList MacMeetingListViewModel::clientOptions() const
{
    QVariantList options;
    for (const auto& client : m_clients)
        options.append(QVariantMap{{QStringLiteral("id"), uuidText(client->id())},
                                   {QStringLiteral("name"), client->displayName()},
                                   {QStringLiteral("isSelected"), m_query.clientFilter == client->id()}});
    return options;
}

QString MacMeetingListViewModel::clientChipLabel() const
{
    const auto client = selectedClient();
    return client ? client->displayName() : QStringLiteral("All clients");
}

void MacMeetingListViewModel::setDateRangeFilter(DateRangeFilter filter)
{
    if (filter == m_query.dateRange)
        return;
    m_query.dateRange = filter;
    filtersDidChange();
}

void MacMeetingListViewModel::chooseDateRange(const QString& raw)
{
    for (DateRangeFilter filter : allDateRangeFilters()) {
        if (rawValue(filter) == raw) {
            // Choosing the custom range when it is already set returns early from this call, yet
            // the popover below still opens to edit the dates.
            setDateRangeFilter(filter);
            if (filter == DateRangeFilter::custom)
                setShowCustomRangePopover(true);
            return;
        }
    }
}

QVariantList MacMeetingListViewModel::dateRangeOptions() const
{
    QVariantList options;
    for (DateRangeFilter filter : allDateRangeFilters())
        options.append(QVariantMap{{QStringLiteral("raw"), rawValue(filter)},
                                   {QStringLiteral("symbol"), symbolName(filter)},
                                   {QStringLiteral("isSelected"), filter == m_query.dateRange}});
    return options;
}

QString MacMeetingListViewModel::dateRangeLabel(DateRangeFilter filter, const QDateTime& start, const QDateTime& end,
                                               const QString& locale)
{
    // The fixed ranges show their own name; the custom one shows its two dates joined by a dash.
    if (filter != DateRangeFilter::custom)
        return rawValue(filter);
    return DateFormat::shortDate(start, locale) + QStringLiteral(" \u2013 ") + DateFormat::shortDate(end, locale);
}

QString MacMeetingListViewModel::dateRangeLabel() const
{
    return dateRangeLabel(m_query.dateRange, m_query.customRangeStart, m_query.customRangeEnd);
}

void MacMeetingListViewModel::setCustomRangeStart(const QDateTime& time)
{
    if (!time.isValid() || time == m_query.customRangeStart)
        return;
    m_query.customRangeStart = time;
    emit customRangeChanged();
    emit dateRangeLabelChanged();
    // The dates affect the rows only under the custom filter. Under another one they are kept for
    // later, and the list is not derived again.
    if (m_query.dateRange == DateRangeFilter::custom)
        refreshRows(MacMeetingListRows::UpdateKind::newQuery, Derivation::onWorkerWhenLarge);
}

void MacMeetingListViewModel::setCustomRangeEnd(const QDateTime& time)
{
    if (!time.isValid())
        return;
    // The end never falls before the start: with a start on 10 March, an end on 5 March becomes
    // the start's own time. The comparison below uses the bounded value, so repeating such a
    // choice sends no signals.
    const QDateTime bounded = std::max(time, m_query.customRangeStart);
    if (bounded == m_query.customRangeEnd)
        return;
    m_query.customRangeEnd = bounded;
    emit customRangeChanged();
    emit dateRangeLabelChanged();
    if (m_query.dateRange == DateRangeFilter::custom)
        refreshRows(MacMeetingListRows::UpdateKind::newQuery, Derivation::onWorkerWhenLarge);
}

QString MacMeetingListViewModel::customRangeStartText() const
{
    return DateFormat::shortDate(m_query.customRangeStart);
}

QString MacMeetingListViewModel::customRangeEndText() const
{
    return DateFormat::shortDate(m_query.customRangeEnd);
}

namespace {

// Replaces the calendar day and keeps the local clock time: 14:30 on 3 May moved to 10 May is
// 14:30 on 10 May. The time is read in local time because the day given is a local one.
QDateTime onDay(const QDateTime& time, const QDate& day)
{
    const QDateTime local = time.toLocalTime();
    return QDateTime(day, local.time(), Qt::LocalTime).toUTC();
}

}  // namespace

void MacMeetingListViewModel::setCustomRangeStartDay(const QDate& day)
{
    if (day.isValid())
        setCustomRangeStart(onDay(m_query.customRangeStart, day));
}

void MacMeetingListViewModel::setCustomRangeEndDay(const QDate& day)
{
    if (day.isValid())
        setCustomRangeEnd(onDay(m_query.customRangeEnd, day));
}

bool MacMeetingListViewModel::isSelectableEndDay(const QDate& day) const
{
    // Compares local days, not times, so the start day itself can be chosen for a range within one
    // day.
    return day >= m_query.customRangeStart.toLocalTime().date();
}

void MacMeetingListViewModel::setShowCustomRangePopover(bool show)
{
    if (show == m_showCustomRangePopover) {
        // Choosing "Custom…" again while it is shown opens it again: the view re-reads the flag.
        if (show)
            emit showCustomRangePopoverChanged();
        return;
    }
    m_showCustomRangePopover = show;
    emit showCustomRangePopoverChanged();
}

void MacMeetingListViewModel::setSortOptionRaw(const QString& raw)
{
    if (raw == m_query.sortOptionRaw)
        return;
    // Set before the defaults are written: the valueChanged handler compares the stored text with
    // this field, finds them equal and does not derive the list a second time.
    m_query.sortOptionRaw = raw;
    m_defaults.setValue(QString::fromLatin1(sortOptionKey), raw);
    filtersDidChange();
}

QColor MacMeetingListViewModel::sortChipTint()
{
    return colorFromHex(u"6366F1");
}

QVariantList MacMeetingListViewModel::sortOptions() const
{
    QVariantList options;
    const MeetingSortOption current = sortOption();
    for (MeetingSortOption option : allMeetingSortOptions())
        options.append(QVariantMap{{QStringLiteral("raw"), rawValue(option)},
                                   {QStringLiteral("symbol"), symbolName(option)},
                                   {QStringLiteral("isSelected"), option == current}});
    return options;
}

void MacMeetingListViewModel::clearFilters()
{
    // The search text and the custom range's dates are not filters in this sense: they neither
    // count as a change nor get cleared.
    const bool changed = m_query.clientFilter || m_query.dateRange != DateRangeFilter::all
                      || m_query.sortOptionRaw != QStringLiteral("Newest first");
    if (!changed)
        return;
    m_query.clientFilter.reset();
    m_query.dateRange = DateRangeFilter::all;
    // The defaults are written only when the sort option really changes, not when just a client or
    // date filter is cleared.
    if (m_query.sortOptionRaw != QStringLiteral("Newest first")) {
        m_query.sortOptionRaw = QStringLiteral("Newest first");
        m_defaults.setValue(QString::fromLatin1(sortOptionKey), m_query.sortOptionRaw);
    }
    filtersDidChange();
}

// --- Selection and sheets ------------------------------------------------------------------

QString MacMeetingListViewModel::selectedMeetingID() const
{
    return m_selectedID ? uuidText(*m_selectedID) : QString();
}

// Every change of selection goes through here, which keeps the id, the highlighted row and the
// title together. Selecting the same meeting under a new title sends only the title's signal; an
// empty id with an empty title clears the selection.
void MacMeetingListViewModel::select(const std::optional<QUuid>& id, const QString& title)
{
    const bool changed = id != m_selectedID;
    m_selectedID = id;
    m_rows.setSelectedMeetingID(id);
    if (changed)
        emit selectionChanged();
    if (title != m_selectedTitle) {
        m_selectedTitle = title;
        emit selectedMeetingTitleChanged();
    }
}

void MacMeetingListViewModel::selectMeeting(const QString& meetingID)
{
    const auto id = uuidFromText(meetingID);
    if (!id)
        return;
    // Looks in the loaded records, not in the store; an id they do not hold leaves the selection
    // as it is.
    if (const auto item = m_records->item(*id))
        select(item->id, item->title);
}

void MacMeetingListViewModel::setShowTemplatePicker(bool show)
{
    if (show == m_showTemplatePicker)
        return;
    m_showTemplatePicker = show;
    emit showTemplatePickerChanged();
}

void MacMeetingListViewModel::templateMeetingCreated(const QString& meetingID)
{
    // Asks the store itself, so it does not depend on the records having taken in the new meeting.
    // The picker closes even if the meeting is not found.
    if (const auto meeting = fetchMeeting(meetingID))
        select(meeting->id(), meeting->title());
    setShowTemplatePicker(false);
}

void MacMeetingListViewModel::openMeetingByID(const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(QString::fromLatin1(Names::meetingIDKey));
    // Notification data is untyped, so an id of another type, even a QUuid, is ignored rather than
    // converted.
    if (value.typeId() != QMetaType::QString)
        return;
    const QString text = value.toString();
    const auto id = uuidFromText(text);
    if (!id)
        return;
    // Every stored meeting counts, also those the filters hide and the inbox. A large store is
    // still being read when a notification opens the list: the request waits for the records.
    const auto item = m_records->item(*id);
    // Only one request can wait, and a later one replaces it. Once loading is over, an unknown id
    // is dropped instead of being kept for good.
    if (!item) {
        if (m_records->isLoading())
            m_pendingOpen = userInfo;
        return;
    }
    m_pendingOpen.reset();
    select(item->id, item->title);
    const QVariant autoStart = userInfo.value(QString::fromLatin1(Names::autoStartRecordingKey));
    // The type is checked because toBool() would also convert other values, such as the text
    // "true" or a number.
    if (autoStart.typeId() == QMetaType::Bool && autoStart.toBool())
        postAutoStart(text, openMeetingAutoStartDelayMs);
}

void MacMeetingListViewModel::postAutoStart(const QString& meetingID, int delayMs)
{
    // Scheduled on the centre: the request still goes out when this view closes meanwhile.
    AppNotificationCenter* center = &m_center;
    // Captures the centre and a copy of the id but not this object, which may be gone when the
    // timer fires.
    QTimer::singleShot(delayMs, center, [center, meetingID] {
        center->post(QString::fromLatin1(Names::macAutoStartCaptureForMeeting),
                     {{QString::fromLatin1(Names::meetingIDKey), meetingID}});
    });
}

// --- Actions on meetings -------------------------------------------------------------------

std::shared_ptr<Meeting> MacMeetingListViewModel::fetchMeeting(const QUuid& id) const
{
    if (!m_context)
        return nullptr;
    try {
        // A missing meeting and a store error both come back as nullptr, so callers need one
        // check; only the error is logged.
        const auto found = m_context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), id).limitTo(1));
        return found.isEmpty() ? nullptr : found.front();
    } catch (const StoreError& error) {
        logWarning(QString::fromUtf8(error.what()));
        return nullptr;
    }
}

std::shared_ptr<Meeting> MacMeetingListViewModel::fetchMeeting(const QString& meetingID) const
{
    const auto id = uuidFromText(meetingID);
    return id ? fetchMeeting(*id) : nullptr;
}

void MacMeetingListViewModel::saveIgnoringErrors()
{
    try {
        m_context->save();
    } catch (const StoreError& error) {
        // The change stays in the data context; the next save that works writes it.
        logWarning(QStringLiteral("Save failed: ") + QString::fromUtf8(error.what()));
    }
}

QString MacMeetingListViewModel::quickRecordingTitle(const QDateTime& time, const QString& locale)
{
    return QStringLiteral("Meeting \u2014 ") + DateFormat::withPattern(time, QStringLiteral("EEE, MMM d \u2022 h:mm a"), locale);
}

void MacMeetingListViewModel::quickRecord()
{
    if (!m_context)
        return;
    auto meeting = Meeting::create(QUuid::createUuid(), quickRecordingTitle(Dates::now()), std::nullopt, std::nullopt,
                                   MeetingStatus::scheduled, {}, QString(), {});
    m_context->insert(meeting);
    saveIgnoringErrors();
    // The new row shows on this turn; its detail opens on the next one, and the request to record
    // follows it. Over a large store, the save with the list's update and the detail's making
    // held the window for longer than either does alone.
    const QUuid id = meeting->id();
    // The id and title are captured by value, and the timer is tied to this object, so nothing is
    // selected after it is destroyed. This call must stay ahead of postAutoStart: with equal
    // delays, the selection queued first also runs first.
    QTimer::singleShot(0, this, [this, id, title = meeting->title()] { select(id, title); });
    postAutoStart(uuidText(id), 0);
}

void MacMeetingListViewModel::duplicateMeeting(const QString& meetingID)
{
    const auto source = fetchMeeting(meetingID);
    if (!source)
        return;
    auto copy = Meeting::create(QUuid::createUuid(), source->title() + QStringLiteral(" (Copy)"), std::nullopt, std::nullopt,
                                MeetingStatus::scheduled, {}, QString(), {});
    // Title, transcript and summary are what the copy takes from its source. It has an id of its
    // own and begins as scheduled, whatever the source's status.
    copy->setTranscript(source->transcript());
    copy->setSummary(source->summary());
    m_context->insert(copy);
    saveIgnoringErrors();
}

QString MacMeetingListViewModel::deleteConfirmationMessage(const QString& meetingID) const
{
    const auto meeting = fetchMeeting(meetingID);
    // The empty text tells the caller that there is no such meeting to confirm.
    if (!meeting)
        return {};
    const QString title = meeting->title().isEmpty() ? QStringLiteral("Untitled Meeting") : meeting->title();
    // For a meeting "Standup" with audio the whole reads: “Standup” and its recording will be
    // deleted. This can’t be undone.
    const QString what = meeting->hasAudio() ? QStringLiteral("” and its recording will be deleted.")
                                             : QStringLiteral("” will be deleted.");
    return u'“' + title + what + QStringLiteral(" This can’t be undone.");
}

void MacMeetingListViewModel::deleteMeeting(const QString& meetingID)
{
    const auto meeting = fetchMeeting(meetingID);
    if (!meeting)
        return;
    // A later calendar sync must not bring a deleted import back.
    CalendarService::shared().dismissImport(*meeting);
    // Cleared before the removal, so the view lets go of the meeting while it still exists. For
    // meetings removed elsewhere, the itemsChanged handler does the same afterwards.
    if (m_selectedID == meeting->id())
        select(std::nullopt, QString());
    m_context->remove(meeting);
    saveIgnoringErrors();
}

void MacMeetingListViewModel::toggleFavorite(const QString& meetingID)
{
    const auto meeting = fetchMeeting(meetingID);
    if (!meeting)
        return;
    meeting->setIsFavorite(!meeting->isFavorite());
    saveIgnoringErrors();
}

// --- Calendar refresh ----------------------------------------------------------------------

void MacMeetingListViewModel::setRefreshing(bool refreshing)
{
    if (refreshing == m_isRefreshingCalendar)
        return;
    m_isRefreshingCalendar = refreshing;
    emit isRefreshingCalendarChanged();
}

void MacMeetingListViewModel::startCalendarRefresh()
{
    refreshCalendar();
}

QCoro::Task<void> MacMeetingListViewModel::refreshCalendar()
{
    // The flag stays set across the waits below, so a second request made meanwhile returns at
    // once. Each path that ends with this object alive has to reset it, or later refreshes would
    // be refused.
    if (m_isRefreshingCalendar)
        co_return;
    setRefreshing(true);
    if (m_refreshFeedback) {
        m_refreshFeedback.reset();
        emit refreshFeedbackChanged();
    }
    // Kept in the coroutine's own frame, so it can still be tested when the object was destroyed
    // during a wait. No member may be touched after a co_await before that test.
    QPointer<MacMeetingListViewModel> self(this);
    CalendarService& service = CalendarService::shared();
    service.setModelContext(m_context);
    // The status is read anew on each refresh, so access granted or withdrawn since the last one
    // counts before isAuthorized() is asked.
    service.setAuthorizationStatus(service.currentSystemStatus());
    if (!service.isAuthorized()) {
        const bool granted = co_await service.requestAccess();
        if (!self)
            co_return;
        if (!granted) {
            showRefreshFeedback({CalendarRefreshFeedback::Kind::unauthorized});
            setRefreshing(false);
            co_return;
        }
    }
    const CalendarService::ForceSyncResult result = co_await service.forceSync(calendarRefreshDaysAhead);
    if (!self)
        co_return;
    // The cast on the first term makes the whole sum 64-bit. A total of 0 reads "Up to date"; from
    // 1 on, at least one count is positive, so the text lists real numbers.
    const qint64 total = qint64(result.added) + result.updated + result.removed;
    if (total < 1)
        showRefreshFeedback({CalendarRefreshFeedback::Kind::noChanges});
    else
        showRefreshFeedback({CalendarRefreshFeedback::Kind::synced, result.added, result.updated, result.removed});
    // Reset after the feedback is set, so the view passes from the busy state straight to the
    // result.
    setRefreshing(false);
}

void MacMeetingListViewModel::showRefreshFeedback(const CalendarRefreshFeedback& feedback)
{
    m_refreshFeedback = feedback;
    emit refreshFeedbackChanged();
    // Each feedback clears whatever feedback is showing when its time is up.
    QTimer::singleShot(m_feedbackDurationMs, this, [this] {
        // Already empty if a new refresh or the timer of an earlier feedback has cleared it; no
        // second signal is sent then.
        if (!m_refreshFeedback)
            return;
        m_refreshFeedback.reset();
        emit refreshFeedbackChanged();
    });
}

QString MacMeetingListViewModel::refreshFeedbackText() const
{
    return m_refreshFeedback ? m_refreshFeedback->text() : QString();
}

QString MacMeetingListViewModel::refreshFeedbackSymbol() const
{
    return m_refreshFeedback ? m_refreshFeedback->symbol() : QString();
}

QString MacMeetingListViewModel::refreshFeedbackColor() const
{
    // Empty both without feedback and for feedback without a colour. The '#' is added only to real
    // digits, as a lone '#' is no colour.
    const QString hex = m_refreshFeedback ? m_refreshFeedback->colorHex() : QString();
    return hex.isEmpty() ? QString() : u'#' + hex;
}

}  // namespace tanvo
