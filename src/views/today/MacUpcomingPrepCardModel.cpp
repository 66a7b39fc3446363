/*
 * Turns the event it is given into display rows: attendee chips, open promises of those attendees,
 * and recent related meetings. A new event starts two independent reads. One picks commitments
 * after resolving speaker names, the other picks meetings by a key built from the linked meeting
 * or the event's title. Both read a few fields first, in place for a small store or on a worker
 * for a large one, then fetch the chosen ids as records. A generation counter per read drops
 * results that a later read has overtaken. Saves of commitments and changed speaker names start
 * the promise pick again.
 */
#include "views/today/MacUpcomingPrepCardModel.h"

#include "integrations/CalendarService.h"
#include "models/Commitment.h"
#include "models/Meeting.h"
#include "models/RelatedMeetingKey.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/LaterTurn.h"
#include "platform/Log.h"
#include "platform/ColorHex.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/FetchedValues.h"
#include "store/StoreError.h"
#include "store/StoredSpeakerNames.h"
#include "views/today/TodayDashboard.h"
#include "views/today/UpcomingPrep.h"

#include <algorithm>

namespace tanvo {

using Names = AppNotificationCenter;

MacUpcomingPrepCardModel::MacUpcomingPrepCardModel(QObject* parent)
    : MacUpcomingPrepCardModel(&DataController::shared().mainContext(), CalendarService::shared(),
                               AppNotificationCenter::shared(), parent)
{
}

MacUpcomingPrepCardModel::MacUpcomingPrepCardModel(DataContext* context, CalendarService& calendar,
                                                   AppNotificationCenter& center, QObject* parent)
    : QObject(parent), m_context(context), m_calendar(calendar), m_center(center)
{
    // Two signals serve two needs: `recordsChanged` names just the type, which is enough to pick
    // commitments again, while `recordsSaved` also carries the written records, from which speaker
    // names are patched without a new read.
    if (m_context) {
        connect(m_context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
            if (typeName == Commitment::schema().name)
                fetchCommitments();
        });
        // A speaker named or renamed: judged by the meetings each save wrote, as reading every
        // meeting's names on each save held the window (a recording's start saves its meeting).
        connect(m_context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
            if (typeName != Meeting::schema().name)
                return;
            // A save that lands while the worker reads may be missing from its result, so it is
            // queued here and replayed by `takeSpeakerNames` when the read returns.
            if (m_meetingsSavedWhileReading)
                m_meetingsSavedWhileReading->append(records);
            // The names kept for a large store follow every save, the card's own only while it shows an event.
            const bool storedChanged = m_storedSpeakerNames && applySavedMeetings(*m_storedSpeakerNames, records);
            // With stored names present, the card's own copy is not patched here, because
            // `fetchCommitments` copies the stored names over it. A save that changes no name
            // starts no new pick.
            if (m_event && (m_storedSpeakerNames ? storedChanged : applySavedMeetings(m_speakerNames, records)))
                fetchCommitments();
        });
    }
    // The start moves closer without any change to the event, so this tick makes the view read
    // `minutesText` again. At 30 000 ms the shown minute lags by about half a minute at most.
    m_clock.setInterval(30 * 1000);
    connect(&m_clock, &QTimer::timeout, this, &MacUpcomingPrepCardModel::clockChanged);
    m_clock.start();
    // No event is set yet, so this reads nothing and leaves an empty promise list.
    fetchCommitments();
}

// Defined here because the header merely forward-declares `SavedRecords`, and destroying the
// queued list of saves needs the complete type.
MacUpcomingPrepCardModel::~MacUpcomingPrepCardModel() = default;

QVariant MacUpcomingPrepCardModel::eventValue() const
{
    return m_event ? QVariant::fromValue(*m_event) : QVariant();
}

void MacUpcomingPrepCardModel::setEventValue(const QVariant& value)
{
    // An invalid variant, or one that holds something else, clears the event instead of being
    // refused.
    setEvent(value.canConvert<CalendarEvent>() && value.isValid() ? std::optional(value.value<CalendarEvent>()) : std::nullopt);
}

