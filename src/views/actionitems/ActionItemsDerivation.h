#pragma once

// What the Action Items page lists, counts and groups: the six filters behind its chips, the
// meetings as the page reads them (a few fields and the decoded action items, never the whole
// record), the (meeting, item) pairs gathered from them, the filter and search tests, the chip
// counts, the client and meeting groups, and the empty state's texts. Pure functions of their
// inputs, the current time and the user's time zone; nothing here keeps state or touches the
// store.

#include "models/MeetingValueRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>
#include <QVariantList>

#include <array>
#include <memory>
#include <optional>

namespace tanvo {

class Meeting;

enum class ActionItemsFilter { all, open, overdue, today, thisWeek, completed };

namespace ActionItemsFilters {
// In chip order.
const QList<ActionItemsFilter>& allCases();
// "All", "Open", "Overdue", "Today", "This Week", "Completed": the chip's title and identity.
QString rawValue(ActionItemsFilter filter);
// Exact match only; any other text gives none.
std::optional<ActionItemsFilter> fromRawValue(QStringView text);
QString symbolName(ActionItemsFilter filter);
}  // namespace ActionItemsFilters

// One meeting as the page reads it. The searched texts are kept lower-cased beside the originals.
struct ActionItemsMeeting {
    QUuid id;
    QString title;
    QString clientName;
    std::optional<QDateTime> startTime;
    QDateTime createdAt;
    QString location;
    // Decoded from `actionItemsJSON`; empty when the text is missing or cannot be decoded. An
    // owner that is a speaker label the user named carries that name.
    QList<ActionItem> items;
    QString lowercasedTitle;
    QString lowercasedClientName;
    // One per item, in item order (a missing assignee gives the empty text).
    QStringList lowercasedDescriptions;
    QStringList lowercasedAssignees;

    // The stored fields a meeting is read from, in the order `fromValues` takes them.
    static const QStringList& storedFields();
    static ActionItemsMeeting fromValues(const QVariantList& values);
    static ActionItemsMeeting fromMeeting(const Meeting& meeting);
    // The meeting's identity and times alone: where it stands in the query's order.
    static ActionItemsMeeting placeOf(const Meeting& meeting);
    // `startTime`, else `createdAt`.
    QDateTime effectiveDate() const { return startTime.value_or(createdAt); }
    // Same identity and every field the page shows equal.
    bool showsSameAs(const ActionItemsMeeting& other) const;
};

using ActionItemsMeetingPointer = std::shared_ptr<const ActionItemsMeeting>;

// One action item of one meeting: the meeting and the item's place in its list.
struct ActionItemPair {
    ActionItemsMeetingPointer meeting;
    qsizetype index = 0;
    const ActionItem& item() const { return meeting->items[index]; }
};

// One reading of the clock for a list or a count: now, the current day in the user's time zone
// and the week end (now plus seven calendar days, same clock time across daylight-saving changes).
struct ActionItemsClock {
    QDateTime now;
    QDateTime startOfToday;
    QDateTime startOfTomorrow;
    QDateTime weekEnd;

    static ActionItemsClock at(const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());
};

// One meeting's block inside a client section.
struct ActionItemsMeetingGroup {
    QUuid meetingID;
    ActionItemsMeetingPointer meeting;
    QString title;  // trimmed stored title, else "Untitled meeting"
    std::optional<QDateTime> date;
    // Indexes into `meeting->items`, in the order of the meeting's own list.
    QList<qsizetype> itemIndexes;
};

// One client's section.
struct ActionItemsClientGroup {
    QString clientKey;  // trimmed client name; empty for meetings without one
    QString displayName;
    QString iconName;
    QString accentHex;  // 6 hex digits; empty for the secondary label colour
    QList<ActionItemsMeetingGroup> meetings;

    qsizetype totalCount() const;
    qsizetype openCount() const;
};

// A meeting of the catalog as a save left it: as the page read it before and after.
struct ActionItemsMeetingChange {
    ActionItemsMeetingPointer before;
    ActionItemsMeetingPointer after;
};

// Every item of a list of meetings, gathered (`ActionItems::allItems`) and grouped
// (`ActionItems::clientGroups`) once, so that a filter or a search only picks from it.
struct ActionItemsCatalog {
    QList<ActionItemsMeetingPointer> meetings;
    QList<ActionItemsClientGroup> groups;
    qsizetype itemCount = 0;
    // The due date of every item that has one, completed or not, in milliseconds since 1970,
    // ascending: whether a later reading of the clock makes any filter pass other items.
    QList<qint64> dueDatesMs;

