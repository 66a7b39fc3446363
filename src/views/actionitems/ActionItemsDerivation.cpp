/*
 * Turns stored meetings into what a page of action items shows: items grouped by client and
 * meeting, filtered by state and due date, searched, and counted. A meeting is first read into a
 * plain record with lower-cased copies of its searchable text; a catalog then holds those records,
 * their groups and a sorted list of due dates. Filters and searches pick from the catalog's groups
 * without changing them, and an edit that moves nothing is swapped in place. Items are referred to
 * by their index in the meeting's own list, so an index means something only together with its
 * meeting record.
 */
#include "views/actionitems/ActionItemsDerivation.h"

#include "models/ActionItemListScan.h"
#include "models/Meeting.h"
#include "platform/ParallelMap.h"
#include "platform/Text.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <array>
#include <functional>

namespace tanvo {

namespace {

struct FilterInfo {
    ActionItemsFilter filter;
    const char* raw;
    const char* symbol;
};

// info() finds a row by the filter's enum number, so the rows must stand in the enum's order; a
// row out of place would give a filter another one's text and symbol. The order is also the one
// allCases() returns.
constexpr std::array filterTable{
    FilterInfo{ActionItemsFilter::all, "All", "tray.full"},
    FilterInfo{ActionItemsFilter::open, "Open", "circle"},
    FilterInfo{ActionItemsFilter::overdue, "Overdue", "exclamationmark.triangle.fill"},
    FilterInfo{ActionItemsFilter::today, "Today", "sun.max"},
    FilterInfo{ActionItemsFilter::thisWeek, "This Week", "calendar"},
    FilterInfo{ActionItemsFilter::completed, "Completed", "checkmark.circle.fill"},
};

const FilterInfo& info(ActionItemsFilter filter)
{
    return filterTable[size_t(filter)];
}

// The page shows an owner that is one of the transcript's speaker labels by the name the user
// gave that speaker; searching finds it by that name too.
void nameSpeakers(ActionItemsMeeting& meeting, const TextMap& speakerLabels)
{
    if (speakerLabels.isEmpty())
        return;
    for (ActionItem& item : meeting.items) {
        if (item.assignee)
            item.assignee = Meeting::withSpeakerName(speakerLabels, *item.assignee);
    }
}

void fillLowercased(ActionItemsMeeting& meeting)
{
    // These copies are what a search reads, so they must be filled after the title, client and
    // items have their final values. Later changes to those fields do not reach them.
    meeting.lowercasedTitle = Text::lowercased(meeting.title);
    meeting.lowercasedClientName = Text::lowercased(meeting.clientName);
    meeting.lowercasedDescriptions.reserve(meeting.items.size());
    meeting.lowercasedAssignees.reserve(meeting.items.size());
    for (const ActionItem& item : meeting.items) {
        meeting.lowercasedDescriptions.append(Text::lowercased(item.description));
        // An item without an assignee still adds an empty string, so that entry i of both lists
        // belongs to item i.
        meeting.lowercasedAssignees.append(item.assignee ? Text::lowercased(*item.assignee) : QString());
    }
}

std::optional<QDateTime> optionalDate(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? std::optional<QDateTime>(value.toDateTime()) : std::nullopt;
}

}  // namespace

// --- Filters ---------------------------------------------------------------------------------

namespace ActionItemsFilters {

const QList<ActionItemsFilter>& allCases()
{
    static const QList<ActionItemsFilter> cases = [] {
        QList<ActionItemsFilter> list;
        for (const auto& entry : filterTable)
            list.append(entry.filter);
        return list;
    }();
    return cases;
}

QString rawValue(ActionItemsFilter filter)
{
    return QString::fromLatin1(info(filter).raw);
}

std::optional<ActionItemsFilter> fromRawValue(QStringView text)
{
    for (const auto& entry : filterTable) {
        // The comparison is exact and minds case: "This Week" is found, "this week" gives nullopt.
        if (text == QLatin1String(entry.raw))
            return entry.filter;
    }
    return std::nullopt;
}

QString symbolName(ActionItemsFilter filter)
{
    return QString::fromLatin1(info(filter).symbol);
}

}  // namespace ActionItemsFilters

// --- Meetings as the page reads them -----------------------------------------------------------

const QStringList& ActionItemsMeeting::storedFields()
{
    // fromValues() reads its values by position in this list, so a field added or moved here has
    // to be added or moved there too.
    static const QStringList fields{QStringLiteral("id"),        QStringLiteral("title"),    QStringLiteral("clientName"),
                                    QStringLiteral("startTime"), QStringLiteral("createdAt"), QStringLiteral("location"),
                                    QStringLiteral("actionItemsJSON"), QStringLiteral("speakerLabelsJSON")};
    return fields;
}

ActionItemsMeeting ActionItemsMeeting::fromValues(const QVariantList& values)
{
    ActionItemsMeeting meeting;
    // value(i) gives an invalid QVariant past the end of the list, so a short row leaves the
    // remaining fields empty instead of failing.
    meeting.id = values.value(0).toUuid();
    meeting.title = values.value(1).toString();
    meeting.clientName = values.value(2).toString();
    meeting.startTime = optionalDate(values.value(3));
    meeting.createdAt = values.value(4).toDateTime();
    meeting.location = values.value(5).toString();
    // A text that yields no list leaves the meeting without items; the meeting itself is still
    // returned.
    meeting.items = readActionItemList(values.value(6).toString()).value_or(QList<ActionItem>());
    // Speakers are named before the lower-cased copies are made; in the other order a search would
    // look for the raw speaker label and miss the name shown.
    nameSpeakers(meeting, Meeting::textMapFromJSON(values.value(7).toString()));
    fillLowercased(meeting);
    return meeting;
}

ActionItemsMeeting ActionItemsMeeting::fromMeeting(const Meeting& record)
{
    ActionItemsMeeting meeting;
    meeting.id = record.id();
    meeting.title = record.title();
    meeting.clientName = record.clientName();
    meeting.startTime = record.startTime();
    meeting.createdAt = record.createdAt();
    meeting.location = record.location();
    // The meeting's own decoded list: decoding its text again (made anew from an edit of a long
    // list still to be stored) took seconds for a backlog.
    meeting.items = record.actionItems();
    nameSpeakers(meeting, record.speakerLabels());
    fillLowercased(meeting);
    return meeting;
}

ActionItemsMeeting ActionItemsMeeting::placeOf(const Meeting& record)
{
    // Holds just the id and the two dates, the key with which ActionItemsCatalog::indexOfMeeting()
    // looks a meeting up. It has no items, so blockOf() answers {-1, -1} for it.
    ActionItemsMeeting meeting;
    meeting.id = record.id();
    meeting.startTime = record.startTime();
    meeting.createdAt = record.createdAt();
    return meeting;
}

bool ActionItemsMeeting::showsSameAs(const ActionItemsMeeting& other) const
{
    // The lower-cased copies are not compared, as they follow from the title, client and items
    // that are.
    return id == other.id && title == other.title && clientName == other.clientName && startTime == other.startTime
           && createdAt == other.createdAt && location == other.location && items == other.items;
}

// --- Clock -----------------------------------------------------------------------------------

ActionItemsClock ActionItemsClock::at(const QDateTime& now, const QTimeZone& zone)
{
    ActionItemsClock clock;
    clock.now = now;
    const QDateTime local = now.toTimeZone(zone);
    // The day is the one in `zone`, not in the zone of `now`. Taking the start of the next day,
    // rather than adding 24 hours, keeps the range right on days when the clocks change. At 15:00
    // on a Tuesday, today runs from the start of Tuesday up to the start of Wednesday, and the
    // week ends at 15:00 on the next Tuesday.
    clock.startOfToday = local.date().startOfDay(zone);
    clock.startOfTomorrow = local.date().addDays(1).startOfDay(zone);
    // Calendar addition of seven days: the same clock time a week later. A time that cannot be
    // formed leaves the week ending now.
    const QDateTime later = local.addDays(7);
    clock.weekEnd = later.isValid() ? later : now;
    return clock;
}

// --- Groups ----------------------------------------------------------------------------------

qsizetype ActionItemsClientGroup::totalCount() const
{
    qsizetype total = 0;
    // Counts the indexes kept in each block, not the meeting's whole list, so on groups from
    // passingGroups() it gives the number of items that passed.
    for (const auto& meeting : meetings)
        total += meeting.itemIndexes.size();
    return total;
}

qsizetype ActionItemsClientGroup::openCount() const
{
    qsizetype open = 0;
    for (const auto& meeting : meetings) {
        for (const qsizetype index : meeting.itemIndexes)
            open += meeting.meeting->items[index].isCompleted ? 0 : 1;
    }
    return open;
}

namespace ActionItems {

const QStringList& clientPalette()
{
    static const QStringList palette{QStringLiteral("0EA5E9"), QStringLiteral("10B981"), QStringLiteral("F59E0B"),
                                     QStringLiteral("8B5CF6"), QStringLiteral("EC4899"), QStringLiteral("EF4444"),
                                     QStringLiteral("14B8A6"), QStringLiteral("F97316"), QStringLiteral("6366F1")};
    return palette;
}

QString clientAccentHex(const QString& clientKey)
{
    // An unsigned hash, so the remainder is always a valid index.
    const size_t hash = qHash(clientKey);
    // The same key gives the same colour for as long as the hash and the palette's size stay the
    // same. With nine colours, a hash of 20 leaves remainder 2 and picks "F59E0B"; adding a colour
    // would give many clients a new one.
    return clientPalette()[qsizetype(hash % size_t(clientPalette().size()))];
}

bool passesFilter(const ActionItem& item, ActionItemsFilter filter, const ActionItemsClock& clock)
{
    // One item can pass several filters, so the counts do not add up to the total. At 15:00, an
    // open item due at 09:00 today passes all, open, overdue and today; one due at 18:00 passes
    // all, open, today and thisWeek. An item due exactly now is in this week and not overdue. A
    // completed item passes only all and completed, whatever its due date.
    switch (filter) {
    case ActionItemsFilter::all: return true;
    case ActionItemsFilter::open: return !item.isCompleted;
    case ActionItemsFilter::overdue: return item.dueDate && !item.isCompleted && *item.dueDate < clock.now;
    case ActionItemsFilter::today:
        return item.dueDate && !item.isCompleted && *item.dueDate >= clock.startOfToday && *item.dueDate < clock.startOfTomorrow;
    case ActionItemsFilter::thisWeek:
        return item.dueDate && !item.isCompleted && clock.now <= *item.dueDate && *item.dueDate <= clock.weekEnd;
    case ActionItemsFilter::completed: return item.isCompleted;
    }
    return false;
}

QString searchQuery(const QString& searchText)
{
    // Lower-cased by the same function as the stored copies, which matchesSearch() relies on as it
    // compares with case. A text of blanks alone becomes the empty query, which matches every
    // item.
    return Text::lowercased(Text::trimmed(searchText));
}

bool matchesSearch(const ActionItemPair& pair, const QString& query)
{
    if (query.isEmpty())
        return true;
    const ActionItemsMeeting& meeting = *pair.meeting;
    // The query has to lie whole within one of the four texts; words spread over title and
    // description do not match.
    return meeting.lowercasedDescriptions[pair.index].contains(query) || meeting.lowercasedAssignees[pair.index].contains(query)
           || meeting.lowercasedTitle.contains(query) || meeting.lowercasedClientName.contains(query);
}

QList<ActionItemPair> allItems(const QList<ActionItemsMeetingPointer>& meetings)
{
    QList<ActionItemPair> pairs;
    for (const auto& meeting : meetings) {
        // The items of a meeting come out next to each other, which lets clientGroups() work out
        // the client once per meeting.
        for (qsizetype index = 0; index < meeting->items.size(); ++index)
            pairs.append({meeting, index});
    }
    return pairs;
}

QList<ActionItemPair> filteredItems(const QList<ActionItemPair>& pairs, ActionItemsFilter filter, const QString& query,
                                    const ActionItemsClock& clock)
{
    QList<ActionItemPair> kept;
    for (const auto& pair : pairs) {
        if (passesFilter(pair.item(), filter, clock) && matchesSearch(pair, query))
            kept.append(pair);
    }
    return kept;
}

qsizetype count(const QList<ActionItemPair>& pairs, ActionItemsFilter filter, const ActionItemsClock& clock)
{
    return std::count_if(pairs.begin(), pairs.end(),
                         [&](const ActionItemPair& pair) { return passesFilter(pair.item(), filter, clock); });
}

namespace {

void addItemCounts(std::array<qsizetype, 6>& totals, const ActionItem& item, const ActionItemsClock& clock, int sign)
{
    // The totals are indexed by the filter's number, so a filter added to the table without
    // widening the arrays would write past their end; this stops the build instead.
    static_assert(std::tuple_size_v<decltype(filterTable)> == 6);
    // With sign -1 an item is taken off again. That cancels an earlier count only with an equal
    // clock: an item counted as due today and removed with tomorrow's clock would leave the today
    // total one too high.
    for (const ActionItemsFilter filter : ActionItemsFilters::allCases())
        totals[size_t(filter)] += passesFilter(item, filter, clock) ? sign : 0;
}

}  // namespace

std::array<qsizetype, 6> counts(const QList<ActionItemPair>& pairs, const ActionItemsClock& clock)
{
    std::array<qsizetype, 6> totals{};
    for (const auto& pair : pairs)
        addItemCounts(totals, pair.item(), clock, 1);
    return totals;
}

std::array<qsizetype, 6> counts(const QList<ActionItemsMeetingPointer>& meetings, const ActionItemsClock& clock)
{
    std::array<qsizetype, 6> totals{};
    // Walks the meetings directly and builds no pairs; the totals equal those of the other
    // overload given allItems(meetings).
    for (const auto& meeting : meetings)
        addCounts(totals, *meeting, clock, 1);
    return totals;
}

void addCounts(std::array<qsizetype, 6>& totals, const ActionItemsMeeting& meeting, const ActionItemsClock& clock, int sign)
{
    for (const ActionItem& item : meeting.items)
        addItemCounts(totals, item, clock, sign);
}

namespace {

// Below this many items the clients' groups are made on one core.
constexpr qsizetype parallelGroupThreshold = 5000;

ActionItemsMeetingGroup makeMeetingGroup(const QList<ActionItemPair>& pairs)
{
    ActionItemsMeetingGroup group;
    // `pairs` must hold at least one pair, all of the same meeting: front() stands for the whole
    // block.
    group.meeting = pairs.front().meeting;
    group.meetingID = group.meeting->id;
    const QString title = Text::trimmed(group.meeting->title);
    // Trimming serves only to find a blank title; any other title is shown with its spaces as
    // stored.
    group.title = title.isEmpty() ? QStringLiteral("Untitled meeting") : group.meeting->title;
    group.date = group.meeting->effectiveDate();
    // Ranked by position in the meeting's own list; a repeated id ranks at its last place.
    QHash<QUuid, qsizetype> position;
    for (qsizetype i = 0; i < group.meeting->items.size(); ++i)
        position.insert(group.meeting->items[i].id, i);
    for (const auto& pair : pairs)
        group.itemIndexes.append(pair.index);
    const qsizetype notFound = group.meeting->items.size();
    // With ids A, B, A the hash holds A at 2 and B at 1, so the indexes 0, 1, 2 come out as 1, 0,
    // 2. The stable sort keeps items of one id in the order they came.
    std::stable_sort(group.itemIndexes.begin(), group.itemIndexes.end(), [&](qsizetype a, qsizetype b) {
        return position.value(group.meeting->items[a].id, notFound) < position.value(group.meeting->items[b].id, notFound);
    });
    return group;
}

// The block of every item of `meeting`, as `clientGroups` makes it.
ActionItemsMeetingGroup wholeMeetingGroup(const ActionItemsMeetingPointer& meeting)
{
    // Built by the same function as the groups in clientGroups(), so a block put in by
    // replaceInPlace() has the title, date and item order that a full rebuild would give it.
    QList<ActionItemPair> pairs;
    pairs.reserve(meeting->items.size());
    for (qsizetype index = 0; index < meeting->items.size(); ++index)
        pairs.append({meeting, index});
    return makeMeetingGroup(pairs);
}

ActionItemsClientGroup makeClientGroup(const QString& key, const QList<ActionItemPair>& pairs)
{
    ActionItemsClientGroup group;
    group.clientKey = key;
    // An empty key stands for meetings without a client; their group gets no accent colour.
    if (key.isEmpty()) {
        group.displayName = QStringLiteral("Unassigned");
        group.iconName = QStringLiteral("tray");
    } else {
        group.displayName = key;
        group.iconName = QStringLiteral("briefcase.fill");
        group.accentHex = clientAccentHex(key);
    }
    QList<QUuid> order;
    QHash<QUuid, QList<ActionItemPair>> byMeeting;
    for (const auto& pair : pairs) {
        auto& list = byMeeting[pair.meeting->id];
        // A hash keeps no order, so `order` records each meeting when its list is first met. An
        // empty list means just that, as a pair is added right after.
        if (list.isEmpty())
            order.append(pair.meeting->id);
        list.append(pair);
    }
    for (const QUuid& id : order)
        group.meetings.append(makeMeetingGroup(byMeeting.value(id)));
    // Newest meeting first; meetings of equal date keep the order in which their items arrived.
    // Both dates are dereferenced, which needs the date makeMeetingGroup() has set.
    std::stable_sort(group.meetings.begin(), group.meetings.end(),
                     [](const ActionItemsMeetingGroup& a, const ActionItemsMeetingGroup& b) { return *a.date > *b.date; });
    return group;
}

}  // namespace

QList<ActionItemsClientGroup> clientGroups(const QList<ActionItemPair>& pairs)
{
    QStringList order;
    QHash<QString, QList<ActionItemPair>> byClient;
    // A meeting's items follow each other: its client is worked out once for all of them.
    const ActionItemsMeeting* keyedMeeting = nullptr;
    QList<ActionItemPair>* list = nullptr;
    for (const auto& pair : pairs) {
        if (pair.meeting.get() != keyedMeeting) {
            // `list` points into the hash and an insertion may move its values. Insertions happen
            // only in this branch, which fetches the pointer anew, so it holds for the rest of the
            // meeting's items.
            keyedMeeting = pair.meeting.get();
            // Names differing only in surrounding spaces share a group; names differing in case
            // stay apart, since the key keeps its case.
            const QString key = Text::trimmed(pair.meeting->clientName);
            list = &byClient[key];
            if (list->isEmpty())
                order.append(key);
        }
        list->append(pair);
    }
    // value() only reads the hash, which matters because several threads may run this at once;
    // operator[] could insert or detach under them.
    const auto make = [&byClient](const QString& key) { return makeClientGroup(key, byClient.value(key)); };
    QList<ActionItemsClientGroup> groups;
    // Over thousands of meetings the clients' groups are made on every core.
    if (pairs.size() >= parallelGroupThreshold && order.size() > 1) {
        groups = Parallel::mapped<ActionItemsClientGroup>(order, make);
    } else {
        groups.reserve(order.size());
        for (const QString& key : order)
            groups.append(make(key));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Clients sort by name without regard to case and the group without a client goes last. "Acme"
    // and "acme" may compare equal, and the stable sort then keeps them in the order they were
    // first met.
    std::stable_sort(groups.begin(), groups.end(), [&](const ActionItemsClientGroup& a, const ActionItemsClientGroup& b) {
        if (a.clientKey.isEmpty() != b.clientKey.isEmpty())
            return b.clientKey.isEmpty();
        if (a.clientKey.isEmpty())
            return false;
        return collator.compare(a.displayName, b.displayName) < 0;
    });
    return groups;
}

namespace {

// Below this many meetings a filter or keystroke picks from them on one core.
constexpr qsizetype parallelPickThreshold = 2000;

}  // namespace

ActionItemsMeetingGroup passingBlock(const ActionItemsMeetingGroup& meeting, ActionItemsFilter filter, const QString& query,
                                     const ActionItemsClock& clock)
{
    const ActionItemsMeeting& record = *meeting.meeting;
    // A meeting whose title or client matches keeps every item the filter passes.
    const bool meetingMatches = query.isEmpty() || record.lowercasedTitle.contains(query) || record.lowercasedClientName.contains(query);
    QList<qsizetype> indexes;
    for (const qsizetype index : meeting.itemIndexes) {
        if (!passesFilter(record.items[index], filter, clock))
            continue;
        if (meetingMatches || record.lowercasedDescriptions[index].contains(query) || record.lowercasedAssignees[index].contains(query))
            indexes.append(index);
    }
    ActionItemsMeetingGroup block;
    // A block without indexes is the sign that nothing passed; passingGroups() tests for it and
    // drops the block.
    if (indexes.isEmpty())
        return block;
    block.meetingID = meeting.meetingID;
    block.meeting = meeting.meeting;
    block.title = meeting.title;
    block.date = meeting.date;
    // The new list holds the old one's indexes in the same order, so equal sizes mean equal lists,
    // and the block can share the existing storage.
    block.itemIndexes = indexes.size() == meeting.itemIndexes.size() ? meeting.itemIndexes : std::move(indexes);
    return block;
}

QList<ActionItemsClientGroup> passingGroups(const QList<ActionItemsClientGroup>& groups, ActionItemsFilter filter,
                                            const QString& query, const ActionItemsClock& clock, qsizetype* shownCount)
{
    // Flattening the clients lets the work be divided by meeting, so one client with most of the
    // meetings does not end up on a single core. The pointers lead into `groups`, which stays
    // unchanged throughout.
    QList<const ActionItemsMeetingGroup*> meetings;
    for (const ActionItemsClientGroup& group : groups) {
        for (const ActionItemsMeetingGroup& meeting : group.meetings)
            meetings.append(&meeting);
    }
    const auto pick = [&](const ActionItemsMeetingGroup* meeting) { return passingBlock(*meeting, filter, query, clock); };
    // Over thousands of meetings the substring tests of a keystroke are spread over every core.
    QList<ActionItemsMeetingGroup> blocks;
    if (meetings.size() >= parallelPickThreshold) {
        blocks = Parallel::mapped<ActionItemsMeetingGroup>(meetings, pick);
    } else {
        blocks.reserve(meetings.size());
        for (const ActionItemsMeetingGroup* meeting : meetings)
            blocks.append(pick(meeting));
    }

    qsizetype shown = 0;
    qsizetype next = 0;
    QList<ActionItemsClientGroup> kept;
    for (const ActionItemsClientGroup& group : groups) {
        ActionItemsClientGroup passing;
        for (qsizetype i = 0; i < group.meetings.size(); ++i) {
            // `next` has to advance for every meeting, also one that is skipped, because the
            // blocks stand in the flattened order. With clients of two and three meetings, the
            // second client's blocks are 2 to 4.
            ActionItemsMeetingGroup& block = blocks[next++];
            if (block.itemIndexes.isEmpty())
                continue;
            // The size is read before the block is moved into the group below.
            shown += block.itemIndexes.size();
            // The client's heading is copied with its first passing block, so a client with none
            // is left out of the result.
            if (passing.meetings.isEmpty()) {
                passing.clientKey = group.clientKey;
                passing.displayName = group.displayName;
                passing.iconName = group.iconName;
                passing.accentHex = group.accentHex;
            }
            passing.meetings.append(std::move(block));
        }
        if (!passing.meetings.isEmpty())
            kept.append(std::move(passing));
    }
    // A caller that has no use for the number of items may pass null.
    if (shownCount)
        *shownCount = shown;
    return kept;
}

QDateTime endOfDay(const QDate& day, const QTimeZone& zone)
{
    // The last whole second of the day in `zone`, given in UTC: two hours ahead of UTC that is
    // 21:59:59. It still comes before the start of the next day, so passesFilter() counts such an
    // item as due on that day.
    return QDateTime(day, QTime(23, 59, 59), zone).toUTC();
}

QDateTime endOfDayAfter(const QDateTime& now, int days, const QTimeZone& zone)
{
    // The date is taken after converting to `zone`. At 23:30 UTC, a zone two hours ahead is
    // already on the next day, and zero days means the end of that day.
    return endOfDay(now.toTimeZone(zone).date().addDays(days), zone);
}

QString countBadgeText(qsizetype shown, qsizetype total)
{
    return QString::number(shown) + QStringLiteral(" of ") + QString::number(total);
}

QString emptyIcon(ActionItemsFilter filter)
{
    return filter == ActionItemsFilter::completed ? QStringLiteral("checkmark.circle") : QStringLiteral("checklist");
}

QString emptyTitle(ActionItemsFilter filter, qsizetype totalCount)
{
    switch (filter) {
    // Every item passes this filter, so the total tells a list emptied by a search from one that
    // never had items.
    case ActionItemsFilter::all: return totalCount >= 1 ? QStringLiteral("No matching items") : QStringLiteral("No action items yet");
    case ActionItemsFilter::open: return QStringLiteral("All caught up");
    case ActionItemsFilter::overdue: return QStringLiteral("Nothing overdue");
    case ActionItemsFilter::today: return QStringLiteral("Nothing due today");
    case ActionItemsFilter::thisWeek: return QStringLiteral("Nothing this week");
    case ActionItemsFilter::completed: return QStringLiteral("Nothing completed yet");
    }
    return {};
}

QString emptyMessage(ActionItemsFilter filter, const QString& searchText, bool hasTranscriptMeetings)
{
    // A search takes precedence over the filter's own message and is quoted as typed, not as the
    // trimmed, lower-cased query.
    if (!searchText.isEmpty())
        return QStringLiteral("No items match \"") + searchText + QStringLiteral("\".");
    switch (filter) {
    case ActionItemsFilter::all:
        return hasTranscriptMeetings ? QStringLiteral("Run a scan to extract action items from every meeting with a transcript.")
                                     : QStringLiteral("Record or import a meeting to start collecting tasks.");
    case ActionItemsFilter::open: return QStringLiteral("Open action items across every meeting show up here.");
    case ActionItemsFilter::overdue: return QStringLiteral("Tasks past their due date will appear here.");
    case ActionItemsFilter::today: return QStringLiteral("Tasks due today will appear here.");
    case ActionItemsFilter::thisWeek: return QStringLiteral("Tasks due in the next 7 days will appear here.");
    case ActionItemsFilter::completed: return QStringLiteral("Completed items will live here for posterity.");
    }
    return {};
}

}  // namespace ActionItems

namespace {

void appendDueDates(QList<qint64>& dueDates, const ActionItemsMeeting& meeting)
{
    for (const ActionItem& item : meeting.items) {
        // Completed items are included, and items without a due date add nothing. Milliseconds
        // since the epoch compare alike whatever zone a date was given in.
        if (item.dueDate)
            dueDates.append(item.dueDate->toMSecsSinceEpoch());
    }
}

// The due dates of the meeting's items, ascending.
QList<qint64> sortedDueDates(const ActionItemsMeeting& meeting)
{
    QList<qint64> dueDates;
    appendDueDates(dueDates, meeting);
    std::sort(dueDates.begin(), dueDates.end());
    return dueDates;
}

// `all` without the values of `removed` (each once) and with those of `added`, all three ascending.
QList<qint64> replacedValues(const QList<qint64>& all, const QList<qint64>& removed, const QList<qint64>& added)
{
    QList<qint64> kept;
    kept.reserve(all.size());
    // Each removed value cancels one equal value, so other items due at the same moment stay. With
    // all 1, 3, 3, 5, removed 3 and added 4, `kept` is 1, 3, 5 and the result 1, 3, 4, 5. Both
    // steps are linear and need ascending input.
    std::set_difference(all.begin(), all.end(), removed.begin(), removed.end(), std::back_inserter(kept));
    QList<qint64> merged;
    merged.reserve(kept.size() + added.size());
    std::merge(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(merged));
    return merged;
}

}  // namespace

ActionItemsCatalog ActionItemsCatalog::of(QList<ActionItemsMeetingPointer> meetings)
{
    ActionItemsCatalog catalog;
    catalog.meetings = std::move(meetings);
    // Reads the catalog's own list, as the argument has been moved from. The meetings are not
    // sorted here: they must already come in the order of startsOrWasCreatedLater(), which
    // indexOfMeeting() searches by.
    catalog.groups = ActionItems::clientGroups(ActionItems::allItems(catalog.meetings));
    for (const auto& meeting : catalog.meetings) {
        catalog.itemCount += meeting->items.size();
        appendDueDates(catalog.dueDatesMs, *meeting);
    }
    std::sort(catalog.dueDatesMs.begin(), catalog.dueDatesMs.end());
    return catalog;
}

std::pair<qsizetype, qsizetype> ActionItemsCatalog::blockOf(const ActionItemsMeeting& meeting) const
{
    // Groups are made from items, so a meeting without any stands in none of them.
    if (meeting.items.isEmpty())
        return {-1, -1};
    // Has to be formed as clientGroups() forms its keys, or the section would not be found.
    const QString key = Text::trimmed(meeting.clientName);
    for (qsizetype section = 0; section < groups.size(); ++section) {
        if (groups[section].clientKey != key)
            continue;
        const auto& blocks = groups[section].meetings;
        for (qsizetype block = 0; block < blocks.size(); ++block) {
            if (blocks[block].meetingID == meeting.id)
                return {section, block};
        }
        // A key names one section only, so the others need no look.
        break;
    }
    return {-1, -1};
}

qsizetype ActionItemsCatalog::indexOfMeeting(const ActionItemsMeeting& place) const
{
    const auto later = [](const auto& a, const auto& b) { return startsOrWasCreatedLater(*a, *b); };
    // The two bounds enclose the meetings that tie with `place` in the order, and the id picks
    // among them. If three meetings tie, only those three ids are compared.
    const auto first = std::lower_bound(meetings.cbegin(), meetings.cend(), &place, later);
    const auto last = std::upper_bound(first, meetings.cend(), &place, later);
    for (auto at = first; at != last; ++at) {
        if ((*at)->id == place.id)
            return at - meetings.cbegin();
    }
    return -1;
}

ActionItemsMeetingPointer ActionItemsCatalog::meetingAt(const ActionItemsMeeting& place) const
{
    const qsizetype at = indexOfMeeting(place);
    return at < 0 ? nullptr : meetings[at];
}

bool ActionItemsCatalog::replaceInPlace(const QList<ActionItemsMeetingChange>& changes)
{
    // Where each stands, found before anything changes: a change that would move a meeting
    // leaves the catalog as it was.
    struct Place {
        qsizetype meeting = -1;
        std::pair<qsizetype, qsizetype> block{-1, -1};
    };
    QList<Place> places;
    places.reserve(changes.size());
    for (const ActionItemsMeetingChange& change : changes) {
        const ActionItemsMeeting& before = *change.before;
        const ActionItemsMeeting& after = *change.after;
        // A changed date could move the meeting in the list, a changed client would move it to
        // another section, and gaining a first item or losing the last would make or remove a
        // block. A new title moves nothing and is allowed.
        if (before.id != after.id || before.startTime != after.startTime || before.createdAt != after.createdAt
            || Text::trimmed(before.clientName) != Text::trimmed(after.clientName) || before.items.isEmpty() != after.items.isEmpty())
            return false;
        Place place;
        place.meeting = indexOfMeeting(before);
        // The pointers must be the same, not just the contents: the item count and due dates below
        // are corrected by what `before` holds, which must be what the catalog counted. Two
        // successive edits of one meeting in a single call therefore return false, as the second
        // one's `before` is not in the catalog yet.
        if (place.meeting < 0 || meetings[place.meeting] != change.before)
            return false;
        place.block = blockOf(before);
        if (!before.items.isEmpty() && place.block.first < 0)
            return false;
        places.append(place);
    }
    // Nothing returns early from here on. The places stay right while the loop runs, because each
    // step writes over an element and adds or removes none.
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const ActionItemsMeetingChange& change = changes[i];
        meetings[places[i].meeting] = change.after;
        // The section is -1 for a meeting without items, which has no block to replace.
        if (const auto [section, block] = places[i].block; section >= 0)
            groups[section].meetings[block] = ActionItems::wholeMeetingGroup(change.after);
        itemCount += change.after->items.size() - change.before->items.size();
        // A change of an item's completion or text keeps every due date as it was.
        const QList<qint64> removed = sortedDueDates(*change.before);
        const QList<qint64> added = sortedDueDates(*change.after);
        if (removed != added)
            dueDatesMs = replacedValues(dueDatesMs, removed, added);
    }
    return true;
}

bool ActionItemsCatalog::filtersAlikeAt(const ActionItemsClock& earlier, const ActionItemsClock& later) const
{
    // The filters all, open and completed do not read the clock, and today depends on these two
    // bounds alone; the rest is about overdue and this week.
    if (earlier.startOfToday != later.startOfToday || earlier.startOfTomorrow != later.startOfTomorrow)
        return false;
    // Whether a due date lies in [from, to): what passes "before now" (overdue) and "from now on"
    // (this week) changes for those items alone; the week's end takes its due dates in (from, to].
    const auto anyIn = [this](qint64 from, qint64 to, bool closedAtEnd) {
        // The clock may have been set back, in which case the later reading is the smaller one.
        if (from > to)
            std::swap(from, to);
        // If now goes from 100 to 200, an item due at 100 becomes overdue while one due at 200
        // does not yet, so the start counts and the end does not. If the week's end goes from 700
        // to 800, an item due at 700 was in already and one due at 800 comes in, so it is the
        // other way round.
        const auto start = closedAtEnd ? std::upper_bound(dueDatesMs.cbegin(), dueDatesMs.cend(), from)
                                       : std::lower_bound(dueDatesMs.cbegin(), dueDatesMs.cend(), from);
        // The list is ascending, so if the first candidate lies beyond the end, the later ones do
        // too.
        return start != dueDatesMs.cend() && (closedAtEnd ? *start <= to : *start < to);
    };
    // The due dates of completed items are in the list as well, so the answer can be false though
    // no item changes its filter. A caller then does needless work but does not miss a change.
    return !anyIn(earlier.now.toMSecsSinceEpoch(), later.now.toMSecsSinceEpoch(), false)
           && !anyIn(earlier.weekEnd.toMSecsSinceEpoch(), later.weekEnd.toMSecsSinceEpoch(), true);
}

}  // namespace tanvo
