#pragma once

// Which meetings the Meetings section lists, in which order and under which date headings: the
// three enumerations behind its controls and the pure derivation from the list's state (search
// text, client, date range, sort option), the current time and the user's calendar to the
// ordered date sections. Nothing here keeps state or touches the store.
//
// Two values of a meeting are used throughout: its effective date (`startTime`, else
// `createdAt`) and its effective duration (a positive `audioDuration`, else end minus start when
// both are set, else 0).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo {

class Meeting;

enum class DateRangeFilter { all, today, last7, last30, thisMonth, lastMonth, thisQuarter, custom };
// "All time", "Today", "Last 7 days", "Last 30 days", "This month", "Last month", "This quarter",
// "Custom…" (one ellipsis character).
QString rawValue(DateRangeFilter filter);
QString symbolName(DateRangeFilter filter);
QList<DateRangeFilter> allDateRangeFilters();

enum class MeetingSortOption {
    newestFirst, oldestFirst, earliestInGroup, latestInGroup, recentlyUpdated, titleAscending, titleDescending,
    longestFirst, shortestFirst
};
// "Newest first", ..., "Title A-Z" (hyphen-minus), ...; also the text stored under
// "macMeetingListSortOption".
QString rawValue(MeetingSortOption option);
QString symbolName(MeetingSortOption option);
QList<MeetingSortOption> allMeetingSortOptions();
// Exact match; any other text gives none (and sorts as newest first).
std::optional<MeetingSortOption> meetingSortOptionFromRaw(QStringView text);

// The date sections, in their normal order.
enum class MeetingDateGroup { upcoming, today, yesterday, thisWeek, thisMonth, earlier };
QString rawValue(MeetingDateGroup group);  // the section title: "Upcoming", ..., "This Week", ...
QString symbolName(MeetingDateGroup group);
QString accentHex(MeetingDateGroup group);  // 6 hex digits
QList<MeetingDateGroup> allMeetingDateGroups();

// What the list reads of one meeting. Of the transcript and summary it keeps only whether they
// are empty: thousands of them would take tens of megabytes, and they are searched in the store
// (MeetingTextSearch). The short searched texts are kept case-folded (UTF-8).
struct MeetingListItem {
    QUuid id;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> startTime;
    std::optional<QDateTime> endTime;
    QString statusRaw;
    bool hasTranscript = false;
    bool hasSummary = false;
    QString location;
    QString tagsString;
    QString participantsString;
    // How many action items the meeting holds (none when its list cannot be read), counted
    // once: a row's badge read it from the list's text each time, and after each save of a
    // backlog of 100,000 that was a decode of all of them. The text itself is not kept, only
    // what tells a save that left it as it was (its size and a hash).
    qsizetype actionItemCount = 0;
    std::optional<size_t> actionItemsFingerprint;
    std::optional<QUuid> clientId;
    QString clientName;
    std::optional<double> audioDuration;
    bool isFavorite = false;
    bool isCalendarImport = false;

    // Folded title, tags and client name.
    QList<QByteArray> foldedSearchFields;
    // The effective date in milliseconds since 1970.
    qint64 effectiveDateMs = 0;

    // The stored fields a list item is made of, in the order `fromValues` takes them, and the
    // text fields whose presence (a bool each) follows them.
    static const QStringList& storedFields();
    static const QStringList& filledFields();
    // Builds an item from one row of `storedFields()` values followed by the `filledFields()`
    // flags (on any thread), or from a record.
    static MeetingListItem fromValues(const QVariantList& values);
    // `previous`, the list's item of the same meeting, answers whether it has a transcript
    // while the record has not read its transcript (unread, it is as stored, as the item read
    // it), and how many action items it holds while their text is the one it counted.
    static MeetingListItem fromMeeting(const Meeting& meeting, const MeetingListItem* previous = nullptr);

    QDateTime effectiveDate() const;
    double effectiveDuration() const;
    // The same meeting showing the same values in a row (the search texts aside).
    bool showsSameAs(const MeetingListItem& other) const;
};

using MeetingListItemPointer = std::shared_ptr<const MeetingListItem>;

// The user's calendar as the list needs it: the time zone of day boundaries and the first day of
// the week. `current()` reads the system's.
struct ListCalendar {
    QTimeZone zone;
    Qt::DayOfWeek firstWeekday = Qt::Monday;

