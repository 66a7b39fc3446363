/*
 * Turns text matches into display rows in two phases. While records are shown, the collector tests
 * their fields against a query folded once and keeps a bounded list for each record type; action
 * items and decisions are taken out of their meetings and made into rows at once. The other hits
 * stay shared records until `sections` makes their titles, subtitles and excerpts, so that work is
 * spent on the survivors alone. A record passes a cheap order test first, then the field match,
 * then the insertion. Meetings must come before commitments, which are matched and shown through
 * the speaker names the meetings leave in the state.
 */
#include "views/search/GlobalSearchResults.h"

#include "models/Client.h"
#include "models/Commitment.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/DateFormat.h"
#include "platform/Text.h"

#include <algorithm>

namespace tanvo::GlobalSearchResults {

namespace {

const QString bullet = QStringLiteral(" • ");
const QString middleDot = QStringLiteral(" · ");
// Counted in characters on the plain path of `matchExcerpt` and in grapheme clusters on the other;
// the two agree where each character is a cluster of its own.
constexpr qsizetype excerptContext = 60;

bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Gives text the form in which it is compared; needle and field must both go through it. Composing
// comes first so that "é" typed as one character and "é" stored as "e" plus a combining accent end
// up equal.
QString folded(const QString& text)
{
    // ASCII is already composed and lower-cases letter by letter; most texts are ASCII.
    if (isAscii(text))
        return text.toLower();
    return Text::lowercased(text.normalized(QString::NormalizationForm_C));
}

// The needle is already folded.
bool matches(const QString& field, const QString& needle)
{
    // An empty field is no match, whatever the needle.
    return !field.isEmpty() && folded(field).contains(needle);
}

// Stops at the first match, but the caller has built all the strings of the list by then. A field
// that is costly to make belongs outside the list, behind a `||`, as `addMeeting` does with the
// transcript.
bool anyMatches(std::initializer_list<QString> fields, const QString& needle)
{
    for (const QString& field : fields)
        if (matches(field, needle))
            return true;
    return false;
}

// For fields that may be absent: an empty optional is passed over, like an empty text.
bool anyMatches(std::initializer_list<std::optional<QString>> fields, const QString& needle)
{
    for (const auto& field : fields)
        if (field && matches(*field, needle))
            return true;
    return false;
}

// Callers pass an empty string for a part that does not apply, and dropping it here avoids doubled
// or dangling separators: {"Project: A", "", "text"} becomes "Project: A • text".
QString joined(const QStringList& parts, const QString& separator)
{
    QStringList present;
    for (const QString& part : parts)
        if (!part.isEmpty())
            present.append(part);
    return present.join(separator);
}

QString meetingCountText(qint64 count)
{
    // The empty text makes `joined` leave the part out, so a count of 0 shows nothing; 1 gives "1
    // meeting" and 3 gives "3 meetings".
    if (count <= 0)
        return {};
    return QString::number(count) + QStringLiteral(" meeting") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString meetingTitle(const Meeting& meeting)
{
    return meeting.title().isEmpty() ? QStringLiteral("Untitled meeting") : meeting.title();
}

// The transcript as the meeting shows it: the speakers' names the user gave, without the bold
// marks around the speaker labels.
QString shownTranscript(const Meeting& meeting)
{
    QString text = meeting.transcriptWithSpeakerNames();
    // Removes each "**" in the text, not just those at labels. It happens before the excerpt is
    // looked for, so the excerpt's offsets and its 60 characters count the text as shown.
    text.remove(QStringLiteral("**"));
    return text;
}

// Whether the `count` characters of `text` before `end` (or all before it, when fewer) are
// each one grapheme cluster: ASCII other than CR, with an ASCII character (or the start) before
// them, so that no cluster reaches across the first.
bool simpleBefore(QStringView text, qsizetype end, qsizetype count)
{
    // One character more than `count` is examined, because the first character of the stretch
    // could belong to a cluster begun before it. With `end` 100 and `count` 60 the loop covers 39
    // to 99. CR is refused because CR LF is a single cluster.
    const qsizetype from = std::max<qsizetype>(0, end - count - 1);
    for (qsizetype i = from; i < end; ++i)
        if (text[i].unicode() >= 0x80 || text[i] == u'\r')
            return false;
    return true;
}

// The same for the `count` characters from `start` on (and the one after them).
bool simpleAfter(QStringView text, qsizetype start, qsizetype count)
{
    // The extra character here guards the other end: a combining mark just after the stretch would
    // extend its last character. With `start` 105 and `count` 60 the loop covers 105 to 165, or
    // less when the text ends sooner.
    const qsizetype to = std::min(text.size(), start + count + 1);
    for (qsizetype i = start; i < to; ++i)
        if (text[i].unicode() >= 0x80 || text[i] == u'\r')
            return false;
    return true;
}

}  // namespace

QString dateTimeText(const QDateTime& time)
{
    // In a date skeleton `j` asks for the hour in the locale's preferred cycle, 12 or 24 hours, so
    // no fixed hour letter should replace it.
    return DateFormat::withSkeleton(time, QStringLiteral("yMMMdjmm"));
}

QString dateOnlyText(const QDateTime& time)
{
    return DateFormat::abbreviatedDate(time);
}

// Finds the match by UTF-16 offset, then cuts a window around it by one of two paths: plain
// offsets when the surroundings are simple ASCII, counted grapheme clusters otherwise. `query` is
// the text as given, not the folded needle, so a record can be a hit and still yield no excerpt
// here; callers have to handle nullopt.
std::optional<QString> matchExcerpt(const QString& text, const QString& query)
{
    // An empty query would be found at position 0 of any text and give an excerpt of its
    // beginning.
    if (query.isEmpty())
        return std::nullopt;
    const qsizetype position = text.indexOf(query, 0, Qt::CaseInsensitive);
    if (position < 0)
        return std::nullopt;
    const qsizetype matchEndOffset = position + query.size();
    // Plain text either side of the match: every character is a cluster, so the long text
    // (a transcript of hours) is not walked cluster by cluster.
    if (simpleBefore(text, position, excerptContext) && simpleAfter(text, matchEndOffset, excerptContext)) {
        // For a match of 5 characters at 100 in a text of 200, `from` is 40 and `to` is 165, and
        // both ends get an ellipsis. For a match at 30, `from` is clamped to 0 and the front gets
        // none.
        const qsizetype from = std::max<qsizetype>(0, position - excerptContext);
        const qsizetype to = std::min(text.size(), matchEndOffset + excerptContext);
        QString stretch = text.mid(from, to - from);
        // Line feeds become spaces before the trimming, so one at the edge of the window goes away
        // and the ellipsis sits directly against the text.
        stretch.replace(QLatin1Char('\n'), QLatin1Char(' '));
        stretch = Text::trimmed(stretch);
        // Whether an ellipsis is due depends on the window's bounds, not on what the trimming
        // took: blanks lost at the very start of the text add none.
        if (from > 0)
            stretch.prepend(QChar(0x2026));
        if (to < text.size())
            stretch.append(QChar(0x2026));
        return stretch;
    }
    // Here the window is worked out in clusters and then turned back into offsets, so that a cut
    // does not split an accented letter or an emoji. With the match at clusters 200 to 204 of 500,
    // the window is 140 to 264. These calls go over the text several times, which is why the plain
    // path is tried first.
    const qsizetype total = Text::graphemeCount(text);
    const qsizetype matchStart = Text::graphemeCount(QStringView(text).left(position));
    const qsizetype matchEnd = Text::graphemeCount(QStringView(text).left(position + query.size()));
    const qsizetype first = std::max<qsizetype>(0, matchStart - excerptContext);
    const qsizetype last = std::min(total, matchEnd + excerptContext);
    const qsizetype from = Text::graphemeOffset(text, first);
    const qsizetype to = Text::graphemeOffset(text, last);
    QString stretch = text.mid(from, to - from);
    stretch.replace(QLatin1Char('\n'), QLatin1Char(' '));
    stretch = Text::trimmed(stretch);
    if (first > 0)
        stretch.prepend(QChar(0x2026));
    if (last < total)
        stretch.append(QChar(0x2026));
    return stretch;
}

// Each part may come out empty and is then dropped by `joined`. A meeting that was found by its
// tags or location, say, can have no excerpt at all.
QString meetingSubtitle(const Meeting& meeting, const QString& query)
{
    QStringList parts;
    // A meeting without a start time is dated by its creation.
    parts.append(dateTimeText(meeting.startTime().value_or(meeting.createdAt())));
    // The project takes precedence: the client is named only when there is no project name.
    if (!meeting.projectName().isEmpty())
        parts.append(QStringLiteral("Project: ") + meeting.projectName());
    else if (!meeting.clientName().isEmpty())
        parts.append(QStringLiteral("Client: ") + meeting.clientName());
    // The first of summary, notes and transcript that holds the query supplies the excerpt. The
    // transcript comes last, so its text is built only when the other two fail.
    std::optional<QString> excerpt = matchExcerpt(meeting.summary(), query);
    if (!excerpt)
        excerpt = matchExcerpt(meeting.notes(), query);
    if (!excerpt)
        excerpt = matchExcerpt(shownTranscript(meeting), query);
    parts.append(excerpt.value_or(QString()));
    return joined(parts, bullet);
}

GlobalSearchRow projectRow(const Project& project, const QString& query)
{
    GlobalSearchRow row;
    row.title = project.name().isEmpty() ? QStringLiteral("Untitled project") : project.name();
    // A project found by its name or tags, with the query in neither the description nor the
    // notes, gets a subtitle without an excerpt.
    std::optional<QString> excerpt = matchExcerpt(project.projectDescription(), query);
    if (!excerpt)
        excerpt = matchExcerpt(project.notes(), query);
    row.subtitle = joined({project.clientName().isEmpty() ? QString() : QStringLiteral("Client: ") + project.clientName(),
                           project.projectType(), excerpt.value_or(QString())},
                          bullet);
    row.icon = project.iconName().isEmpty() ? QStringLiteral("folder.fill") : project.iconName();
    row.tint = project.colorHex().isEmpty() ? QStringLiteral("8B5CF6") : project.colorHex();
    row.destination = MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::project, project.id());
    return row;
}

GlobalSearchRow noteRow(const MosswickNote& note, const QString& query)
{
    GlobalSearchRow row;
    row.title = note.title().isEmpty() ? QStringLiteral("Untitled note") : note.title();
    // Unlike the other rows, a note without a match in its content falls back to the first 120
    // grapheme clusters of it. That also guarantees that `*excerpt` below has a value.
    std::optional<QString> excerpt = matchExcerpt(note.content(), query);
    if (!excerpt)
        excerpt = Text::graphemePrefix(note.content(), 120);
    row.subtitle = joined({note.projectName().isEmpty() ? QString() : QStringLiteral("Project: ") + note.projectName(),
                           note.clientName().isEmpty() ? QString() : QStringLiteral("Client: ") + note.clientName(), *excerpt},
                          middleDot);
    row.icon = QStringLiteral("note.text");
    row.tint = QStringLiteral("5856D6");
    row.destination = MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::note, note.id());
    return row;
}

