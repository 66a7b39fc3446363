/*
 * Writes a long-form draft about one project or client from its meetings and notes, using the
 * language model. generateDraft drives the work: it waits for the retrieval index if retrieval is
 * on, lets prepare collect the sources and build the prompts, streams the answer into one string
 * and hands that to finish, which cleans it and fills in the draft. The generating flag and the
 * status text are shared state that observers follow through signals. prepare sets them, and reset
 * clears them on success as well as when sources cannot be resolved, generation fails or the
 * answer is empty. Failures reach the caller as exceptions.
 */
#include "integrations/MultiSourceDraftService.h"

#include "ai/ModelOutput.h"

#include "ai/GenerationSettings.h"
#include "ai/MLXService.h"
#include "integrations/ExportSupport.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/RAGService.h"
#include "store/VectorDBService.h"

#include <atomic>
#include <exception>

namespace tanvo {

namespace {

// The period filter and the source titles both use this date, so a meeting without a start time is
// filtered by the same creation date that its title shows.
QDateTime meetingDate(const Meeting& meeting) { return meeting.startTime().value_or(meeting.createdAt()); }

// Used both for the meeting headings in the prompt and for the draft's source list, so a meeting
// carries the same name in both places.
QString sourceTitle(const Meeting& meeting)
{
    const QString title = meeting.title().isEmpty() ? QStringLiteral("Untitled meeting") : meeting.title();
    return title + QStringLiteral(" (") + ExportSupport::mediumDate(meetingDate(meeting)) + u')';
}

QString noteTitle(const MosswickNote& note)
{
    return note.title().isEmpty() ? QStringLiteral("Untitled note") : note.title();
}

}  // namespace

// The three collaborators are kept by reference and must outlive the service. The data context is
// not passed here, and prepare refuses to run while m_modelContext is null.
MultiSourceDraftService::MultiSourceDraftService(MLXService& model, RAGService& retrieval, UserDefaults& defaults,
                                                 QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_retrieval(retrieval)
    , m_defaults(defaults)
{
}

namespace {

// Not owned: whoever installs a service must keep it alive for as long as shared() may return it.
std::atomic<MultiSourceDraftService*> installedDraftService{nullptr};

// How a generation ended: the exception it threw, none when it finished.
struct GenerationOutcome {
    // A null pointer means success, which is what generateDraft tests before it rethrows.
    std::exception_ptr failure;
};

// Turns a thrown exception into a value, so that the caller can await the result outside a try
// block and still clean up before rethrowing. The task's bool is dropped; only an exception counts
// as failure here. The task is a by-value parameter, so it lives in this coroutine's frame while
// it is suspended.
QCoro::Task<GenerationOutcome> outcomeOf(QCoro::Task<bool> generation)
{
    try {
        co_await std::move(generation);
    } catch (...) {
        co_return GenerationOutcome{std::current_exception()};
    }
    co_return GenerationOutcome{};
}

}  // namespace

MultiSourceDraftService& MultiSourceDraftService::shared()
{
    // An installed service takes precedence on every call, even after the default one has been
    // created. Installing nullptr brings the default back.
    if (MultiSourceDraftService* installed = installedDraftService.load())
        return *installed;
    // Built on the first call that finds nothing installed. It is held through a plain pointer and
    // never deleted, so no destructor runs for it while the program's other statics are torn down.
    static MultiSourceDraftService* instance =
        new MultiSourceDraftService(MLXService::shared(), RAGService::shared(), UserDefaults::standard());
    return *instance;
}

void MultiSourceDraftService::installShared(MultiSourceDraftService* service)
{
    installedDraftService.store(service);
}

void MultiSourceDraftService::setGenerating(bool value)
{
    // Setting the same value again emits nothing, so reset can be called freely without waking
    // observers. The member is assigned before the signal, so a slot that reads it back sees the
    // new value.
    if (m_isGenerating == value)
        return;
    m_isGenerating = value;
    emit isGeneratingChanged();
}

void MultiSourceDraftService::setStatus(const QString& value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

// The flag is cleared before the text, so a slot on isGeneratingChanged can still read the last
// status while it runs.
void MultiSourceDraftService::reset()
{
    setGenerating(false);
    setStatus(QString());
}

// Looks up the scope's record first, because its name becomes the label, then collects meetings
// and notes up to their separate limits. Throws missingScope when the record does not exist.
// Finding no sources is not an error here; prepare decides that.
MultiSourceDraftService::ResolvedSources MultiSourceDraftService::resolveSources(
    const MultiSourceDraftScope& scope, const std::optional<DraftDateRange>& dateRange, DataContext& context)
{
    ResolvedSources sources;
    const bool isProject = scope.kind == MultiSourceDraftScope::Kind::project;
    // Meetings are matched on this field inside the query, while notes are compared one by one
    // further down.
    const QString linkField = isProject ? QStringLiteral("projectId") : QStringLiteral("clientId");
    if (isProject) {
        const auto projects = context.fetch<Project>(FetchDescriptor().whereEqual(QStringLiteral("id"), scope.id));
        if (projects.isEmpty())
            throw DraftError(DraftError::Code::missingScope);
        sources.label = projects.first()->name().isEmpty() ? QStringLiteral("Untitled Project") : projects.first()->name();
        sources.kindRaw = QStringLiteral("project");
    } else {
        const auto clients = context.fetch<Client>(FetchDescriptor().whereEqual(QStringLiteral("id"), scope.id));
        if (clients.isEmpty())
            throw DraftError(DraftError::Code::missingScope);
        sources.label = clients.first()->displayName();
        sources.kindRaw = QStringLiteral("client");
    }

    const auto meetings = context.fetch<Meeting>(
        FetchDescriptor().whereEqual(linkField, scope.id).orderBy(QStringLiteral("startTime"), false));
    for (const auto& meeting : meetings) {
        if (dateRange) {
            const QDateTime date = meetingDate(*meeting);
            // Both ends are inclusive: a meeting dated exactly at the first or second moment of
            // the range stays in.
            if (date < dateRange->first || date > dateRange->second)
                continue;
        }
        sources.meetings.append(meeting);
        // The limit is checked after appending and after the period filter, so skipped meetings do
        // not use up places. With a limit of 3 and the two newest meetings out of range, the next
        // three in range are still taken. The equality test relies on a limit of at least 1.
        if (sources.meetings.size() == maxSourceMeetings)
            break;
    }
    // The date range is not applied to notes, so a draft for a narrow period can still draw on
    // older or newer linked notes.
    const auto notes = context.fetch<MosswickNote>(FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false));
    for (const auto& note : notes) {
        const auto link = isProject ? note->projectId() : note->clientId();
        if (link != scope.id)
            continue;
        sources.notes.append(note);
        if (sources.notes.size() == maxSourceNotes)
            break;
    }
    // One title per source with no merging, so two meetings with the same title and day give two
    // equal entries.
    for (const auto& meeting : sources.meetings)
        sources.sourceTitles.append(sourceTitle(*meeting));
    for (const auto& note : sources.notes)
        sources.sourceTitles.append(noteTitle(*note));
    return sources;
}

// Builds the user message as a list of lines joined at the end, where an empty string becomes a
// blank line between blocks. The order is header, scope, period, instructions, notes, meetings.
// Each source's free text and lists are cut to fixed limits, which keeps a single long meeting or
// note from crowding out the others.
QString MultiSourceDraftService::buildContext(const QString& label, MultiSourceDraftTemplate draftTemplate,
                                              const QList<std::shared_ptr<Meeting>>& meetings,
                                              const QList<std::shared_ptr<MosswickNote>>& notes,
                                              const std::optional<DraftDateRange>& dateRange,
                                              const std::optional<QString>& userInstructions)
{
    QStringList lines;
    lines.append(QStringLiteral("=== ") + DraftTemplates::title(draftTemplate) + QStringLiteral(" ==="));
    lines.append(QStringLiteral("Scope: ") + label);
    if (dateRange)
        lines.append(QStringLiteral("Period: ") + ExportSupport::mediumDate(dateRange->first) + QStringLiteral(" – ")
                     + ExportSupport::mediumDate(dateRange->second));
    if (userInstructions && !userInstructions->isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("User instructions:"));
        lines.append(*userInstructions);
    }
    if (!notes.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("Linked notes (%1) — newest first:").arg(notes.size()));
        for (const auto& note : notes) {
            lines.append(QString());
            lines.append(QStringLiteral("--- ") + noteTitle(*note) + QStringLiteral(" ---"));
            if (!note->projectName().isEmpty())
                lines.append(QStringLiteral("Project: ") + note->projectName());
            if (!note->clientName().isEmpty())
                lines.append(QStringLiteral("Client: ") + note->clientName());
            const QString content = Text::trimmed(note->content());
            // Lengths count graphemes, so a cut cannot split an emoji or an accented letter. A
            // note of exactly 1200 stays whole; one of 1500 becomes its first 1200 plus the
            // ellipsis. The content is trimmed first, so surrounding blanks do not count.
            lines.append(Text::graphemeCount(content) > 1200 ? Text::graphemePrefix(content, 1200) + QStringLiteral("…")
                                                             : content);
        }
    }
    lines.append(QString());
    // Written even when there are no meetings: a draft based on notes alone tells the model
    // "Source meetings (0)".
    lines.append(QStringLiteral("Source meetings (%1) — newest first:").arg(meetings.size()));
    for (const auto& meeting : meetings) {
        lines.append(QString());
        lines.append(QStringLiteral("--- ") + sourceTitle(*meeting) + QStringLiteral(" ---"));
        if (!meeting->summary().isEmpty()) {
            lines.append(QStringLiteral("Summary:"));
            // Unlike note content, a summary is cut at 800 without an ellipsis.
            lines.append(Text::graphemePrefix(meeting->summary(), 800));
        }
        const auto decisions = meeting->decisionsWithSpeakerNames();
        if (!decisions.isEmpty()) {
            lines.append(QStringLiteral("Decisions:"));
            // mid() returns the whole list when it has fewer entries than asked for, so short
            // lists need no check of their own.
            for (const auto& decision : decisions.mid(0, 6))
                lines.append(QStringLiteral("- ") + decision.description);
        }
        const auto items = meeting->actionItemsWithSpeakerNames();
        if (!items.isEmpty()) {
            lines.append(QStringLiteral("Action items:"));
            for (const auto& item : items.mid(0, 8)) {
                // Optional parts are added only when present, so the join leaves no stray dashes.
                // An item "Send plan" assigned to Sam without a due date becomes "- Send plan —
                // @Sam".
                QStringList parts{item.description};
                if (item.assignee && !item.assignee->isEmpty())
                    parts.append(u'@' + *item.assignee);
                if (item.dueDate)
                    parts.append(QStringLiteral("(due ") + ExportSupport::mediumDate(*item.dueDate) + u')');
                lines.append(QStringLiteral("- ") + parts.join(QStringLiteral(" — ")));
            }
        }
    }
    return lines.join(u'\n');
}