void MacUpcomingPrepCardModel::setEvent(const std::optional<CalendarEvent>& event)
{
    m_event = event;
    emit eventChanged();
    // `minutesText` notifies through `clockChanged`, not `eventChanged`. Without this the minutes
    // of the former event would stay until the next tick.
    emit clockChanged();
    // The promises are those of the event's attendees.
    fetchCommitments();
    // The related meetings are loaded once per event, and again when another event comes.
    const QString identifier = m_event ? m_event->eventIdentifier : QString();
    // An event that is handed over again with the same identifier keeps its loaded meetings. An
    // empty list is loaded again even for the same identifier, since it may stem from a read that
    // failed or has not returned.
    if (identifier != m_loadedEventID || m_relatedMeetings.isEmpty())
        loadRelatedMeetings();
}

void MacUpcomingPrepCardModel::setResolvedMeetingID(const QString& meetingID)
{
    // Setting the same id again must not start another read of the meetings.
    if (meetingID == m_resolvedMeetingID)
        return;
    m_resolvedMeetingID = meetingID;
    emit resolvedMeetingChanged();
    loadRelatedMeetings();
}

std::shared_ptr<Meeting> MacUpcomingPrepCardModel::resolvedMeeting() const
{
    if (!m_context || m_resolvedMeetingID.isEmpty())
        return nullptr;
    // A store error counts as "no linked meeting", so the caller falls back to relating by the
    // event's title.
    try {
        const auto found = m_context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), QUuid(m_resolvedMeetingID)));
        return found.isEmpty() ? nullptr : found.front();
    } catch (const StoreError&) {
        return nullptr;
    }
}

namespace {

// A few fields of every commitment pick the ones the card shows; only those are read as records.
const QStringList& promiseFields()
{
    // `isPromiseOf` and the picks address these by position: 0 is the id, 1 the status, 2 and 3
    // the two people, 4 the meeting. Changing the order here means changing those indexes too.
    static const QStringList fields{QStringLiteral("id"), QStringLiteral("statusRaw"), QStringLiteral("fromPerson"),
                                    QStringLiteral("toPerson"), QStringLiteral("meetingId")};
    return fields;
}

const QList<SortKey>& promiseOrder()
{
    static const QList<SortKey> order{{QStringLiteral("utteredAt"), false}};
    return order;
}

// Whether the commitment of `row` (the values of `promiseFields`) is an open promise of `people`.
bool isPromiseOf(const QVariantList& row, const SpeakerNames& names, const QSet<QString>& people)
{
    // A speaker's name belongs to one meeting, so both people are resolved with the commitment's
    // meeting id before matching. If "Speaker 2" was named "Anna" in that meeting, the row is
    // matched as Anna's. A commitment without a meeting passes no id.
    const QVariant meetingValue = row.value(4);
    const std::optional<QUuid> meetingId = meetingValue.isNull() ? std::nullopt : std::optional<QUuid>(meetingValue.toUuid());
    return today::isRelevantCommitment(row.value(1).toString(), names.person(meetingId, row.value(2).toString()),
                                       names.person(meetingId, row.value(3).toString()), people);
}

}  // namespace

void MacUpcomingPrepCardModel::fetchCommitments()
{
    // Raised before the early return, so that clearing the event also invalidates a pick still
    // running on the worker.
    const quint64 generation = ++m_promiseReadGeneration;
    m_speakerNames = {};
    const QSet<QString> people = m_event ? today::promisePeople(today::attendeeNames(*m_event)) : QSet<QString>();
    // The order of these tests matters: `takeSpeakerNames` dereferences the context, and it may
    // start a read of all meetings, which is pointless without people to match. When it returns
    // false, its own continuation calls this method again.
    if (!m_context || people.isEmpty() || !takeSpeakerNames()) {
        m_commitments.clear();
        emit promisesChanged();
        return;
    }
    // Thousands of commitments are picked from by a worker reading the store file: read here,
    // they held the window some 100 ms at each event and each save of a commitment. The card
    // keeps its promises until the new ones are in.
    if (BackgroundRead::isWorthwhile(*m_context, Commitment::schema())) {
        // The worker gets copies of the names and people, as the members can change on the main
        // thread while it runs. An unrelated row yields an invalid QVariant, which is skipped
        // below.
        BackgroundRead::items<QVariant>(*m_context, Commitment::schema(), promiseFields(), promiseOrder(),
                                        [names = m_speakerNames, people](const QVariantList& row) {
                                            return isPromiseOf(row, names, people) ? row.value(0) : QVariant();
                                        })
            .then(this, [this, generation](const QList<QVariant>& picked) {
                // If event A started pick 4 and event B pick 5, the result of 4 arriving late is
                // dropped and B's promises stay.
                if (generation != m_promiseReadGeneration)
                    return;
                QVariantList ids;
                for (const QVariant& id : picked) {
                    if (id.isValid())
                        ids.append(id);
                    // Rows come newest first, so stopping at the limit keeps the newest matches.
                    if (ids.size() == today::promiseLimit)
                        break;
                }
                showCommitments(ids);
            });
        return;
    }
    QVariantList ids;
    try {
        for (const QVariantList& row : m_context->fetchValues(Commitment::schema(), promiseFields(), promiseOrder())) {
            if (!isPromiseOf(row, m_speakerNames, people))
                continue;
            ids.append(row.value(0));
            if (ids.size() == today::promiseLimit)
                break;
        }
    } catch (const StoreError& error) {
        // A failed read is logged and the card goes on with the ids gathered so far, usually none,
        // rather than keeping the promises of another event.
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacUpcomingPrepCard"), QString::fromUtf8(error.what()));
    }
    showCommitments(ids);
}