GlobalSearchRow contactRow(const Contact& contact)
{
    // The braces fill `GlobalSearchRow` by position: title, subtitle, icon, tint, destination.
    // Reordering the struct's fields would silently swap the texts here and in the other rows
    // built this way.
    return {contact.displayName(), joined({contact.email(), contact.company(), meetingCountText(contact.meetingCount())}, bullet),
            QStringLiteral("person.crop.circle.fill"), QStringLiteral("EC4899"),
            MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::contact, contact.id())};
}

GlobalSearchRow clientRow(const Client& client)
{
    // The company stands before the e-mail address here, the reverse of a contact's row.
    return {client.displayName(), joined({client.company(), client.email(), meetingCountText(client.meetingCount())}, bullet),
            QStringLiteral("briefcase.fill"), QStringLiteral("10B981"),
            MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::client, client.id())};
}

GlobalSearchRow commitmentRow(const Commitment& commitment, const SpeakerNames& speakerNames)
{
    const QString from = speakerNames.person(commitment.meetingId(), commitment.fromPerson());
    QString status = QStringLiteral("Pending");
    // A raw status that maps to no known value is shown as "Pending". There is no `default`, so a
    // compiler that checks switches can point out an enumerator added later.
    switch (commitmentStatusFromRaw(commitment.statusRaw()).value_or(CommitmentStatus::pending)) {
    case CommitmentStatus::pending: break;
    case CommitmentStatus::fulfilled: status = QStringLiteral("Fulfilled"); break;
    case CommitmentStatus::broken: status = QStringLiteral("Broken"); break;
    case CommitmentStatus::cancelled: status = QStringLiteral("Cancelled"); break;
    }
    return {commitment.text(),
            joined({from.isEmpty() ? QString() : QStringLiteral("by ") + from,
                    commitment.meetingTitle().isEmpty() ? QString() : QStringLiteral("from ") + commitment.meetingTitle(),
                    commitment.dueDate() ? QStringLiteral("due ") + dateOnlyText(*commitment.dueDate()) : QString(), status},
                   bullet),
            QStringLiteral("hand.raised.fill"), QStringLiteral("EF4444"),
            MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::commitment, commitment.id())};
}