// Combines the fixed writing rules with the template's word range and headings. For executiveBrief
// the length line asks for 200–400 words and five headings follow. The range is only a request to
// the model; the hard limit is the token budget set in prepare.
QString MultiSourceDraftService::buildSystemPrompt(MultiSourceDraftTemplate draftTemplate)
{
    const auto [lower, upper] = DraftTemplates::targetWordRange(draftTemplate);
    QStringList lines{
        QStringLiteral("You are Tanvo's project writing assistant. Given a bundle of structured meeting recaps for a "
                       "single project or client, draft a long-form Markdown document."),
        QString(),
        QStringLiteral("DOCUMENT TYPE: ") + DraftTemplates::title(draftTemplate),
        QStringLiteral("TARGET LENGTH: roughly %1–%2 words.").arg(lower).arg(upper),
        QString(),
        QStringLiteral("SECTION SKELETON (drop sections that have nothing to say; do not invent items that aren't "
                       "supported by the input):"),
    };
    for (const QString& heading : DraftTemplates::sectionSkeleton(draftTemplate))
        lines.append(QStringLiteral("  • ") + heading);
    lines << QString() << QStringLiteral("Output rules:")
          << QStringLiteral("- Pure Markdown — no JSON wrapping, no code fences.")
          << QStringLiteral("- Lead with an H1 title that includes the project/client   name and the time period when known.")
          << QStringLiteral("- Use ## for each section header.")
          << QStringLiteral("- Action items as `- [ ] Description — Owner` bullets.")
          << QStringLiteral("- Decisions as plain bullets, prefixed with the meeting   they came from when ambiguous.")
          << QStringLiteral("- Risks as `- **Severity** — Description (Mitigation: …)`.")
          << QStringLiteral("- Never fabricate dates, attendees, or commitments. If a   fact is uncertain, mark it `(needs confirmation)`.")
          << QStringLiteral("- Keep the tone direct and confident — this is being read   by a busy executive sponsor.");
    return lines.join(u'\n');
}