void MacUpcomingPrepCardModel::showCommitments(const QVariantList& ids)
{
    // Cleared before the fetch, so a store error ends in an empty list, and `promisesChanged` is
    // emitted either way.
    m_commitments.clear();
    if (m_context && !ids.isEmpty()) {
        try {
            FetchDescriptor descriptor;
            descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, ids});
            // An `In` condition says nothing about order, so the newest-first order of the pick
            // has to be asked for again.
            m_commitments = m_context->fetch<Commitment>(descriptor.orderBy(QStringLiteral("utteredAt"), false));
        } catch (const StoreError& error) {
            Log::write(QStringLiteral("⚠️"), QStringLiteral("MacUpcomingPrepCard"), QString::fromUtf8(error.what()));
        }
    }
    emit promisesChanged();
}

bool MacUpcomingPrepCardModel::takeSpeakerNames()
{
    if (m_storedSpeakerNames) {
        m_speakerNames = *m_storedSpeakerNames;
        return true;
    }
    if (!BackgroundRead::isWorthwhile(*m_context, Meeting::schema())) {
        m_speakerNames = readSpeakerNames();
        return true;
    }
    // A read is already under way. Starting a second would reset the queue of saves, and the
    // running one will fetch the promises when it ends.
    if (m_meetingsSavedWhileReading)
        return false;
    // The queue must exist before the read starts, because its presence is what tells the save
    // handler to collect.
    m_meetingsSavedWhileReading.emplace();
    storedSpeakerNamesInBackground(*m_context).then(this, [this](SpeakerNames names) {
        // Replayed in the order they were saved, so the latest name wins: if the read saw "Speaker
        // 1" and two saves then set "Ann" and "Anna", the result is "Anna".
        for (const SavedRecords& records : std::as_const(*m_meetingsSavedWhileReading))
            applySavedMeetings(names, records);
        m_meetingsSavedWhileReading.reset();
        // Stored before the call below, so that `takeSpeakerNames` finds the names this time and
        // returns true instead of starting another read.
        m_storedSpeakerNames = std::move(names);
        fetchCommitments();
    });
    return false;
}

SpeakerNames MacUpcomingPrepCardModel::readSpeakerNames() const
{
    return m_context ? storedSpeakerNames(*m_context) : SpeakerNames();
}

