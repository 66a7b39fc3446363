// Asking the co-pilot during a meeting: the context gathered from the user's records, the
// prompt, the streamed answer and its numbered sources.

#include "integrations/copilot/MacCopilotService.h"

#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"
#include "ai/ThinkBlockParser.h"
#include "integrations/copilot/CopilotText.h"
#include "integrations/copilot/LiveCaptureSource.h"
#include "models/Client.h"
#include "models/Contact.h"
#include "models/CustomPersona.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/DateFormat.h"
#include "platform/Text.h"
#include "store/DataContext.h"

#include <algorithm>

namespace tanvo {

namespace {

// Answers a question asked during a meeting from the user's own records and streams the reply into
// the ask history. The flow appends a placeholder exchange, gathers matching entities, meetings
// from a detected time window, past excerpts and the live transcript, then sends one prompt and
// fills in the answer with its sources. The history is the shared state: each change copies the
// list, edits the copy and hands it to setAskHistory. Exchanges are found by id, since positions
// can shift during an await. A QPointer is tested after each await in ask, because the service may
// be gone by then.
QString cut(const QString& text, qsizetype length)
{
    if (Text::graphemeCount(text) <= length)
        return text;
    return Text::graphemePrefix(text, length) + QStringLiteral("…");
}

QString statusLabel(ProjectStatus status)
{
    return label(status);
}

QString healthLabel(ProjectHealth health)
{
    // With no default case, a compiler that checks enum switches can point here when a new health
    // value is added. The unknown value leaves the switch and gets the text below.
    switch (health) {
    case ProjectHealth::green: return QStringLiteral("On Track");
    case ProjectHealth::amber: return QStringLiteral("At Risk");
    case ProjectHealth::red: return QStringLiteral("Off Track");
    case ProjectHealth::unknown: break;
    }
    return QStringLiteral("Not Set");
}

QString meetingCountPart(qint64 count)
{
    // A count of 1 gives "· 1 meeting", 3 gives "· 3 meetings". Callers leave the part out for a
    // count of 0.
    return QStringLiteral("· %1 meeting%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

// The question's words: non-alphanumeric scalars become spaces, pieces of 3 or more kept.
QSet<QString> questionWords(const QString& lowered)
{
    QString mapped;
    // Walking UCS-4 scalars keeps a character outside the basic plane whole, where QChar steps
    // would see two surrogate halves. For "what's new at acme?" the kept words are "what", "new"
    // and "acme"; "s" and "at" are too short.
    for (char32_t scalar : lowered.toUcs4())
        mapped += Copilot::alphanumericOrSpace(scalar);
    QSet<QString> words;
    for (const QString& piece : mapped.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (Text::graphemeCount(piece) >= 3)
            words.insert(piece);
    }
    return words;
}

// One shared word is enough for a match, and it must equal a whole token, so "acme" in the
// question doesn't match a name whose token is "acmetech". Words dropped by questionWords for
// their length can't match here.
bool anyWordIn(const QStringList& texts, const QSet<QString>& words)
{
    for (const QString& text : texts) {
        for (const QString& word : Copilot::keywordTokens(text)) {
            if (words.contains(word))
                return true;
        }
    }
    return false;
}

// A failed fetch counts as an empty table, so an unreadable record type only thins the context and
// the question is still answered.
template <typename T>
QList<std::shared_ptr<T>> fetchAll(DataContext& context)
{
    try {
        return context.fetch<T>();
    } catch (...) {
        return {};
    }
}

// A contact without a recorded last meeting is ranked by when its record was last updated, so it
// still has a date to sort on.
QDateTime contactRecencyDate(const Contact& contact)
{
    return contact.lastMeetingAt().value_or(contact.updatedAt());
}

}  // namespace

// Picks clients, projects and contacts whose names share a word with the question, and falls back
// to the most recent ones when the question asks for a list but names none. The result carries two
// things: text for the prompt, and up to six meetings tied to the picked clients and projects,
// which ask merges with its own finds. A null context gives an empty result.
MacCopilotService::EntityContext MacCopilotService::buildEntityContext(const QString& question, DataContext* context)
{
    if (!context)
        return {};
    const QString q = Text::lowercased(question);
    const QSet<QString> words = questionWords(q);
    // These are substring tests on the lowercased question, unlike the whole-word matching of
    // names below. "Which projects are late?" contains "project" and "which", so it counts as a
    // request for the project list.
    auto containsAny = [&](std::initializer_list<const char*> list) {
        return std::any_of(list.begin(), list.end(), [&](const char* word) { return q.contains(QLatin1String(word)); });
    };
    const bool listProjects = q.contains(QLatin1String("project")) && containsAny({"list", "all", "which", "what", "any", "access"});
    const bool listClients = q.contains(QLatin1String("client")) && containsAny({"list", "all", "which", "what", "any", "access"});
    const bool listContacts = (q.contains(QLatin1String("contact")) || q.contains(QLatin1String("people")))
                              && containsAny({"list", "all", "which", "what", "any"});

    auto clients = fetchAll<Client>(*context);
    auto projects = fetchAll<Project>(*context);
    auto contacts = fetchAll<Contact>(*context);

    QList<std::shared_ptr<Client>> matchedClients;
    for (const auto& client : std::as_const(clients)) {
        if (anyWordIn({client->name(), client->company()}, words))
            matchedClients.append(client);
    }
    QList<std::shared_ptr<Project>> matchedProjects;
    for (const auto& project : std::as_const(projects)) {
        if (anyWordIn({project->name(), project->clientName()}, words))
            matchedProjects.append(project);
    }
    QList<std::shared_ptr<Contact>> matchedContacts;
    for (const auto& contact : std::as_const(contacts)) {
        if (anyWordIn({contact->name(), contact->company()}, words))
            matchedContacts.append(contact);
    }
    // The list fallback applies only when no client matched by name, so a question that names one
    // client isn't buried under fifteen others. Sorting works on a copy, and it has to come before
    // the cut to 15 so that the most recent ones are kept. The stable sort leaves equal dates in
    // fetch order.
    if (listClients && matchedClients.isEmpty()) {
        matchedClients = clients;
        std::stable_sort(matchedClients.begin(), matchedClients.end(), [](const auto& left, const auto& right) {
            return Copilot::clientRecencyDate(*left) > Copilot::clientRecencyDate(*right);
        });
        matchedClients = matchedClients.mid(0, 15);
    }
    if (listProjects && matchedProjects.isEmpty()) {
        matchedProjects = projects;
        std::stable_sort(matchedProjects.begin(), matchedProjects.end(),
                         [](const auto& left, const auto& right) { return left->updatedAt() > right->updatedAt(); });
        matchedProjects = matchedProjects.mid(0, 15);
    }
    if (listContacts && matchedContacts.isEmpty()) {
        matchedContacts = contacts;
        std::stable_sort(matchedContacts.begin(), matchedContacts.end(), [](const auto& left, const auto& right) {
            return contactRecencyDate(*left) > contactRecencyDate(*right);
        });
        matchedContacts = matchedContacts.mid(0, 15);
    }

    QStringList lines;
    if (!matchedClients.isEmpty()) {
        // The heading gives the number of all matches while the bullets stop at 15: with 20
        // matching clients the model reads "Clients (20):" followed by 15 entries.
        lines << QStringLiteral("Clients (%1):").arg(matchedClients.size());
        for (const auto& client : matchedClients.mid(0, 15)) {
            QStringList parts{QStringLiteral("• ") + client->displayName()};
            if (!client->company().isEmpty())
                parts << QStringLiteral("(") + client->company() + QStringLiteral(")");
            if (!client->email().isEmpty())
                parts << QStringLiteral("· ") + client->email();
            if (client->meetingCount() > 0)
                parts << meetingCountPart(client->meetingCount());
            if (!client->notes().isEmpty())
                parts << QStringLiteral("— ") + cut(client->notes(), 120);
            lines << parts.join(QLatin1Char(' '));
        }
    }
    if (!matchedProjects.isEmpty()) {
        // The extra newline adds to the one from the final join and leaves a blank line between
        // sections. It is omitted when this section comes first.
        lines << (lines.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("Projects (%1):").arg(matchedProjects.size());
        for (const auto& project : matchedProjects.mid(0, 15)) {
            QStringList parts{QStringLiteral("• ") + project->name(),
                              QStringLiteral("[") + statusLabel(project->status()) + QStringLiteral("/")
                                  + healthLabel(project->health()) + QStringLiteral("]")};
            if (!project->clientName().isEmpty())
                parts << QStringLiteral("· client: ") + project->clientName();
            if (project->targetEndDate())
                parts << QStringLiteral("· target ") + DateFormat::abbreviatedDate(*project->targetEndDate());
            if (!project->projectDescription().isEmpty())
                parts << QStringLiteral("— ") + cut(project->projectDescription(), 160);
            lines << parts.join(QLatin1Char(' '));
        }
    }
    if (!matchedContacts.isEmpty()) {
        lines << (lines.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("Contacts (%1):").arg(matchedContacts.size());
        for (const auto& contact : matchedContacts.mid(0, 15)) {
            QStringList parts{QStringLiteral("• ") + contact->name()};
            if (!contact->company().isEmpty())
                parts << QStringLiteral("(") + contact->company() + QStringLiteral(")");
            if (!contact->email().isEmpty())
                parts << QStringLiteral("· ") + contact->email();
            if (contact->meetingCount() > 0)
                parts << meetingCountPart(contact->meetingCount());
            lines << parts.join(QLatin1Char(' '));
        }
    }

    EntityContext result;
    result.text = lines.join(QLatin1Char('\n'));
    // Contacts play no part in finding related meetings; only client and project ids do. A
    // question that matched just contacts therefore returns text and no meetings.
    if (!matchedClients.isEmpty() || !matchedProjects.isEmpty()) {
        QSet<QUuid> clientIDs;
        for (const auto& client : std::as_const(matchedClients))
            clientIDs.insert(client->id());
        QSet<QUuid> projectIDs;
        for (const auto& project : std::as_const(matchedProjects))
            projectIDs.insert(project->id());
        QList<std::shared_ptr<Meeting>> related;
        for (const auto& meeting : fetchAll<Meeting>(*context)) {
            // The optional ids are tested before they are dereferenced, since a meeting may have
            // no client or no project. Either link is enough, and a meeting with both is still
            // appended once.
            if ((meeting->clientId() && clientIDs.contains(*meeting->clientId()))
                || (meeting->projectId() && projectIDs.contains(*meeting->projectId())))
                related.append(meeting);
        }
        // Sorting before the cut makes the six kept meetings the newest ones.
        Copilot::sortMeetingsNewestFirst(related);
        result.relatedMeetings = related.mid(0, 6);
    }
    return result;
}

// Builds the text for one meeting in the prompt. Each part has its own cap, 800 graphemes of
// summary, 600 of transcript and five action items, so a long meeting can't crowd out the others.
// Empty parts are left out together with their labels.
QString MacCopilotService::meetingContextBlock(const Meeting& meeting)
{
    QStringList lines{meeting.title() + QStringLiteral(" — ")
                      + DateFormat::withSkeleton(Copilot::meetingRecencyDate(meeting), QStringLiteral("yMMMdjmm"))};
    const QString summary = Text::trimmed(meeting.summary());
    if (!summary.isEmpty())
        lines << QStringLiteral("Summary: ") + cut(summary, 800);
    const QString transcript = Text::trimmed(meeting.transcriptWithSpeakerNames());
    if (!transcript.isEmpty())
        lines << QStringLiteral("Transcript excerpt: ") + cut(transcript, 600);
    const QList<ActionItem> items = meeting.actionItems();
    if (!items.isEmpty()) {
        lines << QStringLiteral("Action items:");
        for (const ActionItem& item : items.mid(0, 5))
            lines << QStringLiteral("  • ") + item.description;
    }
    return lines.join(QLatin1Char('\n'));
}

// The text shown under a source: the summary if there is one, else the start of the transcript,
// else a fixed note, so the excerpt is never blank.
QString MacCopilotService::meetingSourceExcerpt(const Meeting& meeting)
{
    QString text = Text::trimmed(meeting.summary());
    if (text.isEmpty())
        text = Text::trimmed(meeting.transcriptWithSpeakerNames());
    if (text.isEmpty())
        return QStringLiteral("(no transcript yet)");
    return cut(text, 220);
}

// Turns a streaming exchange into a finished one. Sources are numbered meetings first, then
// excerpts, in one run from 1. With two meetings and three excerpts the meetings get 1 and 2 and
// the excerpts 3 to 5. The prompt built in ask uses the same order and offset, so a change to one
// numbering must be made in the other too.
void MacCopilotService::finishAskExchange(AskExchange& exchange, const QString& answer,
                                          const QList<std::shared_ptr<Meeting>>& meetings,
                                          const QList<CopilotMeetingExcerpt>& excerpts)
{
    exchange.answer = answer;
    exchange.isStreaming = false;
    QList<AskSource> sources;
    int index = 1;
    for (const auto& meeting : meetings)
        sources.append({index++, meeting->id(), meeting->title(), meetingSourceExcerpt(*meeting)});
    for (const CopilotMeetingExcerpt& excerpt : excerpts)
        sources.append({index++, excerpt.meeting->id(), excerpt.meeting->title(), excerpt.text});
    exchange.sources = sources;
}

QString MacCopilotService::excerptDateLabel(const CopilotMeetingExcerpt& excerpt)
{
    return DateFormat::abbreviatedDate(Copilot::meetingRecencyDate(*excerpt.meeting));
}

// Tells the think-block parser what kind of output to expect. No loaded model, or one that isn't
// in the built-in catalogue, counts as not thinking.
bool MacCopilotService::loadedModelIsThinking() const
{
    const auto& loaded = m_mlxService.loadedModelID();
    if (!loaded)
        return false;
    for (const LMModel& model : builtInModelCatalogue()) {
        if (model.id == *loaded)
            return model.supportsThinking();
    }
    return false;
}

// Returns -1 when the exchange is no longer in the history, for example after rerunAsk removed it
// while its answer was still streaming. Callers must test for that before indexing.
qsizetype MacCopilotService::askIndex(const QUuid& id) const
{
    for (qsizetype at = 0; at < m_askHistory.size(); ++at) {
        if (m_askHistory[at].id == id)
            return at;
    }
    return -1;
}

// Runs for each chunk the model delivers. It takes the service as a QPointer so that a chunk
// arriving after the service is destroyed is dropped. The answer is replaced by the parser's whole
// visible text so far, not extended by the chunk, because the parser decides what part of the raw
// output may be shown.
void MacCopilotService::applyStreamedAnswerChunk(const QString& chunk, QPointer<MacCopilotService> service,
                                                 ThinkBlockParser& parser, const QUuid& exchangeID)
{
    if (!service)
        return;
    parser.feed(chunk);
    const qsizetype at = service->askIndex(exchangeID);
    if (at < 0)
        return;
    QList<AskExchange> history = service->m_askHistory;
    history[at].answer = parser.visible;
    service->setAskHistory(history);
}

// The text is taken by value so that the coroutine owns it across suspensions. A blank question
// leaves no trace in the history. Once answering is set, both the failure path and the normal end
// reset it.
QCoro::Task<void> MacCopilotService::ask(QString text)
{
    const QString question = Text::trimmed(text);
    if (question.isEmpty())
        co_return;
    // Without a model the exchange is added already finished, with the hint as its answer and no
    // sources. The answering flag is never raised on this path.
    if (!m_mlxService.hasAvailableModel()) {
        QList<AskExchange> history = m_askHistory;
        history.append({QUuid::createUuid(), question,
                        QStringLiteral("No on-device AI model loaded. Open Settings → AI Models to download one."), {}, false});
        setAskHistory(history);
        co_return;
    }
    const QUuid exchangeID = QUuid::createUuid();
    {
        QList<AskExchange> history = m_askHistory;
        // The exchange goes in with an empty answer and the streaming mark before any searching
        // starts, so the question is in the history at once and later chunks have an entry to
        // fill.
        history.append({exchangeID, question, QString(), {}, true});
        setAskHistory(history);
    }
    setAnswering(true);
    QPointer<MacCopilotService> self(this);

    const EntityContext entities = buildEntityContext(question, m_modelContext);
    const auto window = TemporalWindowDetector::detect(question, QDateTime::currentDateTime(), TemporalWindowDetector::Calendar::current());
    QList<std::shared_ptr<Meeting>> windowMeetings;
    QList<CopilotMeetingExcerpt> excerpts;
    if (window && m_searches.meetingsInInterval)
        windowMeetings = m_searches.meetingsInInterval(window->interval.start, window->interval.end);
    if (m_searches.meetingChunks) {
        try {
            // A detected window already supplies meetings, so 2 is passed as the excerpt count in
            // place of 4. A failed search leaves the excerpts empty and the answer goes ahead
            // without them.
            auto search = m_searches.meetingChunks(question, window ? 2 : 4);
            excerpts = co_await std::move(search);
        } catch (...) {
            excerpts.clear();
        }
        // Placed after the catch so that it covers a search that threw as well as one that
        // succeeded. No member may be read before it.
        if (!self)
            co_return;
    }
    if (!entities.relatedMeetings.isEmpty()) {
        // Meetings already present through the window or through an excerpt are left out, so the
        // entity lookup doesn't list the same meeting a second time.
        QSet<QUuid> known;
        for (const auto& meeting : std::as_const(windowMeetings))
            known.insert(meeting->id());
        for (const auto& excerpt : std::as_const(excerpts))
            known.insert(excerpt.meeting->id());
        for (const auto& meeting : entities.relatedMeetings) {
            if (!known.contains(meeting->id()))
                windowMeetings.append(meeting);
        }
        // Oldest first is the order the prompt announces as chronological. It also means the cap
        // has to keep the tail: of 10 meetings, mid(2) drops the two oldest and leaves the newest
        // eight. Sort and cap run only when the entity lookup found meetings.
        std::stable_sort(windowMeetings.begin(), windowMeetings.end(), [](const auto& left, const auto& right) {
            return Copilot::meetingRecencyDate(*left) < Copilot::meetingRecencyDate(*right);
        });
        if (windowMeetings.size() > 8)
            windowMeetings = windowMeetings.mid(windowMeetings.size() - 8);
    }
    // Read after the excerpt search, so the prompt gets what was said up to now and not just up to
    // the moment of asking.
    const QString live = Text::trimmed(m_capture.currentTranscript());

    QStringList parts;
    // Both variants carry the same ground rules: use only the given context, admit gaps, cite by
    // title. A persona puts its own system prompt first and allows six sentences instead of four.
    // A change to the shared rules belongs in both texts.
    if (m_activePersona) {
        parts << QStringLiteral("You are answering as the \"") + m_activePersona->name() + QStringLiteral("\" persona.\n\n")
                     + m_activePersona->systemPrompt();
        parts << QStringLiteral(
            "\nOperating context: You are inside Tanvo's live co-pilot, alongside an in-progress meeting. Stay in "
            "persona, but be concise (≤ 6 sentences for live use). Use only the provided context. If the answer isn't "
            "in the context, say so plainly. Cite sources by meeting title in square brackets like [Acme kickoff · Apr "
            "3]. You DO have access to the user's clients, projects, and contacts — they are listed below when relevant.");
    } else {
        parts << QStringLiteral(
            "You are Tanvo's live meeting assistant. The user is mid-meeting and just asked you a question. Answer "
            "concisely (≤ 4 sentences) using only the provided context. If the answer isn't in the context, say so "
            "plainly. Cite sources by meeting title in square brackets like [Acme kickoff · Apr 3]. You DO have access "
            "to the user's clients, projects, and contacts — they are listed below when relevant.");
    }
    if (!entities.text.isEmpty())
        parts << QStringLiteral("\nKnown entities the user has set up:\n") + entities.text;
    const qsizetype meetingCount = windowMeetings.size();
    if (window) {
        // An empty window is stated outright, so the model can say that nothing took place then
        // instead of answering from excerpts of other dates as if they belonged to it.
        if (windowMeetings.isEmpty()) {
            parts << QStringLiteral("\nThe user asked about ") + window->label
                         + QStringLiteral(". There are no meetings in your records during that window — say so plainly.");
        } else {
            parts << QStringLiteral("\nThe user asked about ") + window->label
                         + QStringLiteral(". Here are the meetings from that window (chronological):");
            for (qsizetype at = 0; at < windowMeetings.size(); ++at)
                parts << QStringLiteral("\n[%1] ").arg(at + 1) + meetingContextBlock(*windowMeetings[at]);
        }
    }
    if (!excerpts.isEmpty()) {
        parts << (window ? QStringLiteral("\nAdditional related excerpts (may be from other dates):")
                         : QStringLiteral("\nRelevant excerpts from past meetings:"));
        for (qsizetype at = 0; at < excerpts.size(); ++at) {
            const CopilotMeetingExcerpt& excerpt = excerpts[at];
            // Excerpt numbers continue after the meetings, as in finishAskExchange: with two
            // meetings the first excerpt is 2 + 0 + 1 = 3.
            parts << QStringLiteral("\n[%1] ").arg(meetingCount + at + 1) + excerpt.meeting->title() + QStringLiteral(" — ")
                         + excerptDateLabel(excerpt) + QLatin1Char('\n') + excerpt.text;
        }
    }
    // The suffix keeps the latest 2000 graphemes, since the newest speech matters most for a
    // question asked mid-meeting.
    if (!live.isEmpty())
        parts << QStringLiteral("\nLive transcript so far (most recent at the bottom):\n") + Text::graphemeSuffix(live, 2000);

    const QList<QMap<QString, QString>> messages{
        {{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), parts.join(QLatin1Char('\n'))}},
        {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), question}}};
    // Shared ownership, because the streaming callback and the code after the await both use the
    // parser, and the callback's copy keeps it alive if it outlasts this coroutine.
    auto parser = std::make_shared<ThinkBlockParser>(loadedModelIsThinking());
    std::optional<QString> failure;
    try {
        auto generation = m_mlxService.generateStreaming(
            messages, [self, parser, exchangeID](const QString& chunk) { applyStreamedAnswerChunk(chunk, self, *parser, exchangeID); });
        co_await std::move(generation);
    } catch (const std::exception& error) {
        // Only the message is kept here. The history is touched further down, after the check that
        // the service still exists.
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // Looked up again after the await, as the exchange may have moved or been removed during
    // generation.
    const qsizetype at = askIndex(exchangeID);
    if (failure) {
        // A removed exchange has nowhere to show the error, yet the answering flag must still be
        // cleared, so that call stays outside this block.
        if (at >= 0) {
            QList<AskExchange> history = m_askHistory;
            history[at].answer = QStringLiteral("Couldn't generate an answer: ") + *failure;
            history[at].isStreaming = false;
            history[at].sources.clear();
            setAskHistory(history);
        }
        setAnswering(false);
        co_return;
    }
    // The flush follows the last chunk and must come before the resolved text is read. That text
    // then replaces what was streamed.
    parser->flush();
    QString answer = Text::trimmed(parser->resolvedVisibleText());
    // An empty reply is replaced by a sentence that fits what was found: nothing in the asked
    // window, nothing at all, or meetings without an answer. The last one points to the sources
    // that finishAskExchange fills in just below.
    if (answer.isEmpty()) {
        if (window && windowMeetings.isEmpty())
            answer = QStringLiteral("I don't see any meetings in your records for ") + window->label + QLatin1Char('.');
        else if (windowMeetings.isEmpty() && excerpts.isEmpty())
            answer = QStringLiteral("I couldn't find anything relevant in your past meetings to answer that.");
        else
            answer = QStringLiteral("I couldn't synthesise an answer, but the related meetings are listed below.");
    }
    if (at >= 0) {
        QList<AskExchange> history = m_askHistory;
        finishAskExchange(history[at], answer, windowMeetings, excerpts);
        setAskHistory(history);
    }
    setAnswering(false);
}

// Asks the same question again as a new exchange: the old entry is removed and ask appends a fresh
// one at the end with a new id. An unknown id does nothing. The question is copied out first,
// because the entry that holds it is about to go.
QCoro::Task<void> MacCopilotService::rerunAsk(QUuid id)
{
    const qsizetype at = askIndex(id);
    if (at < 0)
        co_return;
    const QString question = m_askHistory[at].question;
    QList<AskExchange> history = m_askHistory;
    history.removeAt(at);
    setAskHistory(history);
    co_await ask(question);
}

}  // namespace tanvo
