/*
 * Turns meetings into the rows and dated sections of the meeting list. A meeting, or a row of
 * stored field values, first becomes a light item that carries its sort date and its case-folded
 * search texts, so filtering and most sorting work without the full record. A query then runs in a
 * fixed order: filter, sort, and split into day groups, where each group keeps the sorted order.
 * The filters and groups all measure days against one passed-in moment and calendar. A separate
 * path works on bare id and date keys and picks the ids that fill the first sections, so that a
 * caller can start with part of the list.
 */
#include "views/meetings/MeetingListDerivation.h"

#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/ParallelMap.h"
#include "platform/Text.h"
#include "store/ActionItemsInbox.h"
#include "store/FetchedValues.h"
#include "views/meetings/MeetingRowPresentation.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

namespace tanvo {

namespace {

struct DateRangeInfo {
    DateRangeFilter filter;
    const char* raw;
    const char* symbol;
};
// Looked up by the enum's numeric value, so the entries must stand in the enum's order without
// gaps. A new filter needs its entry at the matching position.
constexpr std::array dateRanges{
    DateRangeInfo{DateRangeFilter::all, "All time", "infinity"},
    DateRangeInfo{DateRangeFilter::today, "Today", "sun.max"},
    DateRangeInfo{DateRangeFilter::last7, "Last 7 days", "calendar.badge.clock"},
    DateRangeInfo{DateRangeFilter::last30, "Last 30 days", "calendar"},
    DateRangeInfo{DateRangeFilter::thisMonth, "This month", "calendar.circle"},
    DateRangeInfo{DateRangeFilter::lastMonth, "Last month", "calendar.circle.fill"},
    DateRangeInfo{DateRangeFilter::thisQuarter, "This quarter", "chart.bar"},
    DateRangeInfo{DateRangeFilter::custom, "Custom\u2026", "calendar.badge.plus"},
};

struct SortInfo {
    MeetingSortOption option;
    const char* raw;
    const char* symbol;
};
// Also indexed by enum value. The raw texts are parsed back by meetingSortOptionFromRaw, so
// rewording one makes a query that holds the old text fall back to newest first.
constexpr std::array sortOptions{
    SortInfo{MeetingSortOption::newestFirst, "Newest first", "arrow.down.circle"},
    SortInfo{MeetingSortOption::oldestFirst, "Oldest first", "arrow.up.circle"},
    SortInfo{MeetingSortOption::earliestInGroup, "Earliest in group", "clock"},
    SortInfo{MeetingSortOption::latestInGroup, "Latest in group", "clock.fill"},
    SortInfo{MeetingSortOption::recentlyUpdated, "Recently updated", "clock.arrow.circlepath"},
    SortInfo{MeetingSortOption::titleAscending, "Title A-Z", "textformat.abc"},
    SortInfo{MeetingSortOption::titleDescending, "Title Z-A", "textformat.abc.dottedunderline"},
    SortInfo{MeetingSortOption::longestFirst, "Longest first", "hourglass.bottomhalf.filled"},
    SortInfo{MeetingSortOption::shortestFirst, "Shortest first", "hourglass.tophalf.filled"},
};

struct GroupInfo {
    MeetingDateGroup group;
    const char* raw;
    const char* symbol;
    // Hex digits without a leading '#'.
    const char* accent;
};
// The order counts twice: each entry sits at its enum value, and the list shows its sections from
// first to last entry. firstSectionsMeetings fills its sections in this order too.
constexpr std::array dateGroups{
    GroupInfo{MeetingDateGroup::upcoming, "Upcoming", "calendar.badge.clock", "8B5CF6"},
    GroupInfo{MeetingDateGroup::today, "Today", "sun.max.fill", "F59E0B"},
    GroupInfo{MeetingDateGroup::yesterday, "Yesterday", "clock.arrow.circlepath", "0EA5E9"},
    GroupInfo{MeetingDateGroup::thisWeek, "This Week", "calendar", "10B981"},
    GroupInfo{MeetingDateGroup::thisMonth, "This Month", "calendar.circle.fill", "6366F1"},
    GroupInfo{MeetingDateGroup::earlier, "Earlier", "archivebox.fill", "64748B"},
};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The day boundaries of one evaluation, in milliseconds since 1970, so that sorting thousands of
// meetings into sections compares numbers instead of converting dates.
struct DayBoundaries {
    qint64 now = 0;
    qint64 startOfToday = 0;
    qint64 startOfTomorrow = 0;
    qint64 startOfYesterday = 0;
    qint64 startOfWeek = 0;
    qint64 startOfMonth = 0;

