/*
 * Works out what the Today view lists and counts, mostly from light facts instead of full records.
 * Facts come from a record (MeetingFacts::of) or from stored values (factsFromValues), and shared
 * helpers fill both alike; the functions for today's, recent and digest meetings then filter lists
 * of them. Open items are ranked afresh over all meetings (openItems, plate) or through
 * PlateIndex, which is kept up to date meeting by meeting and orders them by the same rules. Days
 * are local: LocalDay turns `now` into two instants once, and due times are then compared as
 * milliseconds.
 */
#include "views/today/TodayDashboard.h"

#include "analysis/reports/WeeklyDigestStatistics.h"

#include "models/ActionItemListScan.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Text.h"
#include "store/ActionItemsInbox.h"

#include <algorithm>
#include <limits>

namespace tanvo::today {

QDateTime meetingWindowStart(const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    const QDateTime cutoff = local.addDays(-meetingWindowDays);
    // Without a valid cutoff, as for an invalid `now`, the window opens so far in the past that
    // real dates fall inside it. A quarter of the lowest value leaves room below it, where the
    // lowest value itself stands for an invalid time.
    return cutoff.isValid() ? cutoff.toUTC() : QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 4, Qt::UTC);
}

namespace {

// The dates of the facts and the inbox test, from a meeting's record or its stored values alike.
qint64 msOf(const QDateTime& time)
{
    // The lowest value puts an invalid time before each valid one, the way QDateTime orders it, so
    // the larger of two times is the valid one when only one is.
    return time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// The dates of the facts, the inbox test and what a plate row shows, from a meeting's record or
// its stored values alike.
void fillDatesAndInbox(MeetingFacts& facts, const std::optional<QDateTime>& start, const QDateTime& created, const QDateTime& updated,
                       const QString& location, const std::optional<QUuid>& inboxID)
{
    // Expects `facts.id` to be set already, since judgeInbox at the end compares it with the
    // inbox's id.
    facts.order = StartThenCreationKey::of(start, created);
    facts.dateMs = msOf(start.value_or(created));
    // The later of the two times is enough for the window test: if either lies at or after the
    // cutoff, the later one does. Created at 100 and updated at 300, a meeting passes a cutoff of
    // 200.
    facts.windowMs = std::max(msOf(created), msOf(updated));
    facts.hasInboxLocation = location == QLatin1String(ActionItemsInbox::locationMarker);
    facts.judgeInbox(inboxID);
}

// Keeps the open ones of `items` in the facts, with their due dates.
void setOpenItems(MeetingFacts& facts, const QList<ActionItem>& items)
{
    const auto open = std::count_if(items.cbegin(), items.cend(), [](const ActionItem& item) { return !item.isCompleted; });
    facts.actionItems.clear();
    facts.actionItems.reserve(open);
    facts.dueMs.clear();
    facts.dueMs.reserve(open);
    // The two lists grow together, so entry i of `dueMs` belongs to entry i of `actionItems`. The
    // plate functions judge an item by the first list and fetch it from the second by the same
    // index.
    for (const ActionItem& item : items) {
        if (item.isCompleted)
            continue;
        facts.actionItems.append(OpenActionItem::of(item));
        facts.dueMs.append(dueMsOf(item.dueDate));
    }
}

std::optional<QDateTime> presentDate(const QVariant& value)
{
    // A null value has to become a missing date, not a present but invalid one: only a missing
    // start is replaced by the creation time.
    return value.isValid() && !value.isNull() ? std::optional(value.toDateTime()) : std::nullopt;
}

}  // namespace

// Reads a meeting's facts from its record. `before`, the facts held earlier for the same meeting,
// may be null; it only saves decoding the action items again.
MeetingFacts MeetingFacts::of(const std::shared_ptr<Meeting>& meeting, const std::optional<QUuid>& inboxID, const MeetingFacts* before,
                              qint64 digestStartMs)
{
    MeetingFacts facts;
    facts.meeting = meeting;
    facts.id = meeting->id();
    const QString itemsText = meeting->actionItemsJSON();
    facts.itemsTextLength = itemsText.size();
    facts.itemsTextHash = qHash(itemsText);
    // The text itself is not kept in the facts, so its length and hash stand in for it. While both
    // match, the open items and their due times are copied from the earlier facts, still index for
    // index.
    if (before && before->itemsTextLength == facts.itemsTextLength && before->itemsTextHash == facts.itemsTextHash) {
        facts.actionItems = before->actionItems;
        facts.dueMs = before->dueMs;
    } else {
        setOpenItems(facts, meeting->actionItems());
    }
    facts.projectId = meeting->projectId();
    // Title and speaker labels are taken only where there are open items to show them with. An
    // empty title in the facts therefore does not mean that the meeting has none.
    if (!facts.actionItems.isEmpty()) {
        facts.title = meeting->title();
        facts.speakerLabels = meeting->speakerLabels();
    }
    fillDatesAndInbox(facts, meeting->startTime(), meeting->createdAt(), meeting->updatedAt(), meeting->location(), inboxID);
    // Meetings dated before the digest card's span get no statistics, and `stats` stays null;
    // digestCardFacts tests for that.
    if (facts.dateMs >= digestStartMs)
        facts.stats = std::make_shared<const weekly::MeetingStatsFacts>(weekly::MeetingStatsFacts::of(*meeting));
    return facts;
}

bool MeetingFacts::isInWindow(const QDateTime& cutoff) const
{
    // The cutoff itself is inside the window, as in the test that factsFromValues makes on stored
    // values.
    return windowMs >= msOf(cutoff);
}

void MeetingFacts::judgeInbox(const std::optional<QUuid>& inboxID)
{
    // Either sign is enough: the stored inbox id or the location marker. As the facts keep what
    // the marker test gave, this can be judged again for another inbox id without reading the
    // meeting.
    isInbox = (inboxID && *inboxID == id) || hasInboxLocation;
}

namespace {

// Where factsFromValues finds the values it reads: the digest card's fields first (see
// MeetingStatsFacts::storedFields), the dashboard's own after them.
enum StoredFactField : int {
    // The numbers are positions in the list of storedFactFields and must move with it. The names
    // without a number count on from `locationValue`, so title is 13 and speaker labels 14.
    // `locationValue` has to equal the number of fields that come from MeetingStatsFacts, because
    // location is the first one appended to them.
    idValue = 0,
    updatedValue = 1,
    createdValue = 2,
    startValue = 3,
    itemsValue = 7,
    projectValue = 10,
    locationValue = 12,
    titleValue,
    speakerLabelsValue,
};

}  // namespace

const QStringList& storedFactFields()
{
    // Built once, on the first call, and shared from then on; C++ makes the initialisation of a
    // local static safe between threads.
    static const QStringList fields = [] {
        QStringList names = weekly::MeetingStatsFacts::storedFields();
        // Appended in the order of StoredFactField. A field put in between would shift the ones
        // after it and have them read as the wrong value.
        names << QStringLiteral("location") << QStringLiteral("title") << QStringLiteral("speakerLabelsJSON");
        return names;
    }();
    return fields;
}

// Builds the facts without a record, so `meeting` stays null, and functions that return records
// pass such facts over. Gives nothing for a meeting outside the window. `values` must be in the
// order of storedFactFields.
std::optional<MeetingFacts> factsFromValues(const QVariantList& values, const QDateTime& cutoff, const std::optional<QUuid>& inboxID,
                                            qint64 digestStartMs)
{
    // What the window's two store conditions select (updated or created at or after the cutoff).
    const QDateTime updated = values.value(updatedValue).toDateTime();
    const QDateTime created = values.value(createdValue).toDateTime();
    // One time at or after the cutoff is enough to stay. A missing stored time turns into an
    // invalid QDateTime, which orders before valid ones and so does not bring the meeting in by
    // itself.
    if (!(updated >= cutoff) && !(created >= cutoff))
        return std::nullopt;
    MeetingFacts facts;
    facts.id = values.value(idValue).toUuid();
    const QString itemsText = values.value(itemsValue).toString();
    facts.itemsTextLength = itemsText.size();
    facts.itemsTextHash = qHash(itemsText);
    // A text that cannot be read as a list counts as having no items, and the meeting still gets
    // its facts.
    setOpenItems(facts, readActionItemList(itemsText).value_or(QList<ActionItem>()));
    const QVariant project = values.value(projectValue);
    // A null value must give no project. Converted directly it would be a present null id, and
    // projectTallies would count all meetings without a project under it.
    facts.projectId = project.isValid() && !project.isNull() ? std::optional(project.toUuid()) : std::nullopt;
    if (!facts.actionItems.isEmpty()) {
        facts.title = values.value(titleValue).toString();
        facts.speakerLabels = Meeting::textMapFromJSON(values.value(speakerLabelsValue).toString());
    }
    fillDatesAndInbox(facts, presentDate(values.value(startValue)), created, updated, values.value(locationValue).toString(), inboxID);
    if (facts.dateMs >= digestStartMs)
        facts.stats = std::make_shared<const weekly::MeetingStatsFacts>(weekly::MeetingStatsFacts::ofStoredValues(values));
    return facts;
}

FactList factsOf(const MeetingList& meetings)
{
    // Read once for the whole list, so all meetings are judged against the same inbox.
    const std::optional<QUuid> inbox = ActionItemsInbox::storedActionItemsInboxMeetingID();
    FactList facts;
    facts.reserve(meetings.size());
    for (const auto& meeting : meetings)
        facts.append(MeetingFacts::of(meeting, inbox));
    return facts;
}

void sortByStartThenCreation(FactList& meetings)
{
    // Meetings of one start and creation time by id: the order is then the same however the
    // meetings came in (read at once, or saved one by one), and the plate kept meeting by meeting
    // (PlateIndex) orders their items alike.
    const auto precedes = [](const MeetingFacts& a, const MeetingFacts& b) {
        // The keys are compared both ways: when neither precedes the other they are equal, and
        // only then does the id decide.
        if (a.order.precedes(b.order))
            return true;
        if (b.order.precedes(a.order))
            return false;
        return a.id < b.id;
    };
    // Most sorts follow saves that added a few meetings at the end of a sorted list (the slices
    // of an import): those are sorted apart and merged in. Sorting the whole list moved each of
    // 100,000 meetings' facts some seventeen times, most of 50 ms after each slice.
    const auto sortedEnd = std::is_sorted_until(meetings.begin(), meetings.end(), precedes);
    // `sortedEnd` is the first meeting that belongs before the one ahead of it. With keys 1 3 5 2
    // 4 it stands at 2: the tail 2 4 is sorted and then merged into 1 3 5. A list already in order
    // costs one pass and returns here.
    if (sortedEnd == meetings.end())
        return;
    std::stable_sort(sortedEnd, meetings.end(), precedes);
    std::inplace_merge(meetings.begin(), sortedEnd, meetings.end(), precedes);
}

QString greetingText(const QDateTime& now, const QString& userName)
{
    // Whole local hours decide, both ends of each range included: 11:59 is still morning, 16:59
    // still afternoon, and from 22:00 to 4:59 the greeting is the neutral one.
    const int hour = now.toLocalTime().time().hour();
    QString greeting;
    if (hour >= 5 && hour <= 11)
        greeting = QStringLiteral("Good morning");
    else if (hour >= 12 && hour <= 16)
        greeting = QStringLiteral("Good afternoon");
    else if (hour >= 17 && hour <= 21)
        greeting = QStringLiteral("Good evening");
    else
        greeting = QStringLiteral("Hello");
    const QString name = Text::trimmed(userName);
    if (name.isEmpty())
        return greeting;
    // Only the space character separates names.
    const QString first = name.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    // The name was trimmed and is not empty, so there is a first part to take.
    return greeting + QStringLiteral(", ") + first;
}

QDateTime meetingDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

QDateTime startOfDay(const QDateTime& now)
{
    return QDateTime(now.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
}

QDateTime startOfNextDay(const QDateTime& now)
{
    // Takes midnight of the next date instead of adding 24 hours, since a day on which the clocks
    // change lasts 23 or 25 hours.
    return QDateTime(now.toLocalTime().date().addDays(1), QTime(0, 0), Qt::LocalTime);
}

bool isSameLocalDay(const QDateTime& time, const QDateTime& now)
{
    return time.isValid() && time.toLocalTime().date() == now.toLocalTime().date();
}

MeetingList visibleMeetings(const FactList& meetings)
{
    MeetingList visible;
    for (const MeetingFacts& facts : meetings) {
        // Facts built from stored values have no record to hand out, so they are left out here
        // even when the meeting is not the inbox.
        if (facts.meeting && !facts.isInbox)
            visible.append(facts.meeting);
    }
    return visible;
}

qint64 digestCardStartMs(const QDateTime& now)
{
    // Steps back by calendar days from local midnight, so the result is a day's start again even
    // across a change of the clocks.
    return startOfDay(now).toLocalTime().addDays(-digestCardDays).toMSecsSinceEpoch();
}

StatsFactsList digestCardFacts(const FactList& meetings, const QDateTime& now)
{
    const qint64 fromMs = digestCardStartMs(now);
    StatsFactsList dated;
    for (const MeetingFacts& facts : meetings) {
        // The date is tested again although `stats` was made only for recent enough meetings: the
        // facts may date from an earlier day, when the span began further back.
        if (facts.stats && !facts.isInbox && facts.dateMs >= fromMs)
            dated.append(facts.stats);
    }
    return dated;
}

namespace {

// Calls `take` with each of the recent meetings' facts (see recentMeetings), in order; those
// without a record count only when `withoutRecords`.
template <typename Take>
void eachRecent(const FactList& meetings, const QDateTime& now, bool withoutRecords, Take take)
{
    // The same clock time seven days ago, not the start of that day: at Friday 15:00, a meeting of
    // last Friday at 14:00 is already too old.
    const QDateTime weekAgo = now.toLocalTime().addDays(-7);
    if (!weekAgo.isValid())
        return;
    const qint64 weekAgoMs = weekAgo.toMSecsSinceEpoch();
    const LocalDay day(now);
    int taken = 0;
    for (const MeetingFacts& facts : meetings) {
        if ((!facts.meeting && !withoutRecords) || facts.isInbox || day.contains(facts.dateMs))
            continue;
        if (facts.dateMs >= weekAgoMs) {
            take(facts);
            ++taken;
        }
        // Counts only the meetings taken, so the limit gives the first ones in list order. A
        // meeting too old is passed over and does not end the walk, which therefore does not rely
        // on the dates falling steadily.
        if (taken == recentMeetingLimit)
            break;
    }
}

}  // namespace

RecordHolders::RecordHolders(const FactList& meetings, const QDateTime& now) : m_day(now)
{
    // Facts without a record count here, unlike in recentMeetings. The ids are thus the meetings
    // that list would hold if each had its record, and `m_recentFromMs` is lowered to the earliest
    // date among them.
    eachRecent(meetings, now, true, [this](const MeetingFacts& facts) {
        m_recent.insert(facts.id);
        m_recentFromMs = std::min(m_recentFromMs, facts.dateMs);
    });
}

MeetingList todayMeetings(const FactList& meetings, const QDateTime& now)
{
    // The day's two instants, worked out once: turning every meeting's time to local time
    // cost more than the rest of the dashboard over thousands of meetings.
    const LocalDay day(now);
    MeetingList list;
    for (const MeetingFacts& facts : meetings) {
        if (facts.meeting && !facts.isInbox && day.contains(facts.dateMs))
            list.append(facts.meeting);
    }
    return list;
}

MeetingList recentMeetings(const FactList& meetings, const QDateTime& now)
{
    MeetingList list;
    eachRecent(meetings, now, false, [&list](const MeetingFacts& facts) { list.append(facts.meeting); });
    return list;
}

// The day runs from its first instant up to, but not including, the first instant of the next, so
// a time at midnight belongs to one day only.
LocalDay::LocalDay(const QDateTime& now)
    : startMs(startOfDay(now).toMSecsSinceEpoch()), nextStartMs(startOfNextDay(now).toMSecsSinceEpoch())
{
}

// Folds three cases into one number: a real due time, the lowest value for an invalid one, and
// `noDueMs` for none. PlateIndex starts its search for the earliest due time from `noDueMs`, so
// that value must stay above each real due time.
qint64 dueMsOf(const std::optional<QDateTime>& dueDate)
{
    if (!dueDate)
        return noDueMs;
    return dueDate->isValid() ? dueDate->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

DueBucket LocalDay::bucket(const std::optional<QDateTime>& dueDate) const
{
    return bucketAt(dueMsOf(dueDate));
}

DueBucket LocalDay::bucketAt(qint64 due) const
{
    // Tested first, because `noDueMs` is a marker and would otherwise be compared as if it were a
    // time.
    if (due == noDueMs)
        return DueBucket::none;
    // Within the day's two instants is within the local day (an invalid time counts as the
    // earliest, as QDateTime orders it).
    if (due < startMs)
        return DueBucket::overdue;
    if (due < nextStartMs)
        return DueBucket::today;
    return DueBucket::later;
}

DueBucket dueBucket(const std::optional<QDateTime>& dueDate, const QDateTime& now)
{
    // Works out the day's bounds on each call; loops over many items build one LocalDay and ask
    // that instead.
    return LocalDay(now).bucket(dueDate);
}

bool openItemPrecedes(const OpenItem& a, const OpenItem& b, const QDateTime& now)
{
    const LocalDay day(now);
    const DueBucket left = day.bucket(a.item.dueDate);
    const DueBucket right = day.bucket(b.item.dueDate);
    // The numeric order of the DueBucket values is the order shown, so rearranging the enumeration
    // would rearrange the plate.
    if (left != right)
        return int(left) < int(right);
    if (a.item.dueDate && b.item.dueDate)
        return *a.item.dueDate < *b.item.dueDate;
    // Two items without a due date are equal, and their order is left to the sort, which has to
    // keep them as they came.
    return false;
}

namespace {

// The order of openItemPrecedes, with each item's bucket and due time worked out once instead
// of in every comparison; equal keys keep their order by `index`.
struct PlateKey {
    int bucket;
    qint64 dueMs;
    qsizetype index;

    static PlateKey of(const LocalDay& day, qint64 dueMs, qsizetype index) { return {int(day.bucketAt(dueMs)), dueMs, index}; }
    bool operator<(const PlateKey& other) const
    {
        if (bucket != other.bucket)
            return bucket < other.bucket;
        // Items without a due date (the last bucket) keep their order.
        if (bucket != int(DueBucket::none) && dueMs != other.dueMs)
            return dueMs < other.dueMs;
        // The index settles each tie, so no two keys are equal and a plain std::sort gives one
        // fixed result although it is not stable.
        return index < other.index;
    }
};

// The meetings but the inbox, then the inbox meetings: the order of the open items where their
// due dates leave it open. (The facts hold the open items alone.)
template <typename Visit>
void forEachInPlateOrder(const FactList& meetings, Visit visit)
{
    for (const MeetingFacts& facts : meetings) {
        if (!facts.isInbox)
            visit(facts);
    }
    for (const MeetingFacts& facts : meetings) {
        if (facts.isInbox)
            visit(facts);
    }
}

}  // namespace

ActionItem OpenActionItem::item() const
{
    // Fills only what the facts keep. The other fields come out empty, so this is an item for
    // display: storing it in place of the real one would lose its notes, priority and creation
    // time.
    return ActionItem{.id = id,
                      .description = description,
                      .assignee = assignee,
                      .isCompleted = false,
                      .createdAt = {},
                      .completedAt = std::nullopt,
                      .sentToEmails = {},
                      .dueDate = dueDate,
                      .priorityRaw = std::nullopt,
                      .notes = std::nullopt,
                      .isUserCuratedRaw = std::nullopt};
}

OpenItem OpenItem::of(const OpenActionItem& item, const MeetingFacts& facts)
{
    return of(item, facts.id, facts.title, facts.isInbox, facts.speakerLabels);
}

OpenItem OpenItem::of(const OpenActionItem& item, const QUuid& meetingId, const QString& meetingTitle, bool isInbox,
                      const QMap<QString, QString>& speakerLabels)
{
    OpenItem open{item.item(), meetingId, meetingTitle, isInbox, std::nullopt};
    // The name found through the speaker labels goes in the OpenItem's own `assignee`, while
    // `open.item.assignee` keeps the text as stored.
    if (item.assignee)
        open.assignee = Meeting::withSpeakerName(speakerLabels, *item.assignee);
    return open;
}

void sortOpenItems(QList<OpenItem>& items, const QDateTime& now)
{
    const LocalDay day(now);
    // Small keys are sorted in place of the items, which are then moved once each into their final
    // place. Items due never, tomorrow and yesterday, at indexes 0, 1 and 2, give keys in the
    // order 2, 1, 0.
    std::vector<PlateKey> keys;
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keys.push_back(PlateKey::of(day, dueMsOf(items[i].item.dueDate), i));
    std::sort(keys.begin(), keys.end());
    QList<OpenItem> sorted;
    sorted.reserve(items.size());
    for (const PlateKey& key : keys)
        sorted.append(std::move(items[key.index]));
    items = std::move(sorted);
}

QList<OpenItem> openItems(const FactList& meetings, const QDateTime& now)
{
    QList<OpenItem> items;
    // Items are gathered in plate order first, because the sort falls back on this order where due
    // dates are equal or missing.
    forEachInPlateOrder(meetings, [&items](const MeetingFacts& facts) {
        for (const OpenActionItem& item : facts.actionItems)
            items.append(OpenItem::of(item, facts));
    });
    sortOpenItems(items, now);
    return items;
}

Plate plate(const FactList& meetings, const QDateTime& now, qsizetype limit)
{
    // Each open item is judged by its due date alone, in the order of forEachInPlateOrder; only
    // the first `limit` of them are kept, in plate order, and then copied.
    struct Kept {
        PlateKey key;
        const MeetingFacts* meeting;
        qsizetype item;
    };
    const LocalDay day(now);
    std::vector<Kept> first;
    // Room for one more than the limit, as a new item is inserted before the last one is dropped.
    first.reserve(size_t(std::max<qsizetype>(limit, 0)) + 1);
    Plate result;
    forEachInPlateOrder(meetings, [&](const MeetingFacts& facts) {
        for (qsizetype i = 0; i < facts.dueMs.size(); ++i) {
            // The running count doubles as the item's index: it numbers the items in visiting
            // order, which settles ties, and ends as the total.
            const PlateKey key = PlateKey::of(day, facts.dueMs[i], result.count++);
            result.overdue += key.bucket == int(DueBucket::overdue) ? 1 : 0;
            result.dueToday += key.bucket == int(DueBucket::today) ? 1 : 0;
            // Everything is counted, but an item that would land behind a full list is not
            // inserted. With a limit of 2 and due times 5, 3, 4 the list goes 5, then 3 5, then 3
            // 4 5, and drops the 5. A limit of 0 or less leaves only the counts.
            if (limit <= 0 || (qsizetype(first.size()) == limit && !(key < first.back().key)))
                continue;
            const auto at = std::upper_bound(first.begin(), first.end(), key, [](const PlateKey& k, const Kept& kept) { return k < kept.key; });
            // Keeps a pointer into `meetings`, which stays unchanged during the call; the items
            // are copied out at the end, for the survivors alone.
            first.insert(at, Kept{key, &facts, i});
            if (qsizetype(first.size()) > limit)
                first.pop_back();
        }
    });
    for (const Kept& kept : first)
        result.first.append(OpenItem::of(kept.meeting->actionItems.at(kept.item), *kept.meeting));
    return result;
}

// Gives the order of PlateKey without a bucket or index. Buckets follow the due time, so comparing
// `dueMs` covers them, and the inbox mark, start, creation and id take the place of the visiting
// order of a sorted list.
bool PlateIndex::Place::operator<(const Place& other) const
{
    if (dueMs != other.dueMs)
        return dueMs < other.dueMs;
    if (isInbox != other.isInbox)
        return !isInbox;
    if (order.precedes(other.order))
        return true;
    if (other.order.precedes(order))
        return false;
    // Meetings of one start and creation time: by id, as the dashboard sorts them.
    return id < other.id;
}

PlateIndex::Place PlateIndex::placeOf(const QUuid& id, const Noted& noted, qint64 dueMs)
{
    return {dueMs, noted.isInbox, noted.order, id};
}

OpenItem PlateIndex::openItem(const QUuid& id, const Noted& noted, qsizetype item)
{
    return OpenItem::of(noted.actionItems.at(item), id, noted.title, noted.isInbox, noted.speakerLabels);
}

void PlateIndex::reset(const FactList& meetings, const QDateTime& now)
{
    // Set before the meetings are added, as `add` judges due times by it. The overdue and today
    // counts hold for this day only: an item due today joins the overdue ones when the index is
    // reset with a later day.
    m_day = LocalDay(now);
    m_date = now.toLocalTime().date();
    m_meetings.clear();
    m_dated.clear();
    m_undated.clear();
    m_count = 0;
    m_overdue = 0;
    m_dueToday = 0;
    for (const MeetingFacts& facts : meetings)
        add(facts);
}

void PlateIndex::note(const MeetingFacts& facts)
{
    // The old entry has to go first, or its items would be counted twice and its places would stay
    // in the sets. A meeting whose last open item was completed is removed here and then not added
    // again.
    forget(facts.id);
    add(facts);
}

// Expects the meeting not to be in the index; `note` sees to that, and `reset` clears the index
// first.
void PlateIndex::add(const MeetingFacts& facts)
{
    if (facts.dueMs.isEmpty())
        return;
    Noted noted{facts.order, facts.isInbox, facts.title, facts.speakerLabels, facts.actionItems, facts.dueMs, 0, 0, false, false};
    qint64 firstDue = noDueMs;
    for (const qint64 due : facts.dueMs) {
        switch (m_day.bucketAt(due)) {
        case DueBucket::overdue: ++noted.overdue; break;
        case DueBucket::today: ++noted.dueToday; break;
        case DueBucket::later: break;
        case DueBucket::none: noted.isUndated = true; break;
        }
        // Since `noDueMs` is above the real due times, it remains only if no item has one, and
        // that is how `isDated` is told below.
        firstDue = std::min(firstDue, due);
    }
    noted.isDated = firstDue != noDueMs;
    // A meeting takes at most one place in each set, however many items it has. With items due at
    // 300, none and 100 it stands in the dated set at 100 and in the undated one at a fixed 0, and
    // adds 3 to the count.
    if (noted.isDated)
        m_dated.insert(placeOf(facts.id, noted, firstDue));
    if (noted.isUndated)
        m_undated.insert(placeOf(facts.id, noted, 0));
    m_count += int(facts.dueMs.size());
    m_overdue += noted.overdue;
    m_dueToday += noted.dueToday;
    // Moved in last, since the places and counts above still read `noted`.
    m_meetings.insert(facts.id, std::move(noted));
}

void PlateIndex::forget(const QUuid& id)
{
    const auto found = m_meetings.constFind(id);
    if (found == m_meetings.cend())
        return;
    const Noted& noted = found.value();
    if (noted.isDated) {
        // Works out the same earliest due time as `add` did, because a place is found in the set
        // only by an equal key. A change to how `add` forms its places must be made here as well.
        qint64 firstDue = noDueMs;
        for (const qint64 due : noted.dueMs)
            firstDue = std::min(firstDue, due);
        m_dated.erase(placeOf(id, noted, firstDue));
    }
    if (noted.isUndated)
        m_undated.erase(placeOf(id, noted, 0));
    m_count -= int(noted.dueMs.size());
    m_overdue -= noted.overdue;
    m_dueToday -= noted.dueToday;
    // `noted` refers into this entry, so the entry is erased after its last use.
    m_meetings.erase(found);
}

Plate PlateIndex::plate(qsizetype limit) const
{
    Plate result;
    result.count = m_count;
    result.overdue = m_overdue;
    result.dueToday = m_dueToday;
    if (limit <= 0)
        return result;
    // The first items with a due date are among those of the first `limit` meetings by their
    // earliest due date: every item of a later meeting comes after each of theirs.
    struct Candidate {
        Place place;
        qsizetype item;
        const Noted* noted;
    };
    std::vector<Candidate> dated;
    qsizetype meetings = 0;
    // With a limit of 2 and meetings A (due 1 and 9), B (2) and C (3), only A and B are read.
    // Their items sort as 1, 2, 9 and the first two are shown; C cannot get in, since A and B each
    // have an item before its first.
    for (auto place = m_dated.cbegin(); place != m_dated.cend() && meetings < limit; ++place, ++meetings) {
        // The lookup is not tested: `add` and `forget` change the sets and `m_meetings` together,
        // so an id with a place has an entry.
        const Noted& noted = *m_meetings.find(place->id);
        for (qsizetype i = 0; i < noted.dueMs.size(); ++i) {
            if (noted.dueMs[i] != noDueMs)
                dated.push_back({placeOf(place->id, noted, noted.dueMs[i]), i, &noted});
        }
    }
    // Items of one meeting with the same due time have equal places, so the sort must be stable to
    // keep them in the meeting's own order.
    std::stable_sort(dated.begin(), dated.end(), [](const Candidate& a, const Candidate& b) { return a.place < b.place; });
    for (const Candidate& candidate : dated) {
        if (result.first.size() == limit)
            return result;
        result.first.append(openItem(candidate.place.id, *candidate.noted, candidate.item));
    }
    // Then the items without a due date, meeting by meeting in order.
    for (auto place = m_undated.cbegin(); place != m_undated.cend() && result.first.size() < limit; ++place) {
        const Noted& noted = *m_meetings.find(place->id);
        for (qsizetype i = 0; i < noted.dueMs.size() && result.first.size() < limit; ++i) {
            // A meeting with both kinds of item is in both sets, so its dated items, already
            // listed above, are passed over here.
            if (noted.dueMs[i] == noDueMs)
                result.first.append(openItem(place->id, noted, i));
        }
    }
    return result;
}

int overdueCount(const QList<OpenItem>& items, const QDateTime& now)
{
    const LocalDay day(now);
    return int(std::count_if(items.begin(), items.end(),
                             [&day](const OpenItem& open) { return day.bucket(open.item.dueDate) == DueBucket::overdue; }));
}

int dueTodayCount(const QList<OpenItem>& items, const QDateTime& now)
{
    const LocalDay day(now);
    return int(std::count_if(items.begin(), items.end(),
                             [&day](const OpenItem& open) { return day.bucket(open.item.dueDate) == DueBucket::today; }));
}

ActiveProjects activeProjects(const ProjectList& projects)
{
    ActiveProjects result;
    for (const auto& project : projects) {
        // A status text that cannot be read counts as active, so the project stays in the list, in
        // line with the label on its card.
        const ProjectStatus status = projectStatusFromRaw(project->statusRaw()).value_or(ProjectStatus::active);
        if (status == ProjectStatus::active || status == ProjectStatus::planning || status == ProjectStatus::onHold)
            result.all.append(project);
    }
    // Two passes put favourites first and keep the given order within each group. `all` stays in
    // the given order, and only `shown` is rearranged and cut to the limit.
    ProjectList ordered;
    for (const auto& project : result.all) {
        if (project->isFavorite())
            ordered.append(project);
    }
    for (const auto& project : result.all) {
        if (!project->isFavorite())
            ordered.append(project);
    }
    result.shown = ordered.mid(0, activeProjectLimit);
    return result;
}

int projectMeetingCount(const Project& project, const MeetingList& meetings)
{
    return int(std::count_if(meetings.begin(), meetings.end(),
                             [&project](const auto& meeting) { return meeting->projectId() == project.id(); }));
}

int projectOpenItemCount(const Project& project, const MeetingList& meetings)
{
    int count = 0;
    for (const auto& meeting : meetings) {
        if (meeting->projectId() != project.id())
            continue;
        for (const ActionItem& item : meeting->actionItems())
            count += item.isCompleted ? 0 : 1;
    }
    // Tasks kept on the project itself, outside any meeting, count as well; projectTallies leaves
    // these out.
    for (const ProjectActionItem& task : project.standaloneActionItems())
        count += task.isCompleted ? 0 : 1;
    return count;
}

// One pass serves all projects, where the functions above walk the meetings once per project. A
// project without meetings has no entry, so a lookup must allow for that.
QHash<QUuid, ProjectTally> projectTallies(const FactList& meetings)
{
    QHash<QUuid, ProjectTally> tallies;
    for (const MeetingFacts& facts : meetings) {
        if (!facts.projectId)
            continue;
        ProjectTally& tally = tallies[*facts.projectId];
        ++tally.meetingCount;
        // The facts hold the open items alone.
        tally.openMeetingItemCount += int(facts.actionItems.size());
    }
    return tallies;
}

QList<CalendarEvent> eventsWorthShowing(const QList<CalendarEvent>& events, const QDateTime& now)
{
    const QDateTime earliestEnd = now.addSecs(-endedEventGraceSeconds);
    QList<CalendarEvent> kept;
    for (const CalendarEvent& event : events) {
        // An event without an end is judged by its start, and one with neither time is dropped. An
        // event that ended exactly the grace period ago is still kept.
        const std::optional<QDateTime> end = event.endDate ? event.endDate : event.startDate;
        if (end && *end >= earliestEnd)
            kept.append(event);
    }
    return kept;
}

std::optional<CalendarEvent> nextPrepEvent(const QList<CalendarEvent>& events, const QDateTime& now)
{
    const QDateTime horizon = now.addSecs(prepHorizonSeconds);
    std::optional<CalendarEvent> next;
    for (const CalendarEvent& event : events) {
        // An event starting right now is no longer ahead and is passed over, while one starting
        // exactly at the horizon still counts.
        if (!event.startDate || *event.startDate <= now || *event.startDate > horizon)
            continue;
        // The earliest start wins; of equal starts the first in order.
        if (!next || *event.startDate < *next->startDate)
            next = event;
    }
    return next;
}

std::shared_ptr<Meeting> meetingForEvent(const MeetingList& todayMeetings, const CalendarEvent& event)
{
    // An event without an identifier links to no meeting (else it would take the first meeting
    // that has no calendar link).
    if (event.eventIdentifier.isEmpty())
        return nullptr;
    for (const auto& meeting : todayMeetings) {
        if (meeting->calendarEventId() == event.eventIdentifier)
            return meeting;
    }
    return nullptr;
}

QList<CalendarEvent> eventsWithoutMeeting(const QList<CalendarEvent>& events, const MeetingList& todayMeetings)
{
    // The identifiers are gathered once, so each event needs a single lookup and not a walk over
    // the day's meetings.
    QSet<QString> linked;
    for (const auto& meeting : todayMeetings) {
        if (!meeting->calendarEventId().isEmpty())
            linked.insert(meeting->calendarEventId());
    }
    QList<CalendarEvent> shown;
    for (const CalendarEvent& event : events) {
        // An event without an identifier cannot be linked to a meeting, so it is shown.
        if (event.eventIdentifier.isEmpty() || !linked.contains(event.eventIdentifier))
            shown.append(event);
    }
    return shown;
}

}  // namespace tanvo::today