// Models may wrap the document in a code fence although the prompt forbids it, so the wrapping is
// removed here. Reasoning blocks go first and the text is trimmed, because the fence tests look
// only at the very start and end.
QString MultiSourceDraftService::cleanOutput(const QString& answer)
{
    QString text = Text::trimmed(stripThinkBlocks(answer));
    // The longer marker, 11 characters, must be tested before the bare fence; otherwise the word
    // "markdown" would stay behind as the first line. "```markdown", "# Plan" and "```" on three
    // lines come out as "# Plan".
    if (text.startsWith(QStringLiteral("```markdown")))
        text.remove(0, 11);
    if (text.startsWith(QStringLiteral("```")))
        text.remove(0, 3);
    if (text.endsWith(QStringLiteral("```")))
        text.chop(3);
    return Text::trimmed(text);
}

// A project labelled Website gives "Website — Status Report", followed by the period in brackets
// when there is one. The "MMMd" skeleton asks for month and day only, so the year does not appear.
QString MultiSourceDraftService::makeTitle(MultiSourceDraftTemplate draftTemplate, const QString& label,
                                           const std::optional<DraftDateRange>& dateRange)
{
    QString title = label + QStringLiteral(" — ") + DraftTemplates::title(draftTemplate);
    if (dateRange)
        title += QStringLiteral(" (") + DateFormat::withSkeleton(dateRange->first, QStringLiteral("MMMd")) + QStringLiteral("–")
                 + DateFormat::withSkeleton(dateRange->second, QStringLiteral("MMMd")) + u')';
    return title;
}

