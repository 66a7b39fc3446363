/*
 * Compares meetings with each other: decides which stored ones belong to the same series, finds
 * the one that came before, and lists what changed in people, topics, decisions and action items.
 * Relatedness rests on a shared group, a shared calendar event, or the same normalised title
 * backed by common participants. The service answers single questions by fetching the store and
 * walking a sorted list, while `PreviousMeetingIndex` answers many from small keys grouped into
 * buckets. The index is rearranged lazily: changes mark it stale and the next lookup sorts it.
 * Both paths apply the same rules through parallel functions, so a rule changed in one has to
 * change in the other.
 */
#include "analysis/MeetingContinuityService.h"

#include "analysis/LocalCalendar.h"
#include "models/Meeting.h"
#include "platform/Text.h"
#include "platform/SharedTexts.h"
#include "store/DataContext.h"
#include "store/FetchedValues.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tanvo {
namespace {

using MeetingList = MeetingContinuityService::MeetingList;

// Records of `current` whose lower-cased description `previous` lacks.
template <typename Record>
QList<Record> newByDescription(const QList<Record>& current, const QList<Record>& previous)
{
    // Results keep the order of `current`. A description occurring twice there and absent from
    // `previous` is returned twice, since `known` is not extended along the way.
    QSet<QString> known;
    for (const Record& record : previous)
        known.insert(Text::lowercased(record.description));
    QList<Record> added;
    for (const Record& record : current) {
        if (!known.contains(Text::lowercased(record.description)))
            added.append(record);
    }
    return added;
}

// Titles are compared lower-cased but returned as `source` spells them, in its order. Swapping the
// two arguments turns new topics into dropped ones.
QStringList topicsMissingFrom(const Meeting& source, const Meeting& other)
{
    QSet<QString> known;
    for (const KeyTopic& topic : other.keyTopics())
        known.insert(Text::lowercased(topic.title));
    QStringList missing;
    for (const KeyTopic& topic : source.keyTopics()) {
        if (!known.contains(Text::lowercased(topic.title)))
            missing.append(topic.title);
    }
    return missing;
}

// Open items of `previous` with a counterpart in `current` whose completion is `completed`.
QList<ActionItem> openItemsMatching(const Meeting& current, const Meeting& previous, bool completed)
{
    // The records returned come from `previous`, with that meeting's state, not from `current`. An
    // item the current meeting no longer mentions matches neither value of `completed`, and one
    // listed there both open and done matches both.
    QSet<QString> counterparts;
    for (const ActionItem& item : current.actionItems()) {
        if (item.isCompleted == completed)
            counterparts.insert(Text::lowercased(item.description));
    }
    QList<ActionItem> matching;
    for (const ActionItem& item : previous.actionItems()) {
        if (!item.isCompleted && counterparts.contains(Text::lowercased(item.description)))
            matching.append(item);
    }
    return matching;
}

// A QSet iterates in an order that can differ between runs, so the names are sorted to give
// callers a stable list.
QStringList sorted(QSet<QString> names)
{
    QStringList list(names.begin(), names.end());
    list.sort();
    return list;
}

}  // namespace

MeetingContinuityService& MeetingContinuityService::shared()
{
    static MeetingContinuityService service;
    return service;
}

// Slot, ordering and day-count checks all take their date from here, so a meeting without a start
// is placed by its creation throughout.
QDateTime MeetingContinuityService::meetingDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