QString matchCountText(int count)
{
    // Only 1 takes the singular: 0 gives "0 matches".
    return QString::number(count) + QStringLiteral(" match") + (count == 1 ? QString() : QStringLiteral("es"))
        + QStringLiteral(" across your workspace");
}

}  // namespace tanvo::GlobalSearchResults

namespace tanvo {

using namespace GlobalSearchResults;

namespace {

// The newest `limit` records by a time, records of equal times in the store's order: what a
// section that is filtered, sorted newest first (a stable sort) and cut keeps.
template <typename T>
class NewestHits {
public:
    // The shared pointer keeps the record alive until `sections` reads it.
    struct Entry {
        QDateTime time;
        GlobalSearchPlace place;
        std::shared_ptr<T> record;
    };

    // Whether a record of `time` at `place` would be kept.
    bool wouldKeep(const QDateTime& time, GlobalSearchPlace place, int limit) const
    {
        // The list is sorted, so its last entry is the weakest and the one comparison decides.
        // `limit` must be above 0: with 0 an empty list would be asked for its last entry, which
        // the callers prevent by testing `isVoid` first.
        return m_entries.size() < limit || comesBefore(time, place, m_entries.last());
    }
    void offer(const QDateTime& time, GlobalSearchPlace place, const std::shared_ptr<T>& record, int limit)
    {
        if (!wouldKeep(time, place, limit))
            return;
        // Finds the first entry the new one comes before, which keeps the list sorted. With a
        // limit of 2 and entries of times 10 and 8, a record of time 9 goes between them and 8 is
        // dropped.
        const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), Entry{time, place, nullptr},
                                         [](const Entry& a, const Entry& b) { return comesBefore(a.time, a.place, b); });
        m_entries.insert(at, Entry{time, place, record});
        if (m_entries.size() > limit)
            m_entries.removeLast();
    }
    void merge(NewestHits&& other, int limit)
    {
        // Each entry is tested again, since those taken in before it may have filled the list.
        for (Entry& entry : other.m_entries)
            offer(entry.time, entry.place, entry.record, limit);
    }
    const QList<Entry>& entries() const { return m_entries; }

private:
    static bool comesBefore(const QDateTime& time, GlobalSearchPlace place, const Entry& entry)
    {
        // Newer comes first; at equal times the earlier place wins, compared by part and then by
        // row. The order therefore does not depend on the sequence in which records are offered.
        return time > entry.time || (time == entry.time && place < entry.place);
    }
    QList<Entry> m_entries;
};