    static ListCalendar current();
    QDate dayOf(const QDateTime& time) const { return time.toTimeZone(zone).date(); }
    QDateTime startOfDay(const QDate& day) const { return day.startOfDay(zone); }
};

// The list's state that the derivation reads (owned by the list's view model).
struct MeetingListQuery {
    QString searchText;
    std::optional<QUuid> clientFilter;
    DateRangeFilter dateRange = DateRangeFilter::all;
    QString sortOptionRaw = QStringLiteral("Newest first");
    QDateTime customRangeStart;
    QDateTime customRangeEnd;
    // The identifier stored under "actionItems.inboxMeetingID", when it is a UUID.
    std::optional<QUuid> inboxMeetingID;
    // The meetings whose transcript or summary holds the search text (MeetingTextSearch).
    QSet<QUuid> textMatches;
};

struct MeetingListSection {
    MeetingDateGroup group;
    QList<MeetingListItemPointer> meetings;  // never empty
};

// A closed interval of instants; it keeps nothing when its end lies before its start.
struct DateInterval {
    QDateTime start;
    QDateTime end;
    bool contains(const QDateTime& time) const { return start <= time && time <= end; }
};

namespace MeetingList {

// The sort option named by the stored text, newest first for any other text.
MeetingSortOption sortOption(QStringView sortOptionRaw);
// The interval that the query's date filter keeps, or none for "All time" (and where the
// calendar gives none). The custom range runs from the start of the day of `customRangeStart`
// to the start of the day after the day of `customRangeEnd`.
std::optional<DateInterval> dateRangeInterval(const MeetingListQuery& query, const QDateTime& now,
                                              const ListCalendar& calendar);
// A client, a date range other than "All time" or a sort other than newest first (the search
// text does not count; a stored sort text that names no option counts as newest first).
bool hasActiveFilters(const MeetingListQuery& query);
// The hidden inbox of stand-alone action items: its stored identifier, or its location marker.
bool isInboxMeeting(const MeetingListItem& meeting, const std::optional<QUuid>& inboxMeetingID);
// The search test: the folded query is a substring of the folded title, tags or client name, or
// the meeting is one of the query's text matches (its transcript or summary holds it).
bool matchesSearch(const MeetingListItem& meeting, const QByteArray& foldedQuery, const QSet<QUuid>& textMatches);
// The meetings that pass the inbox, client, date and search stages, in their input order.
QList<MeetingListItemPointer> filteredMeetings(const QList<MeetingListItemPointer>& meetings, const MeetingListQuery& query,
                                               const QDateTime& now, const ListCalendar& calendar);
// Stable sort by `option`: meetings ranked equal keep their order.
void sortMeetings(QList<MeetingListItemPointer>& meetings, MeetingSortOption option);
MeetingDateGroup dateGroup(const QDateTime& date, const QDateTime& now, const ListCalendar& calendar);
// The non-empty sections in section order (reversed for "Oldest first" only), each holding its
// meetings in sort order. `meetings` are in the live query's order (creation, newest first).
QList<MeetingListSection> groupedSections(const QList<MeetingListItemPointer>& meetings, const MeetingListQuery& query,
                                          const QDateTime& now, const ListCalendar& calendar);

// The stored fields a first part of the list is picked by (`firstSectionsMeetings`): its
// identifier, creation and start time, all stored before the long texts.
const QStringList& firstPartKeyFields();
// The identifiers of the meetings of the first date groups in section order (upcoming first),
// whole groups until those not in `collapsedGroups` (a bit per group, as `1u << group`) hold
// `minimumCount` meetings or more, in the live query's order (creation, newest first, then the
// order of `keys`: the values of `firstPartKeyFields` of every meeting, in storage order). The sections these meetings make are those the whole list opens with, headers
// and counts alike, under every sort but "Oldest first" (which turns the groups' order around);
// the filters keep of them what they keep of the whole.
QVariantList firstSectionsMeetings(const QList<QVariantList>& keys, const QDateTime& now, const ListCalendar& calendar,
                                   qsizetype minimumCount, unsigned collapsedGroups);

}  // namespace MeetingList
}  // namespace tanvo
