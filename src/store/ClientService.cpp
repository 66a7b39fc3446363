/*
 * Keeps the link between clients and meetings, and the figures each client stores about its
 * meetings, in step with the data context. A link lives on the meeting as a client id plus a copy
 * of the client's name, so linking, renaming and deleting all write to meetings. Most paths change
 * records in memory, call `save` and then recount from the fetched meetings. The recount exists in
 * two forms: one client through `refreshClientStats`, or all in one pass through
 * `applyAllClientStats`, fed by a direct or a background read. Automatic linking chooses a client
 * by whole-word search and then goes through `assignMeeting` like a link made by hand.
 */
#include "store/ClientService.h"

#include "models/Client.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/MeetingPeopleFacts.h"
#include "store/StoreError.h"
#include "store/VectorDBService.h"

#include <QHash>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <algorithm>

namespace tanvo {
namespace {

// Every record of the type, or none when the store cannot be read: a failed read must not pass
// for "no records", since deleting and recounting would then unlink or zero real data.
template <typename T>
std::optional<QList<std::shared_ptr<T>>> fetchAll(DataContext& context, const FetchDescriptor& descriptor = {})
{
    try {
        return context.fetch<T>(descriptor);
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

// A character bounds a word unless its first scalar is a letter (Alphabetic) or a number.
bool isWordCharacter(QStringView cluster)
{
    if (cluster.isEmpty())
        return false;
    // A character outside the basic plane takes two UTF-16 units, so the pair is joined before the
    // lookup; half a pair has no letter or number property.
    const char32_t scalar = cluster.size() > 1 && QChar::isHighSurrogate(cluster[0].unicode())
                                ? QChar::surrogateToUcs4(cluster[0], cluster[1])
                                : cluster[0].unicode();
    // The numeric type covers more than digits: "½" counts as a word character. "_" and "-" do
    // not, so "bay" is a whole word in "bay_2".
    return u_hasBinaryProperty(UChar32(scalar), UCHAR_ALPHABETIC)
           || u_getIntPropertyValue(UChar32(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace

ClientService::ClientService(QObject* parent)
    : QObject(parent)
{
}

ClientService& ClientService::shared()
{
    // Created at the first call and never deleted, so no destructor runs while the program's other
    // statics are torn down.
    static ClientService* instance = new ClientService;
    return *instance;
}

void ClientService::setModelContext(DataContext* context)
{
    if (m_context == context)
        return;
    // The pointer is borrowed: the service never deletes the context.
    m_context = context;
    emit modelContextChanged();
}

void ClientService::save()
{
    if (!m_context)
        return;
    try {
        m_context->save();
    } catch (const StoreError&) {
        // The changes stay in the context for its next save.
    }
}

void ClientService::assignMeeting(const std::shared_ptr<Client>& client, const std::shared_ptr<Meeting>& meeting)
{
    // Read before the link is overwritten, since the client losing the meeting needs a recount
    // too.
    const auto previous = meeting->clientId();
    meeting->setClientId(client ? std::optional(client->id()) : std::nullopt);
    meeting->setClientName(client ? client->name() : QString());
    meeting->setUpdatedAt(Dates::now());
    save();
    // Moving a meeting from A to B recounts A, then B. Assigning A again skips this branch and
    // recounts A once, below; a null client recounts just A.
    if (previous && (!client || client->id() != *previous)) {
        if (const auto previousClient = clientWithID(*previous))
            refreshClientStats(previousClient);
    }
    if (client)
        refreshClientStats(client);
}

std::shared_ptr<Client> ClientService::clientWithID(const QUuid& id)
{
    if (!m_context)
        return nullptr;
    // A scan of all clients. A null answer means either that no client has the id or that the
    // clients could not be read.
    for (const auto& client : fetchAll<Client>(*m_context).value_or(QList<std::shared_ptr<Client>>())) {
        if (client->id() == id)
            return client;
    }
    return nullptr;
}

QList<std::shared_ptr<Meeting>> ClientService::meetingsForClient(const Client& client)
{
    // Folds a failed read into an empty list. Code that would act on "no meetings" should call
    // `fetchMeetingsForClient`, which keeps the two apart.
    return fetchMeetingsForClient(client).value_or(QList<std::shared_ptr<Meeting>>());
}

std::optional<QList<std::shared_ptr<Meeting>>> ClientService::fetchMeetingsForClient(const Client& client)
{
    if (!m_context)
        return std::nullopt;
    FetchDescriptor descriptor;
    descriptor.orderBy(QStringLiteral("startTime"), false).orderBy(QStringLiteral("createdAt"), false);
    const auto all = fetchAll<Meeting>(*m_context, descriptor);
    if (!all)
        return std::nullopt;
    QList<std::shared_ptr<Meeting>> meetings;
    for (const auto& meeting : *all) {
        // A meeting without a client holds an empty optional, which never equals an id, so it is
        // left out.
        if (meeting->clientId() == client.id())
            meetings.append(meeting);
    }
    return meetings;
}

void ClientService::refreshClientStats(const std::shared_ptr<Client>& client)
{
    if (!m_context)
        return;
    // Unreadable meetings keep the stored figures rather than dropping them to none.
    const auto fetched = fetchMeetingsForClient(*client);
    if (!fetched)
        return;
    const auto& meetings = *fetched;
    client->setMeetingCount(meetings.size());
    // The last meeting is the latest one held: a scheduled meeting ahead is not "last".
    const QDateTime now = Dates::now();
    std::optional<QDateTime> latest;
    for (const auto& meeting : meetings) {
        const QDateTime date = meeting->date();
        // With now on Wednesday, meetings on Monday and on Friday give a count of 2 and Monday as
        // the last meeting.
        if (Meeting::isHeldBy(date, now) && (!latest || date > *latest))
            latest = date;
    }
    // Also set when nothing was held, which clears an older date, for example after the one held
    // meeting was moved to another client.
    client->setLastMeetingAt(latest);
    save();
}

void ClientService::refreshAllClientStats()
{
    if (!m_context)
        return;
    if (const auto facts = fetchMeetingPeopleFacts(*m_context))
        applyAllClientStats(*facts);
}

QCoro::Task<void> ClientService::refreshAllClientStatsInBackground()
{
    if (!m_context)
        co_return;
    // Both the service and the context can be destroyed while the read is awaited, so they are
    // held by pointers that turn null.
    QPointer<ClientService> self(this);
    QPointer<DataContext> context(m_context);
    const auto facts = co_await readMeetingPeopleFacts(*m_context);
    // `self` is tested first because `m_context` is a member and may be read only while the
    // service lives. The comparison drops facts that belong to a context replaced during the wait.
    if (!self || !context || context != m_context || !facts)
        co_return;
    applyAllClientStats(*facts);
}

// Needs a non-null `m_context`, which both callers check. Meetings are grouped by client id first,
// so the work grows with meetings plus clients, not with their product.
void ClientService::applyAllClientStats(const QList<MeetingPeopleFacts>& meetings)
{
    const auto fetchedClients = fetchAll<Client>(*m_context);
    if (!fetchedClients)
        return;
    const auto& clients = *fetchedClients;
    struct Stats {
        qint64 count = 0;
        std::optional<QDateTime> latest;
    };
    QHash<QUuid, Stats> byClient;
    const QDateTime now = Dates::now();
    for (const MeetingPeopleFacts& meeting : meetings) {
        if (!meeting.clientId)
            continue;
        // The first meeting of a client creates its entry with a count of zero and no date.
        Stats& stats = byClient[*meeting.clientId];
        ++stats.count;
        if (Meeting::isHeldBy(meeting.date, now) && (!stats.latest || meeting.date > *stats.latest))
            stats.latest = meeting.date;
    }
    for (const auto& client : clients) {
        // A client that no meeting names gets the default figures, zero and no date, so stale
        // values are reset as well.
        const Stats stats = byClient.value(client->id());
        client->setMeetingCount(stats.count);
        client->setLastMeetingAt(stats.latest);
    }
    save();
}

// The comparison is case-sensitive; `autoLinkMeeting` lower-cases both sides before calling. Each
// occurrence is tested for its neighbours until one is bounded on both sides or none is left.
bool ClientService::containsWholeWord(const QString& word, const QString& text)
{
    // An empty needle would be found at every position.
    if (word.isEmpty())
        return false;
    // Canonically equivalent spellings match each other.
    const QString needle = word.normalized(QString::NormalizationForm_C);
    const QString haystack = text.normalized(QString::NormalizationForm_C);
    // Positions refer to the normalized text, the same string that is searched, so match offsets
    // can be used directly.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, haystack);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = haystack.indexOf(needle, from);
        if (at < 0)
            return false;
        const qsizetype end = at + needle.size();
        // The start of the text counts as a boundary, as its end does below.
        bool boundedBefore = true;
        if (at > 0) {
            graphemes.setPosition(int(at));
            const int previous = graphemes.toPreviousBoundary();
            boundedBefore = !isWordCharacter(QStringView(haystack).mid(previous, at - previous));
        }
        bool boundedAfter = true;
        if (end < haystack.size()) {
            graphemes.setPosition(int(end));
            const int next = graphemes.toNextBoundary();
            boundedAfter = !isWordCharacter(QStringView(haystack).mid(end, next - end));
        }
        if (boundedBefore && boundedAfter)
            return true;
        // The search resumes one character after the failed match, not after its end, so
        // overlapping matches are seen. For "ann" in "joanna ann" the match at 2 fails on the "o"
        // before it, the search goes on from 3, and the match at 7 succeeds.
        graphemes.setPosition(int(at));
        const int next = graphemes.toNextBoundary();
        // Falling back to `at + 1` makes the start rise on every pass, so the loop ends even if
        // the finder reports no further boundary.
        from = next > at ? next : at + 1;
    }
}

std::shared_ptr<Client> ClientService::autoLinkMeeting(const std::shared_ptr<Meeting>& meeting)
{
    // An existing link is never replaced. Null therefore means "nothing linked now", not "has no
    // client".
    if (meeting->clientId() || !m_context)
        return nullptr;
    // The line breaks keep the last word of one field from running into the first word of the
    // next.
    const QString text = Text::lowercased(meeting->title() + u'\n' + meeting->notes() + u'\n' + meeting->summary()
                                          + u'\n' + meeting->transcript());
    if (Text::isBlank(text))
        return nullptr;

    struct Candidate {
        std::shared_ptr<Client> client;
        QString name;
        qsizetype length;
    };
    QList<Candidate> candidates;
    for (const auto& client : fetchAll<Client>(*m_context).value_or(QList<std::shared_ptr<Client>>())) {
        const QString name = Text::trimmed(client->name());
        const qsizetype length = Text::graphemeCount(name);
        if (length > 2)
            candidates.append({client, name, length});
    }
    // Longer names go first so that "North Bay" wins over "Bay" when the text contains both. The
    // stable sort leaves names of equal length in fetch order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.length > b.length; });
    for (const Candidate& candidate : candidates) {
        if (containsWholeWord(Text::lowercased(candidate.name), text)) {
            assignMeeting(candidate.client, meeting);
            return candidate.client;
        }
    }
    return nullptr;
}

void ClientService::renameClient(const std::shared_ptr<Client>& client, const QString& newName)
{
    const QString name = Text::trimmed(newName);
    // A blank name, or one that differs only in surrounding spaces typed or in Unicode
    // composition, changes nothing and does not stamp the client as updated. A change of case does
    // go through.
    if (name.isEmpty()
        || name.normalized(QString::NormalizationForm_C) == client->name().normalized(QString::NormalizationForm_C))
        return;
    client->setName(name);
    client->setUpdatedAt(Dates::now());
    if (!m_context)
        return;
    // Meetings carry their own copy of the client's name, which would otherwise go on showing the
    // old one.
    if (const auto meetings = fetchAll<Meeting>(*m_context)) {
        for (const auto& meeting : *meetings) {
            if (meeting->clientId() == client->id())
                meeting->setClientName(name);
        }
    }
    save();
}

void ClientService::deleteClient(const std::shared_ptr<Client>& client)
{
    if (!m_context)
        return;
    // Without the meetings the client cannot be unlinked from them, so it is not deleted either:
    // tagged meetings would keep pointing at a client that no longer exists.
    const auto meetings = fetchAll<Meeting>(*m_context);
    if (!meetings)
        return;
    for (const auto& meeting : *meetings) {
        if (meeting->clientId() == client->id()) {
            meeting->setClientId(std::nullopt);
            meeting->setClientName(QString());
        }
    }
    const QString category = QStringLiteral("client:") + uuidText(client->id());
    m_context->remove(client);
    // One save covers both the unlinked meetings and the removed client.
    save();
    try {
        VectorDBService::shared().deleteCategory(category);
    } catch (const std::exception&) {
        // The search entries go with the next re-index.
    }
}

}  // namespace tanvo