// A meeting's decisions that match, with what orders the meetings: newest updated first.
struct DecisionHits {
    QDateTime updatedAt;
    GlobalSearchPlace place;
    QList<GlobalSearchRow> rows;
};

// Whether the JSON text of a list may hold a text that matches `needle` once decoded (its owner
// names go through the speakers' names, `names`): false only when it surely cannot, so that a
// search does not decode the lists of thousands of meetings that cannot match. Exact for a
// needle of ASCII without quotes, backslashes or control characters over a list without escapes,
// where every decoded text stands in the JSON text as it is; otherwise the list is decoded.
bool mayHoldMatch(const QString& json, const QString& needle, const QStringList& names)
{
    // Such characters may stand in the JSON text in another form, an escape for instance, so their
    // absence from it proves nothing.
    for (const QChar c : needle)
        if (c.unicode() >= 0x80 || c.unicode() < 0x20 || c == u'"' || c == u'\\')
            return true;
    // An escape can hide a letter of the decoded text.
    if (json.contains(u'\\'))
        return true;
    // This also hits keys and other text that is not searched. Such a false alarm costs a
    // decoding, after which the caller tests the real fields.
    if (matches(json, needle))
        return true;
    // The list may store a generic speaker label where the row shows the user's name for that
    // speaker. A search for "ana" must then decode the list although "ana" is not in its JSON
    // text.
    for (const QString& name : names)
        if (matches(name, needle))
            return true;
    return false;
}

}  // namespace