QString MeetingContinuityService::normalizedTitle(const QString& title)
{
    // Lookups compare one title with those of every stored meeting, and titles repeat: each
    // thread keeps the texts it has worked out (a few thousand at most).
    constexpr qsizetype maximumRemembered = 4096;
    // Keyed by the raw title, so a hit skips the lower-casing and both patterns. Being per thread,
    // it needs no lock.
    thread_local QHash<QString, QString> remembered;
    if (const auto found = remembered.constFind(title); found != remembered.constEnd())
        return *found;
    static const QRegularExpression other(QStringLiteral("[^a-z0-9 ]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Lower-casing has to come first, as the pattern would blank out capitals. "Q3 Review:
    // Budget/Plan" becomes "q3 review  budget plan" after the replacement and "q3 review budget
    // plan" once split and joined. A title with no a-z or 0-9 in it ends up empty, and empty
    // titles relate to nothing by title.
    QString text = Text::lowercased(title);
    text.replace(other, QStringLiteral(" "));
    text = text.split(blanks, Qt::SkipEmptyParts).join(u' ');
    // The whole table is dropped at the limit instead of tracking which entries are old. Doing it
    // before the insertion keeps the size at 4096 or below.
    if (remembered.size() >= maximumRemembered)
        remembered.clear();
    remembered.insert(title, text);
    return text;
}

bool MeetingContinuityService::isGenericTitle(const QString& normalizedTitle)
{
    static const QSet<QString> generic = {QStringLiteral("meeting"), QStringLiteral("call"),    QStringLiteral("sync"),
                                          QStringLiteral("standup"), QStringLiteral("daily"),   QStringLiteral("weekly"),
                                          QStringLiteral("monthly"), QStringLiteral("review"),  QStringLiteral("checkin"),
                                          QStringLiteral("huddle"),  QStringLiteral("untitled"), QStringLiteral("event")};
    // Only a title that is one listed word counts: "sync" is generic, "budget sync" is not. The
    // argument must already be normalised, or "Sync" would slip through.
    const QStringList words = normalizedTitle.split(u' ', Qt::SkipEmptyParts);
    return words.size() == 1 && generic.contains(words.front());
}

// Being a set, it counts a name listed twice in different case once, which the overlap ratio in
// `sameTitleRelates` depends on.
QSet<QString> MeetingContinuityService::participantSet(const Meeting& meeting)
{
    QSet<QString> names;
    for (const QString& name : meeting.participants())
        names.insert(Text::lowercased(name));
    return names;
}

namespace {

// What isRelated reads of the meeting that others are compared with, read once for a whole
// list of candidates.
struct Reference {
    explicit Reference(const Meeting& meeting)
        : group(meeting.recurringGroupId()), eventId(meeting.calendarEventId()),
          title(MeetingContinuityService::normalizedTitle(meeting.title())), m_meeting(meeting)
    {
    }
    // Worked out on first use, because participants matter only after group and event have failed
    // to match and the titles agree. Most candidates in a long list need not reach that point.
    const QSet<QString>& participants() const
    {
        if (!m_participants)
            m_participants = MeetingContinuityService::participantSet(m_meeting);
        return *m_participants;
    }
    std::optional<QUuid> group;
    QString eventId;
    QString title;

private:
    // Held by reference for the late participant lookup, so the meeting must outlive this object.
    const Meeting& m_meeting;
    mutable std::optional<QSet<QString>> m_participants;
};

// Two meetings of the same normalised title are related when half the smaller group of people
// took part in both, or, when either lists nobody, when the title is not a generic one.
bool sameTitleRelates(const QString& normalizedTitle, const QSet<QString>& mine, const QSet<QString>& theirs)
{
    // Requiring both sets to be non-empty also keeps the divisor above zero. With four people in
    // one meeting, three in the other and two in common, 2 / 3 is about 0.67 and they are related;
    // with one in common, 0.33 is not enough. On this branch a generic title does no harm, since
    // the people decide.
    if (!mine.isEmpty() && !theirs.isEmpty()) {
        // `intersect` changes the set it is called on, hence the copy of `mine`.
        const qsizetype shared = QSet<QString>(mine).intersect(theirs).size();
        return double(shared) / double(std::min(mine.size(), theirs.size())) >= 0.5;
    }
    return !MeetingContinuityService::isGenericTitle(normalizedTitle);
}

// Group and event identifiers settle the matter alone; differing ones do not rule a pair out but
// fall through to the title. Missing identifiers are skipped, otherwise two meetings without a
// calendar event would match on their empty ids. Identity is not tested, so callers that must
// leave out the meeting itself compare ids.
bool isRelatedTo(const Reference& reference, const Meeting& other)
{
    if (reference.group && other.recurringGroupId() && *reference.group == *other.recurringGroupId())
        return true;
    if (!reference.eventId.isEmpty() && reference.eventId == other.calendarEventId())
        return true;
    if (reference.title.isEmpty() || reference.title != MeetingContinuityService::normalizedTitle(other.title()))
        return false;
    return sameTitleRelates(reference.title, reference.participants(), MeetingContinuityService::participantSet(other));
}

QSet<QString> nameSet(const QStringList& names)
{
    return QSet<QString>(names.begin(), names.end());
}

// isRelatedTo over keys.
bool isRelatedKey(const ContinuityKey& reference, const ContinuityKey& other)
{
    // Must give the same answer as `isRelatedTo`. A further way of being related would also need a
    // bucket of its own in `arrange`, because `previousOf` looks at nothing outside the buckets.
    if (reference.recurringGroupId && other.recurringGroupId && *reference.recurringGroupId == *other.recurringGroupId)
        return true;
    if (!reference.calendarEventId.isEmpty() && reference.calendarEventId == other.calendarEventId)
        return true;
    if (reference.normalizedTitle.isEmpty() || reference.normalizedTitle != other.normalizedTitle)
        return false;
    return sameTitleRelates(reference.normalizedTitle, nameSet(reference.participants), nameSet(other.participants));
}

}  // namespace

bool MeetingContinuityService::isRelated(const Meeting& reference, const Meeting& other)
{
    return isRelatedTo(Reference(reference), other);
}

bool MeetingContinuityService::isSameTimeSlot(const QDateTime& referenceDate, const Meeting& other)
{
    // The distance counts in both directions and the limit itself is included. `msecsTo` gives 0
    // when either date is invalid, so such a pair falls into the same slot.
    return std::abs(double(referenceDate.msecsTo(meetingDate(other))) / 1000.0) <= sameSlotSeconds;
}

bool MeetingContinuityService::isPreviousCandidate(const Meeting& candidate, const Meeting& reference, const QDateTime& referenceDate)
{
    // The id and date tests are cheap and go before relatedness, which may have to normalise
    // titles. `previousMeetingAmong` and `PreviousMeetingIndex::previousOf` spell out the same
    // conditions for their own loops, so a change here belongs there as well.
    if (candidate.id() == reference.id())
        return false;
    if (!(meetingDate(candidate) < referenceDate))
        return false;
    if (isSameTimeSlot(referenceDate, candidate))
        return false;
    return isRelated(reference, candidate);
}

// An empty optional means the store could not be read, which `priorInstances` treats differently
// from a store with no meetings.
std::optional<MeetingList> MeetingContinuityService::meetingsNewestFirst(DataContext* context)
{
    if (!context)
        return std::nullopt;
    MeetingList meetings;
    try {
        meetings = context->fetch<Meeting>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // `previousMeetingAmong` stops at its first match, which is the latest earlier meeting only
    // because of this order.
    sortByStartThenCreationNewestFirst(meetings);
    return meetings;
}

// The result runs parallel to `meetings`, with a null pointer where nothing precedes. One index is
// built for the whole batch, instead of walking the full list once per meeting.
MeetingList MeetingContinuityService::previousMeetingsAmong(const MeetingList& meetings, const MeetingList& newestFirst)
{
    PreviousMeetingIndex index;
    QList<ContinuityKey> keys;
    keys.reserve(newestFirst.size());
    QHash<QUuid, std::shared_ptr<Meeting>> byId;
    byId.reserve(newestFirst.size());
    for (const auto& meeting : newestFirst) {
        keys.append(ContinuityKey::of(*meeting));
        byId.insert(meeting->id(), meeting);
    }
    // Keys go in as the list orders them, so meetings with equal dates keep their relative order
    // in the index too.
    index.assign(keys);
    MeetingList previous;
    previous.reserve(meetings.size());
    for (const auto& meeting : meetings) {
        const auto id = index.previousOf(ContinuityKey::of(*meeting));
        previous.append(id ? byId.value(*id) : nullptr);
    }
    return previous;
}

std::shared_ptr<Meeting> MeetingContinuityService::previousMeetingAmong(const Meeting& meeting, const MeetingList& newestFirst)
{
    // isPreviousCandidate for each candidate, with the meeting's side read once.
    const QDateTime date = meetingDate(meeting);
    const Reference reference(meeting);
    for (const auto& candidate : newestFirst) {
        // Dates are checked before `isRelatedTo`, so later meetings at the head of the list cost
        // no title or participant work.
        if (candidate->id() == meeting.id() || !(meetingDate(*candidate) < date) || isSameTimeSlot(date, *candidate))
            continue;
        if (isRelatedTo(reference, *candidate))
            return candidate;
    }
    return nullptr;
}

MeetingList MeetingContinuityService::relatedMeetingsAmong(const Meeting& meeting, const MeetingList& newestFirst)
{
    // Neither date nor id is filtered: later meetings, copies in the same slot and the meeting
    // itself can all be in the result.
    const Reference reference(meeting);
    MeetingList related;
    for (const auto& other : newestFirst) {
        if (isRelatedTo(reference, *other))
            related.append(other);
    }
    return related;
}

// --- The index of stored meetings ----------------------------------------------------------

ContinuityKey ContinuityKey::of(const Meeting& meeting)
{
    // Title and names are normalised once here, so index lookups compare finished texts.
    // `fromValues` has to build the same key from a stored row, or the two kinds would not match
    // each other.
    ContinuityKey key;
    key.id = meeting.id();
    key.startTime = meeting.startTime();
    key.createdAt = meeting.createdAt();
    key.normalizedTitle = MeetingContinuityService::normalizedTitle(meeting.title());
    key.recurringGroupId = meeting.recurringGroupId();
    key.calendarEventId = meeting.calendarEventId();
    for (const QString& name : meeting.participants())
        key.participants.append(Text::lowercased(name));
    return key;
}

const QStringList& ContinuityKey::storedFields()
{
    // The order is a contract with `fromValues`, which reads the values by position, 0 for the id
    // up to 6 for the calendar event.
    static const QStringList fields{QStringLiteral("id"),          QStringLiteral("title"),
                                    QStringLiteral("createdAt"),   QStringLiteral("startTime"),
                                    QStringLiteral("participantsString"), QStringLiteral("recurringGroupId"),
                                    QStringLiteral("calendarEventId")};
    return fields;
}

ContinuityKey ContinuityKey::fromValues(const QVariantList& values)
{
    ContinuityKey key;
    // `QList::value` returns an invalid QVariant beyond the end, so a short row yields empty
    // fields instead of an out-of-range access.
    key.id = values.value(0).toUuid();
    key.normalizedTitle = MeetingContinuityService::normalizedTitle(values.value(1).toString());
    key.createdAt = values.value(2).toDateTime();
    key.startTime = optionalDateValue(values.value(3));
    for (const QString& name : Meeting::splitCommaList(values.value(4).toString()))
        key.participants.append(Text::lowercased(name));
    key.recurringGroupId = optionalUuidValue(values.value(5));
    key.calendarEventId = values.value(6).toString();
    return key;
}

void PreviousMeetingIndex::assign(const QList<ContinuityKey>& keys)
{
    m_keys.clear();
    m_slotOf.clear();
    m_removed = 0;
    m_nextSequence = 0;
    m_keys.reserve(size_t(keys.size()));
    m_slotOf.reserve(keys.size());
    // Titles and names repeat over thousands of meetings (a series, the same few people), and
    // each key read them anew: each text is kept once, some ten megabytes fewer at 50,000
    // meetings.
    SharedTexts texts;
    // Each key is copied on purpose: its texts are handed to `texts` for sharing while the
    // caller's list stays as it was.
    for (ContinuityKey key : keys) {
        texts.share(key.normalizedTitle);
        for (QString& name : key.participants)
            texts.share(name);
        insertOrReplace(key);
    }
}

void PreviousMeetingIndex::insertOrReplace(const ContinuityKey& key)
{
    // Even a replacement makes the arrangement stale, since its date, title or group may have
    // moved it. Sorting waits for the next lookup, so a thousand insertions in a row cost one
    // sort.
    m_arranged = false;
    if (const auto found = m_slotOf.constFind(key.id); found != m_slotOf.constEnd()) {
        Slot& slot = m_keys[size_t(*found)];
        // Slot and sequence number stay the same, so an updated meeting keeps its place among
        // those with equal dates.
        slot.key = key;
        return;
    }
    // Recorded before the append, when the size is still the position the new slot will take.
    m_slotOf.insert(key.id, qsizetype(m_keys.size()));
    m_keys.push_back({key, m_nextSequence++, false});
}

void PreviousMeetingIndex::remove(const QUuid& id)
{
    const auto found = m_slotOf.constFind(id);
    if (found == m_slotOf.constEnd())
        return;
    // The slot is only marked, because erasing it would shift the later ones and break the
    // positions in `m_slotOf`. It is reached through `found`, so this must precede the erase
    // below. The same id inserted again later gets a new slot and a new sequence number.
    m_keys[size_t(*found)].removed = true;
    m_slotOf.erase(found);
    ++m_removed;
    m_arranged = false;
    // Many removals: the slots are compacted (positions are rebuilt on the next lookup anyway).
    if (m_removed > 1024 && m_removed * 2 > qsizetype(m_keys.size())) {
        // Compaction needs more than 1024 marked slots that are also more than half of the total:
        // with 3,000 slots it runs at removal 1,501, with 1,500 slots at removal 1,025. Small
        // indexes are therefore left alone, and the copying is spread over many removals. Sequence
        // numbers move along with their slots, so ties still resolve as before.
        std::vector<Slot> kept;
        kept.reserve(m_keys.size() - size_t(m_removed));
        m_slotOf.clear();
        for (Slot& slot : m_keys) {
            if (slot.removed)
                continue;
            // The id has to be read before the slot is moved from on the next line.
            m_slotOf.insert(slot.key.id, qsizetype(kept.size()));
            kept.push_back(std::move(slot));
        }
        m_keys = std::move(kept);
        m_removed = 0;
    }
}

// Const because lookups call it, yet it rewrites the order and the buckets whenever they are
// stale.
void PreviousMeetingIndex::arrange() const
{
    if (m_arranged)
        return;
    m_order.clear();
    m_order.reserve(m_keys.size());
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (!m_keys[i].removed)
            m_order.push_back(qsizetype(i));
    }
    std::sort(m_order.begin(), m_order.end(), [this](qsizetype a, qsizetype b) {
        const Slot& first = m_keys[size_t(a)];
        const Slot& second = m_keys[size_t(b)];
        // Asking in both directions tells a tie from a real order. Ties go to the lower sequence
        // number, and as no two slots share one, `std::sort` has a single possible result without
        // being stable.
        if (startsOrWasCreatedLater(first.key, second.key))
            return true;
        if (startsOrWasCreatedLater(second.key, first.key))
            return false;
        return first.sequence < second.sequence;
    });
    m_byGroup.clear();
    m_byEvent.clear();
    m_byTitle.clear();
    // Buckets store positions in `m_order`, not slot numbers. Appending them in ascending order
    // leaves each bucket sorted the same way as the whole, which `previousOf` needs to stop early.
    // A meeting can sit in three buckets, or in none if it has no group, event or usable title,
    // and is then never found.
    for (size_t position = 0; position < m_order.size(); ++position) {
        const ContinuityKey& key = m_keys[size_t(m_order[position])].key;
        if (key.recurringGroupId)
            m_byGroup[*key.recurringGroupId].push_back(qsizetype(position));
        if (!key.calendarEventId.isEmpty())
            m_byEvent[key.calendarEventId].push_back(qsizetype(position));
        if (!key.normalizedTitle.isEmpty())
            m_byTitle[key.normalizedTitle].push_back(qsizetype(position));
    }
    m_arranged = true;
}

std::optional<QUuid> PreviousMeetingIndex::previousOf(const ContinuityKey& reference) const
{
    arrange();
    // Every related meeting shares the reference's group, event or title: the first candidate
    // of the lookup order is the first of the three buckets' first candidates.
    const QDateTime date = reference.date();
    // The size of the order is one past the last position and stands for "nothing found yet".
    qsizetype best = qsizetype(m_order.size());
    const auto scan = [&](const std::vector<qsizetype>& positions) {
        for (const qsizetype position : positions) {
            // Positions ascend, so nothing further in this bucket can beat `best`. If the group
            // bucket gave 7 and the title bucket holds 3 and 9, then 3 is still tested, and 9 ends
            // the scan if 3 did not qualify.
            if (position >= best)
                return;
            const ContinuityKey& candidate = m_keys[size_t(m_order[size_t(position)])].key;
            const QDateTime candidateDate = candidate.date();
            // The reference may itself be in the index, so its own id is skipped, as are meetings
            // that are not earlier or lie in the same slot.
            if (candidate.id == reference.id || !(candidateDate < date)
                || std::abs(double(date.msecsTo(candidateDate)) / 1000.0) <= MeetingContinuityService::sameSlotSeconds)
                continue;
            // Sharing a title bucket is not sufficient, since participants or a generic title can
            // still decide against it.
            if (isRelatedKey(reference, candidate)) {
                best = position;
                return;
            }
        }
    };
    if (reference.recurringGroupId) {
        if (const auto found = m_byGroup.constFind(*reference.recurringGroupId); found != m_byGroup.constEnd())
            scan(*found);
    }
    if (!reference.calendarEventId.isEmpty()) {
        if (const auto found = m_byEvent.constFind(reference.calendarEventId); found != m_byEvent.constEnd())
            scan(*found);
    }
    if (!reference.normalizedTitle.isEmpty()) {
        if (const auto found = m_byTitle.constFind(reference.normalizedTitle); found != m_byTitle.constEnd())
            scan(*found);
    }
    if (best == qsizetype(m_order.size()))
        return std::nullopt;
    return m_keys[size_t(m_order[size_t(best)])].key.id;
}

// Null covers three cases alike: no data context, a failed fetch, and no earlier related meeting.
std::shared_ptr<Meeting> MeetingContinuityService::previousMeeting(const Meeting& meeting)
{
    const auto meetings = meetingsNewestFirst(m_modelContext);
    return meetings ? previousMeetingAmong(meeting, *meetings) : nullptr;
}

// When the store cannot be read, the list falls back to the given meeting alone; when it can, the
// list may be empty. `meeting` is dereferenced and must not be null.
MeetingList MeetingContinuityService::priorInstances(const std::shared_ptr<Meeting>& meeting)
{
    const auto meetings = meetingsNewestFirst(m_modelContext);
    return meetings ? relatedMeetingsAmong(*meeting, *meetings) : MeetingList{meeting};
}

QList<std::shared_ptr<Meeting>> MeetingContinuityService::duplicateInstances(const Meeting& meeting)
{
    if (!m_modelContext)
        return {};
    QList<std::shared_ptr<Meeting>> meetings;
    try {
        meetings = m_modelContext->fetch<Meeting>();
    } catch (const std::exception&) {
        return {};
    }
    // Copies come back in order of creation, the earliest first; stable sorting leaves equal
    // creation times as fetched.
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const auto& first, const auto& second) { return first->createdAt() < second->createdAt(); });
    const QDateTime date = meetingDate(meeting);
    QList<std::shared_ptr<Meeting>> copies;
    for (const auto& other : meetings) {
        // Keeps just the related meetings that the previous-meeting search passes over for being
        // in the same slot.
        if (other->id() != meeting.id() && isRelated(meeting, *other) && isSameTimeSlot(date, *other))
            copies.append(other);
    }
    return copies;
}