void MacUpcomingPrepCardModel::loadRelatedMeetings()
{
    if (!m_context || !m_event)
        return;
    // Raised for every load that gets this far, including one that shows an empty list at once, so
    // an older worker result cannot overwrite it.
    const quint64 generation = ++m_relatedReadGeneration;
    std::shared_ptr<Meeting> reference = resolvedMeeting();
    if (!reference) {
        // An unsaved stand-in that carries only the event's title: only the title relation can
        // find anything for it.
        reference = Meeting::create(QUuid::createUuid(), m_event->title.value_or(QString()), std::nullopt, std::nullopt,
                                    MeetingStatus::scheduled, {}, QString(), {});
    }
    const RelatedMeetingKey key(*reference);
    const QString eventID = m_event->eventIdentifier;
    // Nothing could be related to an empty key, so no meeting is read, and the former event's
    // meetings are replaced by an empty list.
    if (key.isEmpty()) {
        showRelatedMeetings(eventID, {});
        return;
    }
    // What `Meeting::relatedMeetings` picks, from a few fields of every meeting (the related
    // ones give their id and date): only the meetings shown are read as records.
    const QStringList fields{QStringLiteral("id"),    QStringLiteral("projectId"), QStringLiteral("clientId"),
                             QStringLiteral("title"), QStringLiteral("startTime"), QStringLiteral("createdAt")};
    const QList<SortKey> order{{QStringLiteral("startTime"), false}, {QStringLiteral("createdAt"), false}};
    // Gives an empty list for an unrelated meeting, else its id and one date: the start time, or
    // the creation time if there is no start. The key is captured by value because the worker may
    // run this after the method has returned.
    std::function<QVariantList(const QVariantList&)> candidate = [key](const QVariantList& row) -> QVariantList {
        if (!key.isRelated(row.value(0).toUuid(), optionalUuidValue(row.value(1)), optionalUuidValue(row.value(2)), row.value(3).toString()))
            return {};
        return {row.value(0), optionalDateValue(row.value(4)).value_or(row.value(5).toDateTime())};
    };
    // Thousands of saved meetings are read by a worker from the store file, so an event coming
    // into the card (at start, over a full calendar) never holds the window for the read.
    if (BackgroundRead::isWorthwhile(*m_context, Meeting::schema())) {
        BackgroundRead::items<QVariantList>(*m_context, Meeting::schema(), fields, order, candidate)
            .then(this, inLaterTurn<QList<QVariantList>>(this, [this, generation, eventID](QList<QVariantList> candidates) {
                // The event coming in never waits for the read.
                if (generation == m_relatedReadGeneration)
                    showRelatedMeetings(eventID, std::move(candidates));
            }));
        return;
    }
    QList<QVariantList> candidates;
    try {
        for (const QVariantList& row : m_context->fetchValues(Meeting::schema(), fields, order))
            candidates.append(candidate(row));
    } catch (const StoreError&) {
        // A failed read keeps what was shown.
        return;
    }
    showRelatedMeetings(eventID, candidates);
}

void MacUpcomingPrepCardModel::showRelatedMeetings(const QString& eventID, QList<QVariantList> candidates)
{
    // Goes before the sort, as an empty entry has no date to compare.
    candidates.removeIf([](const QVariantList& found) { return found.isEmpty(); });
    // The store sorted by start and then by creation, which does not place meetings without a
    // start among the others. Sorting by the single date does: starts at 09:00 and 10:00 and a
    // startless meeting created at 11:00 come out as 11:00, 10:00, 09:00.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QVariantList& a, const QVariantList& b) { return a.value(1).toDateTime() > b.value(1).toDateTime(); });
    QVariantList ids;
    for (const QVariantList& found : candidates.mid(0, today::relatedMeetingLimit))
        ids.append(found.value(0));
    QList<std::shared_ptr<Meeting>> related;
    if (!ids.isEmpty() && m_context) {
        try {
            FetchDescriptor descriptor;
            descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, ids});
            // The fetch has no order of its own, so records are looked up by id and appended in
            // the order of `ids`. A meeting deleted since the first read is not found and is left
            // out.
            QHash<QUuid, std::shared_ptr<Meeting>> byId;
            for (const auto& meeting : m_context->fetch<Meeting>(descriptor))
                byId.insert(meeting->id(), meeting);
            for (const QVariant& id : ids) {
                if (const auto meeting = byId.value(id.toUuid()))
                    related.append(meeting);
            }
        } catch (const StoreError&) {
            // A failed read keeps what was shown.
            return;
        }
    }
    // Set together with the list and not when the load began, so after a failed read the next
    // `setEvent` still sees a different identifier and tries again.
    m_loadedEventID = eventID;
    m_relatedMeetings = related;
    emit relatedMeetingsChanged();
}

QString MacUpcomingPrepCardModel::title() const
{
    // The fallback stands for a missing event or a missing title; a title that is present but
    // empty is shown as it is.
    return m_event && m_event->title ? *m_event->title : QStringLiteral("Untitled meeting");
}

QString MacUpcomingPrepCardModel::minutesText() const
{
    if (!m_event)
        return QString();
    const auto minutes = today::minutesUntilStart(*m_event, Dates::now());
    return minutes ? QStringLiteral("· in ") + QString::number(*minutes) + QStringLiteral(" min") : QString();
}