struct GlobalSearchCollector::State {
    // The query is kept in two forms: as given for the excerpts, folded for the matching.
    QString query;
    QString needle;
    int limit = 0;
    NewestHits<Meeting> meetings;
    NewestHits<Project> projects;
    NewestHits<MosswickNote> notes;
    NewestHits<Contact> contacts;
    NewestHits<Client> clients;
    NewestHits<Commitment> commitments;
    SpeakerNames speakerNames;
    // The first `limit` in the store's order.
    QList<GlobalSearchRow> actionItems;
    // Newest updated meeting first (ties in the store's order), as few as hold `limit` rows.
    QList<DecisionHits> decisions;

    // The limit of this section counts rows, not meetings, so the room left has to be summed over
    // the meetings held.
    int decisionRowCount() const
    {
        int count = 0;
        for (const DecisionHits& hits : decisions)
            count += int(hits.rows.size());
        return count;
    }
    bool decisionsWouldKeep(const QDateTime& updatedAt, GlobalSearchPlace place) const
    {
        if (decisionRowCount() < limit)
            return true;
        // With `limit` above 0, reaching it means that there is at least one meeting, so `last`
        // has something to return.
        const DecisionHits& last = decisions.last();
        return updatedAt > last.updatedAt || (updatedAt == last.updatedAt && place < last.place);
    }
    // Does not test whether the hits are worth keeping; callers ask `decisionsWouldKeep` first and
    // pass hits with at least one row.
    void offerDecisions(DecisionHits hits)
    {
        const auto at = std::upper_bound(decisions.begin(), decisions.end(), hits, [](const DecisionHits& a, const DecisionHits& b) {
            return a.updatedAt > b.updatedAt || (a.updatedAt == b.updatedAt && a.place < b.place);
        });
        decisions.insert(at, std::move(hits));
        // Meetings past the one that fills the section can no longer show a row.
        int count = 0;
        // With a limit of 5 and meetings of 3, 4 and 2 rows, the sum reaches 7 at the second, so
        // the third is dropped. The second keeps all its 4 rows, and `sections` cuts the surplus.
        for (qsizetype i = 0; i < decisions.size(); ++i) {
            count += int(decisions[i].rows.size());
            if (count >= limit) {
                decisions.resize(i + 1);
                break;
            }
        }
    }
};

GlobalSearchCollector::GlobalSearchCollector(const QString& query, int perSectionLimit, SpeakerNames speakerNames)
    : m_state(std::make_unique<State>())
{
    m_state->speakerNames = std::move(speakerNames);
    m_state->query = query;
    m_state->needle = folded(query);
    // A negative limit counts as 0, which makes the collector void.
    m_state->limit = std::max(0, perSectionLimit);
}