QStringList MeetingContinuityService::joinedParticipants(const Meeting& current, const Meeting& previous)
{
    // `subtract` alters the set it is called on, which here is a temporary. The names come out
    // lower-cased, not as the meeting spells them.
    return sorted(participantSet(current).subtract(participantSet(previous)));
}

QStringList MeetingContinuityService::droppedParticipants(const Meeting& current, const Meeting& previous)
{
    return sorted(participantSet(previous).subtract(participantSet(current)));
}

QList<ActionItem> MeetingContinuityService::resolvedItems(const Meeting& current, const Meeting& previous)
{
    return openItemsMatching(current, previous, true);
}

QList<ActionItem> MeetingContinuityService::stillOpenItems(const Meeting& current, const Meeting& previous)
{
    return openItemsMatching(current, previous, false);
}

QList<ActionItem> MeetingContinuityService::newActionItems(const Meeting& current, const Meeting& previous)
{
    // Completion is not considered: an item first listed in the current meeting counts as new even
    // if it is already done.
    return newByDescription(current.actionItems(), previous.actionItems());
}

QList<Decision> MeetingContinuityService::newDecisions(const Meeting& current, const Meeting& previous)
{
    return newByDescription(current.decisions(), previous.decisions());
}

QStringList MeetingContinuityService::newTopics(const Meeting& current, const Meeting& previous)
{
    return topicsMissingFrom(current, previous);
}

QStringList MeetingContinuityService::droppedTopics(const Meeting& current, const Meeting& previous)
{
    return topicsMissingFrom(previous, current);
}

std::optional<int> MeetingContinuityService::daysSincePrevious(const Meeting& current, const Meeting& previous)
{
    const QDateTime from = meetingDate(previous);
    const QDateTime to = meetingDate(current);
    // Without two valid dates there is no day count, and an empty result keeps that apart from 0,
    // meaning less than a full day.
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    // From Monday 10:00 to Wednesday 09:00 is 1: the dates lie two days apart, but 10:00 has not
    // been reached again. The number is negative if `previous` is in fact the later one by a day
    // or more.
    return int(LocalCalendar::wholeDaysBetween(from, to));
}

std::optional<double> MeetingContinuityService::durationDelta(const Meeting& current, const Meeting& previous)
{
    // A missing recording length on either side gives no result, so it is not mistaken for a
    // length of zero. Otherwise the difference is positive when the current meeting ran longer.
    if (!current.audioDuration() || !previous.audioDuration())
        return std::nullopt;
    return *current.audioDuration() - *previous.audioDuration();
}

}  // namespace tanvo