// Does everything that comes before the model call. On success it returns with the generating flag
// still set, and the caller must end the run through finish or reset.
MultiSourceDraftService::Prepared MultiSourceDraftService::prepare(const MultiSourceDraftScope& scope,
                                                                  MultiSourceDraftTemplate draftTemplate,
                                                                  const std::optional<DraftDateRange>& dateRange,
                                                                  const std::optional<QString>& userInstructions)
{
    // Both checks come before the flag is set, so a refused request changes no state and sends no
    // signals.
    if (!m_model.hasAvailableModel())
        throw DraftError(DraftError::Code::noModelLoaded);
    if (!m_modelContext)
        throw DraftError(DraftError::Code::missingScope);
    setGenerating(true);
    setStatus(QStringLiteral("Gathering sources…"));

    Prepared prepared;
    try {
        prepared.sources = resolveSources(scope, dateRange, *m_modelContext);
    } catch (...) {
        // Without this the flag would stay set after a missing project or client, and observers
        // would go on showing a running draft.
        reset();
        throw;
    }
    // Either kind of source is enough; only a scope with neither is refused.
    if (prepared.sources.meetings.isEmpty() && prepared.sources.notes.isEmpty()) {
        reset();
        throw DraftError(DraftError::Code::noSources);
    }

    setStatus(QStringLiteral("Building context…"));
    const QString context = buildContext(prepared.sources.label, draftTemplate, prepared.sources.meetings,
                                         prepared.sources.notes, dateRange, userInstructions);
    const QString basePrompt = buildSystemPrompt(draftTemplate);
    QStringList queryParts{DraftTemplates::title(draftTemplate),
                           scope.kind == MultiSourceDraftScope::Kind::project
                               ? QStringLiteral("project status, decisions, action items")
                               : QStringLiteral("client meetings, commitments, decisions"),
                           userInstructions.value_or(QString())};
    // Drops missing or empty instructions, so the joined query does not end in a dangling
    // separator. Without instructions a project's status report is searched as "Status Report ·
    // project status, decisions, action items".
    queryParts.removeAll(QString());
    const QString systemPrompt = m_retrieval.augmentSystemPrompt(queryParts.join(QStringLiteral(" · ")), basePrompt, std::nullopt);

    setStatus(QStringLiteral("Drafting ") + DraftTemplates::title(draftTemplate).toLower() + QStringLiteral("…"));
    qint64 budget = DraftTemplates::maxOutputTokens(draftTemplate);
    const qint64 userCap = m_defaults.integerValue(MLXService::maxGenerationTokensKey);
    // The user's setting can only lower the budget, and zero or a negative value means no cap. For
    // statusReport with its 1250 tokens, a setting of 1000 gives 1000, while 4000 or 0 leaves
    // 1250.
    if (userCap > 0 && userCap < budget)
        budget = userCap;
    prepared.settings.maxTokens = budget;
    prepared.settings.temperature = 0.4;
    prepared.settings.topP = 0.9;
    prepared.settings.repetitionPenalty = 1.05;
    // The rules and whatever retrieval adds go in the system message; the collected sources and
    // the user's instructions go in the user message.
    prepared.messages = {
        {{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), systemPrompt}},
        {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), context}},
    };
    return prepared;
}

