/*
 * Reduces meetings to the few facts the people figures need, by two routes. One fetches whole
 * records through the context; the other decodes selected stored columns row by row on a worker.
 * Both build their keys through `keysOf`, so a meeting gives the same keys either way.
 */
#include "store/MeetingPeopleFacts.h"

#include "models/Meeting.h"
#include "platform/Text.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/FetchedValues.h"
#include "store/StoreError.h"

#include <QPointer>
#include <QSet>

#include <qcoro/qcorofuture.h>

namespace tanvo {

namespace {

// The order is a contract with `fromValues`, which reads the columns by position: a field moved
// here must move there too.
const QStringList& storedFields()
{
    static const QStringList fields{QStringLiteral("clientId"), QStringLiteral("participantsString"),
                                    QStringLiteral("startTime"), QStringLiteral("createdAt")};
    return fields;
}

MeetingPeopleFacts fromValues(const QVariantList& values)
{
    MeetingPeopleFacts facts;
    facts.clientId = optionalUuidValue(values.value(0));
    facts.participantKeys = MeetingPeopleFacts::keysOf(Meeting::splitCommaList(values.value(1).toString()));
    // The creation time stands in only when the start time column yields no date.
    facts.date = optionalDateValue(values.value(2)).value_or(values.value(3).toDateTime());
    return facts;
}

}  // namespace

QStringList MeetingPeopleFacts::keysOf(const QStringList& participants)
{
    QStringList keys;
    keys.reserve(participants.size());
    for (const QString& participant : participants)
        keys.append(MeetingPeopleFacts::nameKey(participant));
    // Duplicates go after lowercasing, so "Anna, Ben, anna" gives "anna", "ben".
    return distinctKeys(std::move(keys));
}

QStringList MeetingPeopleFacts::distinctKeys(QStringList keys)
{
    QSet<QString> seen;
    // The test remembers what it has passed, so the first of equal keys stays and later ones go.
    keys.removeIf([&seen](const QString& key) {
        if (seen.contains(key))
            return true;
        seen.insert(key);
        return false;
    });
    return keys;
}

QString MeetingPeopleFacts::nameKey(const QString& name)
{
    return Text::lowercased(name);
}

MeetingPeopleFacts MeetingPeopleFacts::of(const Meeting& meeting)
{
    return {meeting.clientId(), keysOf(meeting.participants()), meeting.date()};
}

std::optional<QList<MeetingPeopleFacts>> fetchMeetingPeopleFacts(DataContext& context)
{
    QList<std::shared_ptr<Meeting>> meetings;
    try {
        meetings = context.fetch<Meeting>();
    } catch (const StoreError&) {
        // No value means the read failed; an empty list means there are no meetings.
        return std::nullopt;
    }
    QList<MeetingPeopleFacts> facts;
    facts.reserve(meetings.size());
    for (const auto& meeting : meetings)
        facts.append(MeetingPeopleFacts::of(*meeting));
    return facts;
}

QCoro::Task<std::optional<QList<MeetingPeopleFacts>>> readMeetingPeopleFacts(DataContext& context)
{
    if (!BackgroundRead::isWorthwhile(context, Meeting::schema()))
        co_return fetchMeetingPeopleFacts(context);
    // An unreadable store gives no rows on the worker: the context's own read then tells.
    QPointer<DataContext> guard(&context);
    const QList<SortKey> unsorted;
    const auto decode = [](const QVariantList& values) { return fromValues(values); };
    QList<MeetingPeopleFacts> facts = co_await BackgroundRead::items<MeetingPeopleFacts>(
        context, Meeting::schema(), storedFields(), unsorted, decode);
    // The context may have been destroyed during the wait, and the fallback below would use it.
    if (!guard)
        co_return std::nullopt;
    if (facts.isEmpty())
        co_return fetchMeetingPeopleFacts(context);
    co_return facts;
}

}  // namespace tanvo
