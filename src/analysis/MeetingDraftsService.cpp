/*
 * Turns a meeting into a prompt for the model and the model's JSON answer back into up to three
 * drafts stored on the meeting. `generateDrafts` runs the whole path: it checks that there is
 * something to write about and a model to ask, condenses the meeting with `promptContext`, renders
 * it with `userPrompt`, awaits the answer, and hands it to `parseDrafts`. The meeting is written
 * to after the answer has been parsed, so a failure on the way leaves it as it was. `setState`
 * publishes progress, and the paths that leave after the first "generating" state reset it.
 * `draftsAreStale` later compares the time set by `parseDrafts` with the meeting's own change
 * time.
 */
#include "analysis/MeetingDraftsService.h"

#include "ai/MLXService.h"
#include "analysis/ModelAnswer.h"
#include "analysis/ModelAnswerJson.h"
#include "models/Meeting.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Text.h"
#include "store/DataContext.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <exception>

namespace tanvo {
namespace {

// Not owned: nothing here deletes the installed service, so it has to stay alive for as long as it
// is installed.
std::atomic<MeetingDraftsService*> sharedInstance{nullptr};

// A "draft" object of the answer: "body" text required; "subject" and "recipients_hint" text
// when present and not null. Anything else makes the answer unreadable.
std::optional<MeetingDraft> readDraft(const nlohmann::json& answer, const char* key, bool keepRecipients)
{
    const auto found = answer.find(key);
    // A draft left out or null is tolerated, so an answer with just an "email" object still
    // counts. A value of the wrong type throws instead, and `parseDrafts` then drops the whole
    // answer, including drafts already read.
    if (found == answer.end() || found->is_null())
        return std::nullopt;
    if (!found->is_object())
        throw std::invalid_argument("draft is not an object");
    const auto text = [&found](const char* member, bool required) -> QString {
        const auto value = found->find(member);
        if (value == found->end() || value->is_null()) {
            if (required)
                throw std::invalid_argument("missing member");
            return {};
        }
        if (!value->is_string())
            throw std::invalid_argument("member is not text");
        return QString::fromStdString(value->get<std::string>());
    };
    MeetingDraft draft;
    draft.body = text("body", true);
    draft.subject = text("subject", false);
    // For chat and doc the member is not looked at, so even a malformed "recipients_hint" there
    // does no harm to the answer.
    if (keepRecipients)
        draft.recipientsHint = text("recipients_hint", false);
    return draft;
}

}  // namespace

// `m_mlx` is a reference, so the MLXService has to outlive this object.
MeetingDraftsService::MeetingDraftsService(MLXService& mlxService, QObject* parent) : QObject(parent), m_mlx(mlxService) {}

MeetingDraftsService& MeetingDraftsService::shared()
{
    if (MeetingDraftsService* service = sharedInstance.load())
        return *service;
    // Built once, on the first call that finds nothing installed, and kept until the process ends.
    // Installing nullptr brings `shared` back to it.
    static MeetingDraftsService* fallback = new MeetingDraftsService(MLXService::shared());
    return *fallback;
}

void MeetingDraftsService::installShared(MeetingDraftsService* service)
{
    sharedInstance.store(service);
}

QString MeetingDraftsService::errorDescription(DraftsError error)
{
    switch (error) {
    case DraftsError::noContext:
        return QStringLiteral("There's not enough meeting context yet (no summary, action items, or transcript) to draft follow-ups.");
    case DraftsError::noModelLoaded:
        return QStringLiteral("No AI model is available. Download a local model or configure OpenRouter in Settings.");
    case DraftsError::parsingFailed:
        break;
    }
    return QStringLiteral("The model's response couldn't be parsed into drafts.");
}

void MeetingDraftsService::setState(bool generating, const QString& status)
{
    // Signals go out on a real change only, after the member is set, so a slot reads the new
    // value. When both change, `isGeneratingChanged` fires while `status` still holds the old
    // text.
    if (m_isGenerating != generating) {
        m_isGenerating = generating;
        emit isGeneratingChanged();
    }
    if (m_status != status) {
        m_status = status;
        emit statusChanged();
    }
}

QString MeetingDraftsService::actionItemLine(const ActionItem& item)
{
    QStringList parts{item.description};
    // An assignee can be present but empty; without the second test the line would show a bare
    // "@".
    if (item.assignee && !item.assignee->isEmpty())
        parts.append(u'@' + *item.assignee);
    if (item.dueDate)
        parts.append(QStringLiteral("(due ") + DateFormat::abbreviatedDate(*item.dueDate) + u')');
    return parts.join(QStringLiteral(" — "));
}

MeetingDraftsService::PromptContext MeetingDraftsService::promptContext(const Meeting& meeting)
{
    PromptContext context;
    context.title = meeting.title().isEmpty() ? QStringLiteral("Untitled meeting") : meeting.title();
    context.dateLabel = DateFormat::withSkeleton(meeting.startTime().value_or(meeting.createdAt()), QStringLiteral("yMMMdjmm"));
    context.attendeeLine = meeting.attendeesWithNamedSpeakers().join(QStringLiteral(", "));
    context.summary = Text::trimmed(meeting.summary());
    // The counts are capped to keep the prompt bounded however long the meeting was; entries past
    // the cap are dropped from the end.
    const QList<Decision> decisions = meeting.decisionsWithSpeakerNames();
    for (qsizetype at = 0; at < decisions.size() && at < 8; ++at)
        context.decisions.append(decisions.at(at).description);
    const QList<ActionItem> items = meeting.actionItemsWithSpeakerNames();
    for (qsizetype at = 0; at < items.size() && at < 12; ++at)
        context.actionItems.append(actionItemLine(items.at(at)));
    context.userContext = Text::trimmed(meeting.smartPrepUserContext());
    // Trimmed before the cut, so leading blanks don't use up the 2000 characters.
    context.snippet = Text::graphemePrefix(Text::trimmed(meeting.transcriptWithSpeakerNames()), 2000);
    return context;
}

QString MeetingDraftsService::systemPrompt()
{
    // The keys "email", "chat" and "doc" and their member names are the ones `parseDrafts` and
    // `readDraft` look up; a renamed key here has to be renamed there too, or that draft is
    // silently taken as absent.
    return QStringLiteral(
        "You are Tanvo's writing assistant. Given a recorded meeting's structured context, produce three concise post-meeting drafts the user can review and send:\n"
        "\n"
        "1. Follow-up email — to the attendees. Friendly but    professional. Bullet-list the agreed actions with    owners + due dates when present. Plain text body,    1–2 short paragraphs + bullets.\n"
        "\n"
        "2. Team chat message — Slack/Teams style. <80 words.    Bold-headline first line, then 2–4 bullets. Markdown    formatting for *bold* and bullets.\n"
        "\n"
        "3. Doc update — Markdown for a project/Notion page.    Sections: ## Summary, ## Decisions, ## Action items,    ## Open questions. Omit any section without content.\n"
        "\n"
        "Return ONLY a JSON object, no markdown fences:\n"
        "{\n"
        "  \"email\": { \"subject\": \"...\", \"body\": \"...\", \"recipients_hint\": \"...\" },\n"
        "  \"chat\":  { \"subject\": \"...\", \"body\": \"...\" },\n"
        "  \"doc\":   { \"subject\": \"...\", \"body\": \"...\" }\n"
        "}\n"
        "\n"
        "Rules:\n"
        "- Never invent attendees, decisions, or action items   that aren't present in the input.\n"
        "- \"subject\" doubles as the headline for chat and doc   drafts (e.g. \"Acme kickoff — Apr 18 recap\").\n"
        "- \"recipients_hint\" for the email is a comma-separated   list pulled from the attendees field, no email   addresses (the app will resolve those).\n"
        "- Keep tone direct, no \"Dear team,\" boilerplate.");
}

QString MeetingDraftsService::userPrompt(const PromptContext& context)
{
    // Title and date are sent in any case; the other sections are left out when empty, so the
    // model sees no heading without content. A heading's leading line break plus the one from the
    // join makes a blank line before it.
    QStringList pieces{QStringLiteral("Meeting: ") + context.title, QStringLiteral("Date: ") + context.dateLabel};
    if (!context.attendeeLine.isEmpty())
        pieces.append(QStringLiteral("Attendees: ") + context.attendeeLine);
    if (!context.summary.isEmpty())
        pieces.append(QStringLiteral("\nSummary:\n") + context.summary);
    if (!context.decisions.isEmpty()) {
        pieces.append(QStringLiteral("\nDecisions:"));
        for (const QString& decision : context.decisions)
            pieces.append(QStringLiteral("- ") + decision);
    }
    if (!context.actionItems.isEmpty()) {
        pieces.append(QStringLiteral("\nAction items:"));
        for (const QString& line : context.actionItems)
            pieces.append(QStringLiteral("- ") + line);
    }
    if (!context.userContext.isEmpty()) {
        pieces.append(QStringLiteral("\nUser context / preferences:"));
        pieces.append(context.userContext);
    }
    if (!context.snippet.isEmpty()) {
        pieces.append(QStringLiteral("\nTranscript snippet (for tone reference only):"));
        pieces.append(context.snippet);
    }
    return pieces.join(u'\n');
}

std::optional<MeetingDraftBundle> MeetingDraftsService::parseDrafts(const QString& answer)
{
    const auto data = extractJSONObjectData(stripThinkBlocks(answer));
    if (!data)
        return std::nullopt;
    MeetingDraftBundle bundle;
    try {
        // The parser gets a begin and an end pointer. Malformed JSON throws a type derived from
        // std::exception, as do the throws in `readDraft`, so the one catch below covers both.
        const auto json = nlohmann::json::parse(data->constData(), data->constData() + data->size());
        if (!json.is_object())
            return std::nullopt;
        bundle.followUpEmail = readDraft(json, "email", true);
        bundle.teamChatMessage = readDraft(json, "chat", false);
        bundle.docUpdate = readDraft(json, "doc", false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (bundle.isEmpty())
        return std::nullopt;
    bundle.generatedAt = Dates::now();
    return bundle;
}

QCoro::Task<MeetingDraftBundle> MeetingDraftsService::generateDrafts(std::shared_ptr<Meeting> meeting, DataContext* context)
{
    // Both checks come before the first `setState`, so a refused run doesn't flash a busy state.
    // As this is a coroutine, the exceptions reach the caller when it awaits the task.
    if (meeting->summary().isEmpty() && meeting->actionItems().isEmpty() && meeting->decisions().isEmpty()
        && meeting->transcript().isEmpty())
        throw DomainError(errorDomain, int(DraftsError::noContext), errorDescription(DraftsError::noContext));
    if (!m_mlx.hasAvailableModel())
        throw DomainError(errorDomain, int(DraftsError::noModelLoaded), errorDescription(DraftsError::noModelLoaded));

    setState(true, QStringLiteral("Building context…"));
    // Taken before the model is awaited: edits made to the meeting during the run don't reach the
    // prompt. `context` is a plain pointer used after that wait, so it must stay valid until the
    // task ends.
    const PromptContext prompt = promptContext(*meeting);
    setState(true, QStringLiteral("Drafting follow-ups…"));
    GenerationSettings settings;
    settings.maxTokens = shortAnswerTokenLimit();
    settings.temperature = 0.4;
    settings.topP = 0.9;
    settings.repetitionPenalty = 1.05;
    QString answer;
    try {
        auto call = collectModelAnswer(m_mlx, systemAndUserMessages(systemPrompt(), userPrompt(prompt)), settings);
        answer = co_await std::move(call);
    } catch (...) {
        // Without this reset a failed or cancelled call that throws would leave observers showing
        // a run in progress.
        setState(false, QString());
        throw;
    }
    setState(true, QStringLiteral("Saving drafts…"));
    const auto bundle = parseDrafts(answer);
    if (!bundle) {
        setState(false, QString());
        throw DomainError(errorDomain, int(DraftsError::parsingFailed), errorDescription(DraftsError::parsingFailed));
    }
    meeting->setDrafts(*bundle);
    // Slightly later than the drafts' own `generatedAt`; the 30-second margin in `draftsAreStale`
    // keeps this very update from marking them stale.
    meeting->setUpdatedAt(Dates::now());
    if (context) {
        try {
            context->save();
        } catch (const std::exception&) {
            // The drafts stay on the meeting; the next save writes them.
        }
    }
    setState(false, QString());
    co_return *bundle;
}

bool draftsAreStale(const Meeting& meeting)
{
    const auto drafts = meeting.drafts();
    if (!drafts)
        return false;
    // Drafts made at 10:00:00 with a change at 10:00:30 give 30000, which is not above the limit,
    // so they are fresh; a change at 10:00:31 makes them stale. A change before the drafts gives a
    // negative number and counts as fresh.
    return drafts->generatedAt.msecsTo(meeting.updatedAt()) > 30 * 1000;
}

}  // namespace tanvo