MultiSourceDraft MultiSourceDraftService::finish(const Prepared& prepared, MultiSourceDraftTemplate draftTemplate,
                                                 const std::optional<DraftDateRange>& dateRange, const QString& answer)
{
    const QString body = cleanOutput(answer);
    // An answer with nothing left after the clean-up (only reasoning, only a fence) is no draft.
    if (body.isEmpty()) {
        // The state is cleared before the throw because generateDraft does not catch what finish
        // throws.
        reset();
        throw DraftError(DraftError::Code::parsingFailed);
    }
    setStatus(QStringLiteral("Finishing up…"));
    MultiSourceDraft draft;
    draft.id = QUuid::createUuid();
    // The label is copied, so renaming the project or client later does not alter this draft.
    draft.scope = {prepared.sources.kindRaw, prepared.sources.label};
    draft.draftTemplate = draftTemplate;
    draft.title = makeTitle(draftTemplate, prepared.sources.label, dateRange);
    draft.body = body;
    draft.sourceMeetingTitles = prepared.sources.sourceTitles;
    draft.generatedAt = Dates::now();
    // Observers hear that generation has ended before the draft is returned, so a directly
    // connected slot cannot count on having the draft yet.
    reset();
    return draft;
}

// Parameters are taken by value because the coroutine suspends, and references to the caller's
// arguments could dangle by the time it resumes. Errors from prepare, the model and finish surface
// when the returned task is awaited.
QCoro::Task<MultiSourceDraft> MultiSourceDraftService::generateDraft(MultiSourceDraftScope scope,
                                                                     MultiSourceDraftTemplate draftTemplate,
                                                                     std::optional<DraftDateRange> dateRange,
                                                                     std::optional<QString> userInstructions)
{
    // The text work lives in plain functions: string literals inside a coroutine body trip GCC 12.
    if (m_retrieval.isEnabled()) {
        // Retrieval waits for the vector index without holding the window.
        auto ready = m_retrieval.vectorDB().indexReady();
        // This wait has to come before prepare, which queries retrieval synchronously while it
        // builds the system prompt.
        co_await std::move(ready);
    }
    const Prepared prepared = prepare(scope, draftTemplate, dateRange, userInstructions);
    // Shared between this coroutine and the chunk handler, so the string stays valid as long as
    // either of them still holds it.
    auto answer = std::make_shared<QString>();
    // The handler and the task are named, and the await sits outside a try block: g++ 12 destroys
    // the temporaries of an awaited expression inside a try block too early, which freed the
    // answer while the stream still held it.
    const MLXService::ChunkHandler collect = [answer](const QString& chunk) { answer->append(chunk); };
    // `prepared` lives in the coroutine frame, so its messages and settings outlast the suspension
    // below.
    auto generation = m_model.generateStreaming(prepared.messages, collect, prepared.settings);
    const GenerationOutcome outcome = co_await outcomeOf(std::move(generation));
    if (outcome.failure) {
        // Text received before the failure is discarded. The state is cleared first, and the
        // caller then gets the original exception with its type intact.
        reset();
        std::rethrow_exception(outcome.failure);
    }
    co_return finish(prepared, draftTemplate, dateRange, *answer);
}

}  // namespace tanvo