// Defined here, where `State` is complete, as the `unique_ptr` needs it to be for deletion. A
// collector that was moved from has no state, and its methods must not be called.
GlobalSearchCollector::~GlobalSearchCollector() = default;
GlobalSearchCollector::GlobalSearchCollector(GlobalSearchCollector&&) noexcept = default;
GlobalSearchCollector& GlobalSearchCollector::operator=(GlobalSearchCollector&&) noexcept = default;

bool GlobalSearchCollector::isVoid() const
{
    // An empty needle would be contained in any non-empty field, so it is treated as matching
    // nothing.
    return m_state->needle.isEmpty() || m_state->limit <= 0;
}

// One meeting can feed three sections: its own, the action items and the decisions. The three are
// decided separately, so a meeting that does not match, or is too old to be kept, can still supply
// the other two.
void GlobalSearchCollector::addMeeting(const std::shared_ptr<Meeting>& meeting, GlobalSearchPlace place)
{
    if (isVoid())
        return;
    State& state = *m_state;
    const QString& needle = state.needle;
    const Meeting& m = *meeting;
    // Must come before any early exit below: commitments of this meeting need its speaker names
    // even when the meeting itself is not kept.
    state.speakerNames.add(m.id(), m.speakerLabelsJSON());
    if (state.meetings.wouldKeep(m.updatedAt(), place, state.limit)) {
        // The fields in their order; the transcript is made with the speakers' names only when
        // the fields before it do not match.
        const bool found = matches(m.title(), needle) || matches(m.summary(), needle) || matches(m.notes(), needle)
                           || matches(m.transcriptWithSpeakerNames(), needle)
                           || anyMatches({m.tagsString(), m.participantsString(), m.clientName(), m.projectName(), m.location()},
                                         needle);
        if (found)
            state.meetings.offer(m.updatedAt(), place, meeting, state.limit);
    }
    // Action items are kept in the order the meetings are shown, not by time, so once the limit is
    // reached no later meeting can add one.
    const bool wantsActionItems = state.actionItems.size() < state.limit;
    const bool wantsDecisions = state.decisionsWouldKeep(m.updatedAt(), place);
    if (!wantsActionItems && !wantsDecisions)
        return;
    const QStringList names = m.speakerLabels().values();
    const QString meetingFrom = m.title().isEmpty() ? QString() : QStringLiteral("from ") + m.title();
    if (wantsActionItems && mayHoldMatch(m.actionItemsJSON(), needle, names)) {
        for (const ActionItem& item : m.actionItemsWithSpeakerNames()) {
            if (!anyMatches({std::optional<QString>(item.description), item.assignee, item.notes}, needle))
                continue;
            state.actionItems.append({item.description,
                                      joined({item.assignee.value_or(QString()), meetingFrom,
                                              item.dueDate ? QStringLiteral("due ") + dateOnlyText(*item.dueDate) : QString()},
                                             bullet),
                                      item.isCompleted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                      QStringLiteral("F59E0B"),
                                      MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::actionItem, m.id())});
            // The limit is tested after each append, so the list does not grow past it even within
            // one meeting.
            if (state.actionItems.size() >= state.limit)
                break;
        }
    }
    if (wantsDecisions && mayHoldMatch(m.decisionsJSON(), needle, names)) {
        DecisionHits hits{m.updatedAt(), place, {}};
        for (const Decision& decision : m.decisionsWithSpeakerNames()) {
            if (!anyMatches({std::optional<QString>(decision.description), decision.madeBy, decision.context}, needle))
                continue;
            hits.rows.append({decision.description,
                              joined({decision.madeBy.value_or(QString()).isEmpty() ? QString() : QStringLiteral("by ") + *decision.madeBy,
                                      meetingFrom},
                                     bullet),
                              QStringLiteral("scale.3d"), QStringLiteral("0EA5E9"),
                              MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::decision, m.id())});
            // One meeting cannot show more rows than the whole section holds.
            if (hits.rows.size() >= state.limit)
                break;
        }
        if (!hits.rows.isEmpty())
            state.offerDecisions(std::move(hits));
    }
}