    // May run on any thread.
    static ActionItemsCatalog of(QList<ActionItemsMeetingPointer> meetings);
    // The catalog `of` would make with each change's `after` in place of its `before`, worked
    // out for those meetings alone, when none of them moves: each keeps its start and creation
    // times and its client, and has items both before and after or neither. Otherwise false,
    // changing nothing.
    bool replaceInPlace(const QList<ActionItemsMeetingChange>& changes);
    // The meeting of `place`'s id among those of its times (`meetings` is in the query's
    // order), or none: found without going through every meeting.
    ActionItemsMeetingPointer meetingAt(const ActionItemsMeeting& place) const;
    qsizetype indexOfMeeting(const ActionItemsMeeting& place) const;
    // Where the meeting's block stands: the index of its client's section in `groups` and of its
    // block in that section; -1 for both when the meeting has no items here.
    std::pair<qsizetype, qsizetype> blockOf(const ActionItemsMeeting& meeting) const;
    // Whether every filter passes the very same items at `later` as at `earlier`: the same day,
    // and no due date between the two readings of now or between their week ends.
    bool filtersAlikeAt(const ActionItemsClock& earlier, const ActionItemsClock& later) const;
};

namespace ActionItems {

// The nine client colours, in order.
const QStringList& clientPalette();
// The client's colour: a palette entry picked by an unsigned hash of the key (stable within a run).
QString clientAccentHex(const QString& clientKey);

bool passesFilter(const ActionItem& item, ActionItemsFilter filter, const ActionItemsClock& clock);
// The search text trimmed and lower-cased; empty means no search.
QString searchQuery(const QString& searchText);
// The lower-cased query is a substring of the item's description or assignee, or of the
// meeting's title or client name.
bool matchesSearch(const ActionItemPair& pair, const QString& query);

// Every pair, meeting by meeting in the given order, items in stored order.
QList<ActionItemPair> allItems(const QList<ActionItemsMeetingPointer>& meetings);
// The pairs that pass the filter and the search, in the order of `pairs`.
QList<ActionItemPair> filteredItems(const QList<ActionItemPair>& pairs, ActionItemsFilter filter, const QString& query,
                                    const ActionItemsClock& clock);
// The pairs that pass the filter, the search never applied.
qsizetype count(const QList<ActionItemPair>& pairs, ActionItemsFilter filter, const ActionItemsClock& clock);
// `count` of every filter, indexed by the filter, in one pass over the pairs.
std::array<qsizetype, 6> counts(const QList<ActionItemPair>& pairs, const ActionItemsClock& clock);
// The same over every item of the meetings.
std::array<qsizetype, 6> counts(const QList<ActionItemsMeetingPointer>& meetings, const ActionItemsClock& clock);
// Adds (`sign` 1) or takes away (-1) the counts of one meeting's items to `totals`.
void addCounts(std::array<qsizetype, 6>& totals, const ActionItemsMeeting& meeting, const ActionItemsClock& clock, int sign);

// The sections of `pairs`: named clients in localized case-insensitive order, then "Unassigned";
// inside each, meetings newest first (start time, else creation time; stable); inside each
// meeting, the items in the meeting's own order.
QList<ActionItemsClientGroup> clientGroups(const QList<ActionItemPair>& pairs);
// `clientGroups` of the pairs of `groups` that pass the filter and the search, worked out from
// `groups` (the sections of every item) without grouping again: the kept items in the same
// order, a meeting or client left without items dropped. What a keystroke of the search or a
// filter chip costs; `shownCount` (when given) gets the number of items kept.
QList<ActionItemsClientGroup> passingGroups(const QList<ActionItemsClientGroup>& groups, ActionItemsFilter filter,
                                            const QString& query, const ActionItemsClock& clock,
                                            qsizetype* shownCount = nullptr);
// One meeting block of `passingGroups`: the block of `meeting` with the items that pass the filter
// and the search (none when no item does).
ActionItemsMeetingGroup passingBlock(const ActionItemsMeetingGroup& meeting, ActionItemsFilter filter, const QString& query,
                                     const ActionItemsClock& clock);

// A due date chosen as a day means the end of that day (23:59:59 in the user's time zone), so
// a task due today is not overdue until the day is over.
QDateTime endOfDay(const QDate& day, const QTimeZone& zone = QTimeZone::systemTimeZone());
// The end of the day `days` calendar days after the day of `now`.
QDateTime endOfDayAfter(const QDateTime& now, int days, const QTimeZone& zone = QTimeZone::systemTimeZone());

// The header badge: "3 of 12".
QString countBadgeText(qsizetype shown, qsizetype total);
// The empty state for the selected filter.
QString emptyIcon(ActionItemsFilter filter);
QString emptyTitle(ActionItemsFilter filter, qsizetype totalCount);
// `searchText` as typed: any text, blanks too, gives the no-match message quoting it.
QString emptyMessage(ActionItemsFilter filter, const QString& searchText, bool hasTranscriptMeetings);

}  // namespace ActionItems
}  // namespace tanvo