    // Each boundary is the start of a calendar day, found by stepping dates and not by adding 24
    // hours, because a day on which the clocks change is 23 or 25 hours long.
    DayBoundaries(const QDateTime& current, const ListCalendar& calendar)
    {
        const QDate today = calendar.dayOf(current);
        // Days since the week began, from 0 to 6; adding 7 keeps the remainder from going
        // negative. On a Wednesday (3) with weeks starting on Sunday (7), (3 - 7 + 7) % 7 = 3, so
        // the week began three days ago; with Monday (1) it gives 2.
        const int weekOffset = (today.dayOfWeek() - int(calendar.firstWeekday) + 7) % 7;
        now = current.toMSecsSinceEpoch();
        startOfToday = calendar.startOfDay(today).toMSecsSinceEpoch();
        startOfTomorrow = calendar.startOfDay(today.addDays(1)).toMSecsSinceEpoch();
        startOfYesterday = calendar.startOfDay(today.addDays(-1)).toMSecsSinceEpoch();
        startOfWeek = calendar.startOfDay(today.addDays(-weekOffset)).toMSecsSinceEpoch();
        startOfMonth = calendar.startOfDay(QDate(today.year(), today.month(), 1)).toMSecsSinceEpoch();
    }

    // The checks depend on their order, since the later ones test only a lower bound. With now at
    // Wednesday 14:00 and weeks from Monday, Wednesday 18:00 is today, Thursday is upcoming,
    // Tuesday is yesterday and Monday is this week.
    MeetingDateGroup group(qint64 date) const
    {
        // Comes before the comparison with now, so that a meeting later today counts as today and
        // not as upcoming.
        if (date >= startOfToday && date < startOfTomorrow)
            return MeetingDateGroup::today;
        if (date > now)
            return MeetingDateGroup::upcoming;
        if (date >= startOfYesterday && date < startOfToday)
            return MeetingDateGroup::yesterday;
        // Dates from today on have already returned, so this takes what is left of the week before
        // yesterday. Early in a month the week may reach back into the previous month, and those
        // days still land here.
        if (date >= startOfWeek)
            return MeetingDateGroup::thisWeek;
        if (date >= startOfMonth)
            return MeetingDateGroup::thisMonth;
        return MeetingDateGroup::earlier;
    }
};

// From the first of the month to the first of the next; only the year and month of the given day
// matter.
DateInterval monthContaining(const QDate& day, const ListCalendar& calendar)
{
    const QDate first(day.year(), day.month(), 1);
    return {calendar.startOfDay(first), calendar.startOfDay(first.addMonths(1))};
}


// Fills the derived fields that filtering and sorting read in place of the originals. It must run
// after the title, tags, client name and dates are set, and again if one of them changes, or the
// item is searched and sorted by old values.
void setSearchFields(MeetingListItem& item)
{
    item.effectiveDateMs = item.effectiveDate().toMSecsSinceEpoch();
    item.foldedSearchFields = {Text::caseFoldedUtf8(item.title), Text::caseFoldedUtf8(item.tagsString),
                               Text::caseFoldedUtf8(item.clientName)};
}

}  // namespace

QString rawValue(DateRangeFilter filter)
{
    return text(dateRanges[size_t(filter)].raw);
}

QString symbolName(DateRangeFilter filter)
{
    return text(dateRanges[size_t(filter)].symbol);
}

QList<DateRangeFilter> allDateRangeFilters()
{
    QList<DateRangeFilter> all;
    for (const auto& info : dateRanges)
        all.append(info.filter);
    return all;
}

QString rawValue(MeetingSortOption option)
{
    return text(sortOptions[size_t(option)].raw);
}

QString symbolName(MeetingSortOption option)
{
    return text(sortOptions[size_t(option)].symbol);
}

QList<MeetingSortOption> allMeetingSortOptions()
{
    QList<MeetingSortOption> all;
    for (const auto& info : sortOptions)
        all.append(info.option);
    return all;
}

// Compares as Latin-1, which holds as long as the raw texts of the sort options stay plain ASCII.
// The match is exact, including case; unknown or empty text gives no option.
std::optional<MeetingSortOption> meetingSortOptionFromRaw(QStringView raw)
{
    for (const auto& info : sortOptions) {
        if (raw == QLatin1String(info.raw))
            return info.option;
    }
    return std::nullopt;
}

QString rawValue(MeetingDateGroup group)
{
    return text(dateGroups[size_t(group)].raw);
}

QString symbolName(MeetingDateGroup group)
{
    return text(dateGroups[size_t(group)].symbol);
}

QString accentHex(MeetingDateGroup group)
{
    return text(dateGroups[size_t(group)].accent);
}

QList<MeetingDateGroup> allMeetingDateGroups()
{
    QList<MeetingDateGroup> all;
    for (const auto& info : dateGroups)
        all.append(info.group);
    return all;
}

namespace {

// What tells one text from another without keeping it: its length and its hash.
size_t fingerprintOf(const QString& text)
{
    return qHashMulti(0, text.size(), text);
}

}  // namespace

// --- MeetingListItem -----------------------------------------------------------------------

const QStringList& MeetingListItem::storedFields()
{
    static const QStringList fields{
        QStringLiteral("id"),         QStringLiteral("title"),          QStringLiteral("createdAt"),
        QStringLiteral("updatedAt"),  QStringLiteral("startTime"),      QStringLiteral("endTime"),
        QStringLiteral("statusRaw"),  QStringLiteral("location"),       QStringLiteral("tagsString"),
        QStringLiteral("participantsString"), QStringLiteral("actionItemsJSON"), QStringLiteral("clientId"),
        QStringLiteral("clientName"), QStringLiteral("audioDuration"),  QStringLiteral("isFavorite"),
        QStringLiteral("isCalendarImport"),
    };
    return fields;
}

// fromValues takes these two only as yes or no, whether there is a text, so the item never holds
// the text itself.
const QStringList& MeetingListItem::filledFields()
{
    static const QStringList fields{QStringLiteral("transcript"), QStringLiteral("summary")};
    return fields;
}

// Expects the values of storedFields followed by those of filledFields. A list that is too short
// does no harm to the reading: a missing position yields an invalid variant, which becomes an
// empty or default field.
MeetingListItem MeetingListItem::fromValues(const QVariantList& values)
{
    MeetingListItem item;
    item.id = values.value(0).toUuid();
    item.title = values.value(1).toString();
    item.createdAt = values.value(2).toDateTime();
    item.updatedAt = values.value(3).toDateTime();
    item.startTime = optionalDateValue(values.value(4));
    item.endTime = optionalDateValue(values.value(5));
    item.statusRaw = values.value(6).toString();
    item.location = values.value(7).toString();
    item.tagsString = values.value(8).toString();
    item.participantsString = values.value(9).toString();
    const QString actionItemsJSON = values.value(10).toString();
    item.actionItemCount = MeetingRowPresentation::actionItemCount(actionItemsJSON);
    item.actionItemsFingerprint = fingerprintOf(actionItemsJSON);
    item.clientId = optionalUuidValue(values.value(11));
    item.clientName = values.value(12).toString();
    const QVariant duration = values.value(13);
    // A null would convert to 0, so it is left out here to keep "no recording length" apart from a
    // length of zero.
    if (duration.isValid() && !duration.isNull())
        item.audioDuration = duration.toDouble();
    item.isFavorite = values.value(14).toBool();
    item.isCalendarImport = values.value(15).toBool();
    item.hasTranscript = values.value(16).toBool();
    item.hasSummary = values.value(17).toBool();
    setSearchFields(item);
    return item;
}

// Makes the item from a live record. The previous item of the same meeting, if given, lends its
// action item count and transcript flag where working them out again would mean parsing or a store
// query; null is allowed and means everything is worked out.
MeetingListItem MeetingListItem::fromMeeting(const Meeting& meeting, const MeetingListItem* previous)
{
    MeetingListItem item;
    item.id = meeting.id();
    item.title = meeting.title();
    item.createdAt = meeting.createdAt();
    item.updatedAt = meeting.updatedAt();
    item.startTime = meeting.startTime();
    item.endTime = meeting.endTime();
    item.statusRaw = meeting.statusRaw();
    item.location = meeting.location();
    item.tagsString = meeting.tagsString();
    item.participantsString = meeting.participantsString();
    // An edit of a long list whose text is still to be made has its list: counted as it is.
    if (const std::optional<QList<ActionItem>> awaiting = meeting.actionItemsAwaitingText()) {
        // The fingerprint is not set on this path, because the text it would describe does not
        // exist yet. The next item made from this one therefore finds nothing to compare with and
        // counts afresh.
        item.actionItemCount = awaiting->size();
    } else {
        // The saves of thousands of meetings that left their items alone (addresses filled in)
        // count none of them again.
        item.actionItemsFingerprint = fingerprintOf(meeting.actionItemsJSON());
        // All three conditions are needed: an item of another meeting must not lend its count, and
        // one without a fingerprint says nothing about the text it was counted from.
        const bool counted = previous && previous->id == item.id && previous->actionItemsFingerprint
                             && previous->actionItemsFingerprint == item.actionItemsFingerprint;
        item.actionItemCount = counted ? previous->actionItemCount : meeting.actionItems().size();
    }
    item.clientId = meeting.clientId();
    item.clientName = meeting.clientName();
    item.audioDuration = meeting.audioDuration();
    item.isFavorite = meeting.isFavorite();
    item.isCalendarImport = meeting.isCalendarImport();
    // A transcript is read from the store on its first use: a save of thousands of meetings
    // (addresses filled in) read every one of them, a query each, only to see that it is there.
    const bool transcriptUnread = meeting.context() && !meeting.isExternalLoaded(Meeting::index(Meeting::Field::transcript));
    // The earlier flag is reused only while the transcript has not been loaded. Once it is loaded,
    // or without a previous item of this meeting, the text itself decides, which may read it from
    // the store.
    item.hasTranscript = previous && previous->id == item.id && transcriptUnread ? previous->hasTranscript
                                                                                  : !meeting.transcript().isEmpty();
    item.hasSummary = !meeting.summary().isEmpty();
    setSearchFields(item);
    return item;
}

// The date by which a meeting is sorted, filtered and grouped: its start if it has one, otherwise
// its creation. firstSectionsMeetings repeats this rule on stored values, so the two must change
// together.
QDateTime MeetingListItem::effectiveDate() const
{
    return startTime.value_or(createdAt);
}

// In seconds. A recorded length above zero wins over the planned times: a meeting set for 10:00 to
// 11:00 with 1500 seconds of audio counts as 1500, and without audio as 3600. With neither it is
// 0.
double MeetingListItem::effectiveDuration() const
{
    if (audioDuration && *audioDuration > 0)
        return *audioDuration;
    if (startTime && endTime)
        return double(startTime->msecsTo(*endTime)) / 1000.0;
    return 0;
}

// Leaves out the search fields and the sort date, which follow from fields compared here, and the
// action item fingerprint, since only the count is compared. A new field that a row shows must be
// added, or its change goes unnoticed.
bool MeetingListItem::showsSameAs(const MeetingListItem& other) const
{
    return id == other.id && title == other.title && createdAt == other.createdAt && updatedAt == other.updatedAt
        && startTime == other.startTime && endTime == other.endTime && statusRaw == other.statusRaw
        && hasTranscript == other.hasTranscript && hasSummary == other.hasSummary && location == other.location
        && tagsString == other.tagsString && participantsString == other.participantsString
        && actionItemCount == other.actionItemCount && clientId == other.clientId && clientName == other.clientName
        && audioDuration == other.audioDuration && isFavorite == other.isFavorite
        && isCalendarImport == other.isCalendarImport;
}

// A snapshot of the system's time zone and the default locale's first weekday; a value kept for
// later does not follow a change of either.
ListCalendar ListCalendar::current()
{
    return {QTimeZone::systemTimeZone(), QLocale().firstDayOfWeek()};
}

// --- The derivation ------------------------------------------------------------------------

namespace MeetingList {

MeetingSortOption sortOption(QStringView sortOptionRaw)
{
    return meetingSortOptionFromRaw(sortOptionRaw).value_or(MeetingSortOption::newestFirst);
}

// No interval means no limit by date. The whole-day ranges end at the start of the day after,
// while the "last" ranges end at now and so leave out meetings later today.
std::optional<DateInterval> dateRangeInterval(const MeetingListQuery& query, const QDateTime& now, const ListCalendar& calendar)
{
    const QDate today = calendar.dayOf(now);
    switch (query.dateRange) {
    case DateRangeFilter::all:
        return std::nullopt;
    case DateRangeFilter::today:
        return DateInterval{calendar.startOfDay(today), calendar.startOfDay(today.addDays(1))};
    case DateRangeFilter::last7:
        // Seven whole days before today plus today so far: on the 20th at 15:00 it runs from the
        // 13th at 0:00 to the 20th at 15:00.
        return DateInterval{calendar.startOfDay(today.addDays(-7)), now};
    case DateRangeFilter::last30:
        return DateInterval{calendar.startOfDay(today.addDays(-30)), now};
    case DateRangeFilter::thisMonth:
        return monthContaining(today, calendar);
    case DateRangeFilter::lastMonth:
        // addMonths shortens the day where the target month is too short (31 March becomes the
        // last of February), so the result is always in the month before.
        return monthContaining(today.addMonths(-1), calendar);
    case DateRangeFilter::thisQuarter: {
        // Integer division rounds the month down to its quarter: for August, (8 - 1) / 3 = 2 and 2
        // * 3 + 1 = 7, so the quarter runs from 1 July to 1 October.
        const QDate first(today.year(), ((today.month() - 1) / 3) * 3 + 1, 1);
        return DateInterval{calendar.startOfDay(first), calendar.startOfDay(first.addMonths(3))};
    }
    case DateRangeFilter::custom: {
        // A side that was never set stands for today. The times of day are dropped below, so the
        // 5th to the 7th covers from 0:00 on the 5th to 0:00 on the 8th.
        const QDateTime start = query.customRangeStart.isValid() ? query.customRangeStart : now;
        const QDateTime end = query.customRangeEnd.isValid() ? query.customRangeEnd : now;
        // An end day before the start day gives an interval that keeps nothing.
        return DateInterval{calendar.startOfDay(calendar.dayOf(start)), calendar.startOfDay(calendar.dayOf(end).addDays(1))};
    }
    }
    return std::nullopt;
}

// The sort text goes through sortOption first, so an unknown one counts as the default and not as
// a filter. The search text has no part in the answer.
bool hasActiveFilters(const MeetingListQuery& query)
{
    return query.clientFilter.has_value() || query.dateRange != DateRangeFilter::all
        || sortOption(query.sortOptionRaw) != MeetingSortOption::newestFirst;
}

// Either sign is enough: the id named by the query or the marker in the location, so the inbox is
// recognised even when the query names no id.
bool isInboxMeeting(const MeetingListItem& meeting, const std::optional<QUuid>& inboxMeetingID)
{
    if (inboxMeetingID && *inboxMeetingID == meeting.id)
        return true;
    return meeting.location == QLatin1String(ActionItemsInbox::locationMarker);
}

// The query must be folded by the same Text::caseFoldedUtf8 as the item's fields, because the
// comparison is byte by byte. The ids in textMatches come with the query and add meetings whose
// title, tags and client name do not contain it.
bool matchesSearch(const MeetingListItem& meeting, const QByteArray& foldedQuery, const QSet<QUuid>& textMatches)
{
    for (const QByteArray& field : meeting.foldedSearchFields) {
        if (field.size() >= foldedQuery.size()
            && memmem(field.constData(), size_t(field.size()), foldedQuery.constData(), size_t(foldedQuery.size())))
            return true;
    }
    return textMatches.contains(meeting.id);
}

QList<MeetingListItemPointer> filteredMeetings(const QList<MeetingListItemPointer>& meetings, const MeetingListQuery& query,
                                               const QDateTime& now, const ListCalendar& calendar)
{
    const std::optional<DateInterval> interval = dateRangeInterval(query, now, calendar);
    // The zeros are placeholders; the loop looks at them only when there is an interval.
    const qint64 start = interval ? interval->start.toMSecsSinceEpoch() : 0;
    const qint64 end = interval ? interval->end.toMSecsSinceEpoch() : 0;
    const bool searching = !query.searchText.isEmpty();
    const QByteArray foldedQuery = searching ? Text::caseFoldedUtf8(query.searchText) : QByteArray();
    QList<MeetingListItemPointer> kept;
    kept.reserve(meetings.size());
    for (const MeetingListItemPointer& meeting : meetings) {
        if (isInboxMeeting(*meeting, query.inboxMeetingID))
            continue;
        // Compares optionals, so a meeting without a client differs from any chosen client and is
        // dropped.
        if (query.clientFilter && meeting->clientId != query.clientFilter)
            continue;
        if (interval && (meeting->effectiveDateMs < start || meeting->effectiveDateMs > end))
            continue;
        if (searching && !matchesSearch(*meeting, foldedQuery, query.textMatches))
            continue;
        kept.append(meeting);
    }
    return kept;
}

// Sorts in place. Every branch is stable, so meetings that compare equal keep the order in which
// they came.
void sortMeetings(QList<MeetingListItemPointer>& meetings, MeetingSortOption option)
{
    using Pointer = MeetingListItemPointer;
    switch (option) {
    case MeetingSortOption::newestFirst:
    // The in-group options sort just like their plain counterparts; the difference shows in
    // groupedSections, which reverses the order of the groups only for oldestFirst.
    case MeetingSortOption::latestInGroup:
        std::stable_sort(meetings.begin(), meetings.end(),
                         [](const Pointer& a, const Pointer& b) { return a->effectiveDateMs > b->effectiveDateMs; });
        return;
    case MeetingSortOption::oldestFirst:
    case MeetingSortOption::earliestInGroup:
        std::stable_sort(meetings.begin(), meetings.end(),
                         [](const Pointer& a, const Pointer& b) { return a->effectiveDateMs < b->effectiveDateMs; });
        return;
    case MeetingSortOption::recentlyUpdated:
        std::stable_sort(meetings.begin(), meetings.end(), [](const Pointer& a, const Pointer& b) {
            return a->updatedAt.toMSecsSinceEpoch() > b->updatedAt.toMSecsSinceEpoch();
        });
        return;
    case MeetingSortOption::titleAscending:
    case MeetingSortOption::titleDescending: {
        // The order of lists shown to people: case-insensitive, digit runs by value, the user's
        // locale. Keys are made once per meeting rather than once per comparison, in parts on
        // every core (tens of thousands of titles took the window's whole turn), each part with
        // a collator of its own.
        constexpr qsizetype partSize = 2048;
        // Rounds up so that a last, partly filled part is counted: 5000 titles give (5000 + 2047)
        // / 2048 = 3 parts, the last one from 4096 to 4999.
        const qsizetype parts = (meetings.size() + partSize - 1) / partSize;
        // Optional because a sort key has no default constructor. The vector gets its full size up
        // front, so each part writes only its own slots and needs no lock.
        std::vector<std::optional<QCollatorSortKey>> keys(size_t(meetings.size()));
        // Read only through a const view: the threads must not detach a list shared with others.
        const QList<Pointer>& titled = meetings;
        Parallel::forEachIndex(parts, [&](qsizetype part) {
            QCollator collator;
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            collator.setNumericMode(true);
            for (qsizetype i = part * partSize; i < std::min(titled.size(), (part + 1) * partSize); ++i)
                keys[size_t(i)].emplace(collator.sortKey(titled[i]->title));
        });
        // Positions are sorted rather than keys and meetings, which copy (and count references)
        // at every move.
        std::vector<qsizetype> order(size_t(meetings.size()));
        // Starting from the incoming order is what lets the stable sort below keep equal titles as
        // they came.
        std::iota(order.begin(), order.end(), qsizetype(0));
        const bool ascending = option == MeetingSortOption::titleAscending;
        std::stable_sort(order.begin(), order.end(), [&keys, ascending](qsizetype a, qsizetype b) {
            const int compared = keys[size_t(a)]->compare(*keys[size_t(b)]);
            // Descending turns the comparison around instead of reversing the result, which would
            // also reverse meetings with equal titles.
            return ascending ? compared < 0 : compared > 0;
        });
        QList<Pointer> sorted;
        sorted.reserve(meetings.size());
        // Each position occurs exactly once in the order, so every pointer can be moved out of the
        // old list.
        for (const qsizetype at : order)
            sorted.append(std::move(meetings[at]));
        meetings = std::move(sorted);
        return;
    }
    case MeetingSortOption::longestFirst:
    case MeetingSortOption::shortestFirst: {
        // Durations are worked out once per meeting. The pairs hold their own pointers, so the
        // list can be overwritten from them afterwards.
        QList<std::pair<double, Pointer>> keyed;
        keyed.reserve(meetings.size());
        for (const Pointer& meeting : meetings)
            keyed.append({meeting->effectiveDuration(), meeting});
        const bool longest = option == MeetingSortOption::longestFirst;
        std::stable_sort(keyed.begin(), keyed.end(),
                         [longest](const auto& a, const auto& b) { return longest ? a.first > b.first : a.first < b.first; });
        for (qsizetype i = 0; i < keyed.size(); ++i)
            meetings[i] = keyed[i].second;
        return;
    }
    }
}

// Works out all the boundaries for a single date; for many dates, build DayBoundaries once as
// groupedSections does.
MeetingDateGroup dateGroup(const QDateTime& date, const QDateTime& now, const ListCalendar& calendar)
{
    return DayBoundaries(now, calendar).group(date.toMSecsSinceEpoch());
}

QList<MeetingListSection> groupedSections(const QList<MeetingListItemPointer>& meetings, const MeetingListQuery& query,
                                          const QDateTime& now, const ListCalendar& calendar)
{
    QList<MeetingListItemPointer> sorted = filteredMeetings(meetings, query, now, calendar);
    const MeetingSortOption option = sortOption(query.sortOptionRaw);
    // Sorting the whole list before it is split is enough: appending in that order leaves every
    // group sorted.
    sortMeetings(sorted, option);
    const DayBoundaries boundaries(now, calendar);
    std::array<QList<MeetingListItemPointer>, dateGroups.size()> groups;
    for (const MeetingListItemPointer& meeting : sorted)
        groups[size_t(boundaries.group(meeting->effectiveDateMs))].append(meeting);
    QList<MeetingListSection> sections;
    QList<MeetingDateGroup> order = allMeetingDateGroups();
    // Groups normally run from upcoming to earlier. Only for oldest first does the list as a whole
    // have to run forward in time, so the groups turn around too.
    if (option == MeetingSortOption::oldestFirst)
        std::reverse(order.begin(), order.end());
    for (MeetingDateGroup group : order) {
        if (!groups[size_t(group)].isEmpty())
            sections.append({group, groups[size_t(group)]});
    }
    return sections;
}

// firstSectionsMeetings reads its keys by these positions: 0 for the id, 1 for the creation, 2 for
// the start.
const QStringList& firstPartKeyFields()
{
    static const QStringList fields{QStringLiteral("id"), QStringLiteral("createdAt"), QStringLiteral("startTime")};
    return fields;
}

// Groups the keys by date, takes whole groups from the top until enough rows would show, and
// returns the ids of their meetings. Filters and the chosen sort order are not considered. A
// minimum of zero or less gives an empty list; too few meetings give all of them.
QVariantList firstSectionsMeetings(const QList<QVariantList>& keys, const QDateTime& now, const ListCalendar& calendar,
                                   qsizetype minimumCount, unsigned collapsedGroups)
{
    const DayBoundaries boundaries(now, calendar);
    std::vector<MeetingDateGroup> groups;
    groups.reserve(size_t(keys.size()));
    std::array<qsizetype, dateGroups.size()> counts{};
    // The dates as stored: seconds since the reference date.
    const auto millisecondsOf = [](const QVariant& stored) { return Dates::fromReferenceSeconds(stored.toDouble()).toMSecsSinceEpoch(); };
    for (const QVariantList& key : keys) {
        // A null or missing start falls back to the creation date.
        const QVariant& start = key.value(2);
        const qint64 effective = millisecondsOf(start.isNull() ? key.value(1) : start);
        groups.push_back(boundaries.group(effective));
        ++counts[size_t(groups.back())];
    }
    std::array<bool, dateGroups.size()> taken{};
    qsizetype shown = 0;
    // With a minimum of 50 and counts of 10, 5, 20 (collapsed) and 40, the visible total goes 10,
    // 15, 15, 55, so four groups are taken and the rest are left out.
    for (const GroupInfo& info : dateGroups) {
        if (shown >= minimumCount)
            break;
        taken[size_t(info.group)] = true;
        // The bit at the group's enum value marks it as collapsed. Such a group is still taken,
        // because its section appears, but its hidden rows do not count towards the minimum.
        if (!(collapsedGroups & (1u << unsigned(info.group))))
            shown += counts[size_t(info.group)];
    }
    std::vector<std::pair<qint64, qsizetype>> chosen;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // groups has one entry per key in the same order, so one index serves both.
        if (taken[size_t(groups[size_t(i)])])
            chosen.emplace_back(millisecondsOf(keys[i].value(1)), i);
    }
    // The ids come out by creation, newest first, even though the groups were chosen by start
    // date; equal times keep the order of the keys.
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QVariantList ids;
    ids.reserve(qsizetype(chosen.size()));
    for (const auto& [createdAt, at] : chosen)
        ids.append(keys[at].value(0));
    return ids;
}

}  // namespace MeetingList
}  // namespace tanvo