QString MacUpcomingPrepCardModel::timeRangeText() const
{
    return m_event ? today::prepTimeRangeText(*m_event) : QString();
}

QVariantList MacUpcomingPrepCardModel::attendeeChips() const
{
    QVariantList chips;
    if (!m_event)
        return chips;
    for (const QString& name : today::attendeeNames(*m_event).mid(0, today::attendeeChipLimit)) {
        const auto colors = today::avatarColors(name);
        chips.append(QVariantMap{{QStringLiteral("name"), name},
                                 {QStringLiteral("initials"), today::chipInitials(name)},
                                 {QStringLiteral("firstColor"), colorFromHex(colors.first)},
                                 {QStringLiteral("secondColor"), colorFromHex(colors.second)}});
    }
    return chips;
}

QString MacUpcomingPrepCardModel::moreAttendeesText() const
{
    const qsizetype count = m_event ? today::attendeeNames(*m_event).size() : 0;
    // With a limit of eight, eleven attendees give "+3" and exactly eight give an empty text.
    return count > today::attendeeChipLimit ? u'+' + QString::number(count - today::attendeeChipLimit) : QString();
}

QVariantList MacUpcomingPrepCardModel::promiseRows() const
{
    QVariantList rows;
    if (!m_event)
        return rows;
    // Taken once, so the due texts of all rows are measured from the same moment.
    const QDateTime now = Dates::now();
    // Filtered again by the current attendees, because `m_commitments` can still hold the former
    // event's promises while a worker picks the new ones.
    for (const auto& commitment : today::relevantCommitments(m_commitments, today::attendeeNames(*m_event), m_speakerNames)) {
        const auto due = commitment->dueDate();
        rows.append(QVariantMap{{QStringLiteral("rowId"), uuidText(commitment->id())},
                                {QStringLiteral("text"), commitment->text()},
                                {QStringLiteral("fromPerson"), m_speakerNames.person(commitment->meetingId(), commitment->fromPerson())},
                                {QStringLiteral("isOverdue"), commitment->isOverdue()},
                                {QStringLiteral("dueText"), due ? QStringLiteral("· ") + today::relativeDueText(*due, now) : QString()}});
    }
    return rows;
}

QVariantList MacUpcomingPrepCardModel::recentRows() const
{
    QVariantList rows;
    for (const auto& meeting : m_relatedMeetings.mid(0, today::relatedMeetingRows)) {
        rows.append(QVariantMap{{QStringLiteral("meetingID"), uuidText(meeting->id())},
                                {QStringLiteral("title"), meeting->title()},
                                {QStringLiteral("subtitle"), today::recentMeetingSubtitle(*meeting)}});
    }
    return rows;
}

void MacUpcomingPrepCardModel::openFullPrep()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    openFullPrepTask();
}

QCoro::Task<void> MacUpcomingPrepCardModel::openFullPrepTask()
{
    if (!m_event)
        co_return;
    // Copied because the view may set another event while the coroutine is suspended.
    const CalendarEvent event = *m_event;
    // The card can be destroyed during the wait. This guard is tested before any member is used
    // again.
    QPointer<MacUpcomingPrepCardModel> self(this);
    // The calendar service finds or creates the meeting, so it is given this card's store before
    // the search starts.
    m_calendar.setModelContext(m_context);
    auto finding = m_calendar.meetingForEvent(event);
    const std::shared_ptr<Meeting> meeting = co_await std::move(finding);
    if (!self || !meeting)
        co_return;
    openMeeting(uuidText(meeting->id()));
}

void MacUpcomingPrepCardModel::startRecording()
{
    if (!m_event)
        return;
    // No meeting is looked up here: the event's identifier is posted and the receiver does the
    // rest.
    m_center.post(QString::fromLatin1(Names::macAutoStartRecordingForEvent),
                  {{QString::fromLatin1(Names::calendarEventIDKey), m_event->eventIdentifier}});
}

void MacUpcomingPrepCardModel::openMeeting(const QString& meetingID)
{
    // Shared by the rows of recent meetings and by `openFullPrepTask`, so both navigate through
    // the same notification.
    m_center.post(QString::fromLatin1(Names::macNavigateToMeeting), {{QString::fromLatin1(Names::meetingIDKey), meetingID}});
}

}  // namespace tanvo