void GlobalSearchCollector::addProject(const std::shared_ptr<Project>& project, GlobalSearchPlace place)
{
    // The order test comes before the match because it compares just a time and a place, while the
    // match folds whole texts. Notes, contacts, clients and commitments do the same.
    if (isVoid() || !m_state->projects.wouldKeep(project->updatedAt(), place, m_state->limit))
        return;
    const Project& p = *project;
    if (anyMatches({p.name(), p.projectDescription(), p.tagsString(), p.clientName(), p.notes(), p.aiSummary(), p.projectType()},
                   m_state->needle))
        m_state->projects.offer(p.updatedAt(), place, project, m_state->limit);
}

void GlobalSearchCollector::addNote(const std::shared_ptr<MosswickNote>& note, GlobalSearchPlace place)
{
    if (isVoid() || !m_state->notes.wouldKeep(note->updatedAt(), place, m_state->limit))
        return;
    if (matches(note->searchText(), m_state->needle))
        m_state->notes.offer(note->updatedAt(), place, note, m_state->limit);
}

void GlobalSearchCollector::addContact(const std::shared_ptr<Contact>& contact, GlobalSearchPlace place)
{
    if (isVoid() || !m_state->contacts.wouldKeep(contact->updatedAt(), place, m_state->limit))
        return;
    const Contact& c = *contact;
    if (anyMatches({c.name(), c.email(), c.company(), c.notes()}, m_state->needle))
        m_state->contacts.offer(c.updatedAt(), place, contact, m_state->limit);
}

void GlobalSearchCollector::addClient(const std::shared_ptr<Client>& client, GlobalSearchPlace place)
{
    if (isVoid() || !m_state->clients.wouldKeep(client->updatedAt(), place, m_state->limit))
        return;
    const Client& c = *client;
    if (anyMatches({c.name(), c.email(), c.company(), c.notes()}, m_state->needle))
        m_state->clients.offer(c.updatedAt(), place, client, m_state->limit);
}

void GlobalSearchCollector::addCommitment(const std::shared_ptr<Commitment>& commitment, GlobalSearchPlace place)
{
    // Commitments are ranked by when they were uttered, whereas the other record types use the
    // time of their last update.
    if (isVoid() || !m_state->commitments.wouldKeep(commitment->utteredAt(), place, m_state->limit))
        return;
    const Commitment& c = *commitment;
    const SpeakerNames& names = m_state->speakerNames;
    // Both people are looked up by meeting, so the search finds the names the user gave. The
    // meeting must have been added already, or its names handed to the constructor.
    if (anyMatches({c.text(), names.person(c.meetingId(), c.fromPerson()), names.person(c.meetingId(), c.toPerson()), c.meetingTitle(),
                    c.notes()},
                   m_state->needle))
        m_state->commitments.offer(c.utteredAt(), place, commitment, m_state->limit);
}

void GlobalSearchCollector::merge(GlobalSearchCollector&& later)
{
    State& state = *m_state;
    State& other = *later.m_state;
    // The limit of this collector governs the result.
    const int limit = state.limit;
    state.meetings.merge(std::move(other.meetings), limit);
    state.projects.merge(std::move(other.projects), limit);
    state.notes.merge(std::move(other.notes), limit);
    state.contacts.merge(std::move(other.contacts), limit);
    state.clients.merge(std::move(other.clients), limit);
    state.commitments.merge(std::move(other.commitments), limit);
    state.speakerNames.merge(std::move(other.speakerNames));
    // Appending is enough, because the items of `later` follow these in the store's order. With a
    // limit of 5 and 4 items here, one more is taken.
    for (GlobalSearchRow& row : other.actionItems) {
        if (state.actionItems.size() >= limit)
            break;
        state.actionItems.append(std::move(row));
    }
    for (DecisionHits& hits : other.decisions) {
        // Asked afresh for each meeting, since the ones just taken in may have filled the section.
        if (state.decisionsWouldKeep(hits.updatedAt, hits.place))
            state.offerDecisions(std::move(hits));
    }
}

const SpeakerNames& GlobalSearchCollector::speakerNames() const
{
    return m_state->speakerNames;
}

QList<GlobalSearchSection> GlobalSearchCollector::sections() const
{
    const State& state = *m_state;
    QList<GlobalSearchSection> sections;
    if (isVoid())
        return sections;
    const QString& query = state.query;
    // Drops a section without rows, so the blocks below need not check for hits.
    auto addSection = [&sections](const char* title, const char* icon, const char* color, QList<GlobalSearchRow> rows) {
        if (!rows.isEmpty())
            sections.append({QString::fromUtf8(title), QString::fromLatin1(icon), QString::fromLatin1(color), std::move(rows)});
    };
    {
        QList<GlobalSearchRow> rows;
        for (const auto& entry : state.meetings.entries()) {
            const Meeting& meeting = *entry.record;
            rows.append({meetingTitle(meeting), meetingSubtitle(meeting, query), QStringLiteral("person.3.fill"), QStringLiteral("0EA5E9"),
                         MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::meeting, meeting.id())});
        }
        addSection("Meetings", "person.3.fill", "0EA5E9", rows);
    }
    {
        QList<GlobalSearchRow> rows;
        for (const auto& entry : state.projects.entries())
            rows.append(projectRow(*entry.record, query));
        addSection("Projects", "folder.badge.gearshape", "8B5CF6", rows);
    }
    {
        QList<GlobalSearchRow> rows;
        for (const auto& entry : state.notes.entries())
            rows.append(noteRow(*entry.record, query));
        addSection("Notes", "note.text", "5856D6", rows);
    }
    addSection("Action Items", "checklist", "F59E0B", state.actionItems);
    {
        QList<GlobalSearchRow> rows;
        for (const DecisionHits& hits : state.decisions) {
            for (const GlobalSearchRow& row : hits.rows) {
                // Leaves the inner loop alone; a further meeting would stop here at once. With a
                // limit of 5 and meetings of 3 and 4 rows, the second gives 2.
                if (rows.size() >= state.limit)
                    break;
                rows.append(row);
            }
        }
        addSection("Decisions", "scale.3d", "0EA5E9", rows);
    }
    {
        QList<GlobalSearchRow> rows;
        for (const auto& entry : state.commitments.entries())
            rows.append(commitmentRow(*entry.record, state.speakerNames));
        addSection("Commitments", "hand.raised.fill", "EF4444", rows);
    }
    {
        QList<GlobalSearchRow> rows;
        for (const auto& entry : state.contacts.entries())
            rows.append(contactRow(*entry.record));
        addSection("Contacts", "person.crop.rectangle.stack.fill", "EC4899", rows);
    }
    {
        QList<GlobalSearchRow> rows;
        for (const auto& entry : state.clients.entries())
            rows.append(clientRow(*entry.record));
        addSection("Clients", "briefcase.fill", "10B981", rows);
    }
    return sections;
}

namespace GlobalSearchResults {

QList<GlobalSearchSection> search(const GlobalSearchRecords& records, const QString& query, int perSectionLimit)
{
    GlobalSearchCollector collector(query, perSectionLimit);
    const auto each = [](const auto& list, const auto& add) {
        // The whole list counts as part 0, so the index alone settles ties between equal times.
        for (qsizetype i = 0; i < list.size(); ++i)
            add(list[i], GlobalSearchPlace{0, i});
    };
    // Meetings go first so that their speaker names are known when the commitments are matched;
    // the order of the other types does not matter.
    each(records.meetings, [&](const auto& record, GlobalSearchPlace place) { collector.addMeeting(record, place); });
    each(records.projects, [&](const auto& record, GlobalSearchPlace place) { collector.addProject(record, place); });
    each(records.notes, [&](const auto& record, GlobalSearchPlace place) { collector.addNote(record, place); });
    each(records.contacts, [&](const auto& record, GlobalSearchPlace place) { collector.addContact(record, place); });
    each(records.clients, [&](const auto& record, GlobalSearchPlace place) { collector.addClient(record, place); });
    each(records.commitments, [&](const auto& record, GlobalSearchPlace place) { collector.addCommitment(record, place); });
    return collector.sections();
}

}  // namespace GlobalSearchResults

}  // namespace tanvo
