/*
 * Asks the model for the promises made in one meeting and stores them as commitment records.
 * extractCommitments drives the run: it builds the two messages, awaits the answer, has
 * readCommitments turn it into plain values and passes those to saveCommitments, which puts them
 * in place of an earlier run's untouched records. An answer that cannot be read ends the run
 * before the store is touched, whereas a readable empty list still clears those records. Without
 * m_modelContext nothing is saved and the result is empty.
 */
#include "analysis/CommitmentExtractionService.h"

#include "analysis/ModelAnswer.h"
#include "models/Commitment.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Text.h"

#include <QLocale>
#include <QSet>

#include <nlohmann/json.hpp>

#include <atomic>

namespace tanvo {
namespace {

std::atomic<CommitmentExtractionService*> sharedInstance{nullptr};

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The prompt and the saved records both take their date from here, so due dates are resolved
// against the same day the record carries.
QDateTime meetingDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

// An optional text member: absent or null gives nothing; any other non-text value makes the
// whole answer unreadable.
std::optional<QString> optionalText(const nlohmann::json& item, const char* key)
{
    const auto found = item.find(key);
    if (found == item.end() || found->is_null())
        return std::nullopt;
    // The throw ends up in the catch of readCommitments, which turns it into an unreadable answer.
    if (!found->is_string())
        throw std::invalid_argument("not text");
    return QString::fromStdString(found->get<std::string>());
}

// A text with a "T" that parses as ISO 8601 is taken as an exact moment. A bare day means local
// midnight, stored in UTC: "2025-03-14" at UTC+2 becomes 2025-03-13 22:00 UTC. Anything else, such
// as "Friday", gives no date.
std::optional<QDateTime> dueDateFrom(const QString& text)
{
    if (auto full = Dates::fromIso8601(text); full && text.contains(u'T'))
        return full;
    const QDate date = QLocale::c().toDate(text, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        return QDateTime(date, QTime(0, 0), Qt::LocalTime).toUTC();
    return std::nullopt;
}

}  // namespace

CommitmentExtractionService::CommitmentExtractionService(MLXService& mlxService, QObject* parent)
    : QObject(parent), m_mlx(mlxService)
{
}

// installShared must have been given a live service before the first call, since the pointer is
// dereferenced here.
CommitmentExtractionService& CommitmentExtractionService::shared()
{
    CommitmentExtractionService* service = sharedInstance.load();
    Q_ASSERT_X(service, "CommitmentExtractionService::shared", "the application installs the service at start");
    return *service;
}

void CommitmentExtractionService::installShared(CommitmentExtractionService* service)
{
    sharedInstance.store(service);
}

// The member names in this schema are the ones readCommitments looks up, so a rename has to be
// made in both places. The cap of 8 is a request to the model; the parser does not count.
QString CommitmentExtractionService::systemPrompt()
{
    return QStringLiteral(
        "You are an expert assistant that extracts VERBAL COMMITMENTS from meeting transcripts. A commitment is a personal promise someone made to do something — distinct from group action items.\n"
        "\n"
        "Examples of commitments:\n"
        "- \"I'll send the proposal by Friday.\"\n"
        "- \"Let me loop in Priya this afternoon.\"\n"
        "- \"I'll check with legal and get back to you.\"\n"
        "- \"I'll have a draft ready before our next call.\"\n"
        "\n"
        "NOT commitments:\n"
        "- General statements (\"we need to ship faster\")\n"
        "- Questions or hypotheticals\n"
        "- Action items already assigned to multiple people / a team\n"
        "\n"
        "Output STRICT JSON only, no markdown. Schema:\n"
        "{\n"
        "  \"commitments\": [\n"
        "    {\n"
        "      \"text\": \"single sentence describing the promise\",\n"
        "      \"fromPerson\": \"speaker name or empty string\",\n"
        "      \"toPerson\": \"recipient name or empty string\",\n"
        "      \"dueDateISO\": \"ISO 8601 date or empty string\",\n"
        "      \"snippet\": \"short transcript quote (under 200 chars)\"\n"
        "    }\n"
        "  ]\n"
        "}\n"
        "\n"
        "Rules:\n"
        "- Resolve relative dates (\"Friday\", \"next week\") against the   meeting date.\n"
        "- If unsure who made or received the promise, leave the   field empty rather than guessing.\n"
        "- Cap the list at 8 commitments — only the clearest ones.\n"
        "- If no commitments exist, return {\"commitments\": []}.");
}

// The meeting date is there because the system prompt has relative dates resolved against it. The
// transcript is cut to its first transcriptCharacterLimit graphemes, so promises made after that
// point do not reach the model.
QString CommitmentExtractionService::userMessage(const Meeting& meeting, const QString& transcript)
{
    // The attendee list and the names the user gave the transcript's speakers: the transcript
    // below carries those names, so the model can attribute promises to them.
    const QStringList attendees = meeting.attendeesWithNamedSpeakers();
    return QStringLiteral("Meeting date: ") + Dates::toIso8601(meetingDate(meeting)) + QStringLiteral("\nAttendees: ")
           + (attendees.isEmpty() ? QStringLiteral("(unknown attendees)") : attendees.join(QStringLiteral(", ")))
           + QStringLiteral("\n\nTranscript:\n\"\"\"\n") + Text::graphemePrefix(transcript, transcriptCharacterLimit)
           + QStringLiteral("\n\"\"\"");
}

QCoro::Task<QList<std::shared_ptr<Commitment>>> CommitmentExtractionService::extractCommitments(std::shared_ptr<Meeting> meeting)
{
    const QString transcript = meeting->transcriptWithSpeakerNames();
    if (transcript.isEmpty())
        co_return {};
    // The service may be destroyed while the model answers, and the steps after the await use its
    // members. The meeting needs no such guard: the by-value shared_ptr keeps it alive in the
    // coroutine.
    QPointer<CommitmentExtractionService> self(this);
    ChatMessages messages = systemAndUserMessages(systemPrompt(), userMessage(*meeting, transcript));
    const QString answer = co_await collectModelAnswer(m_mlx, std::move(messages), std::nullopt);
    if (!self)
        co_return {};
    const std::optional<QList<ExtractedCommitment>> read = readCommitments(answer);
    // Returning here, before saveCommitments, keeps the earlier run's records when the answer is
    // unreadable.
    if (!read)
        co_return {};
    co_return saveCommitments(*read, *meeting);
}

// Cuts out the text from the first "{" to the brace that closes it, so prose or code fences around
// the JSON do no harm. Braces inside strings are not counted: in `ok {"a":"}"} bye` the scan
// starts at 3, passes over the "}" at 9 and returns the 9 characters ending at 11. An answer
// without a "{", or broken off before the closing brace, gives nothing.
std::optional<QString> CommitmentExtractionService::firstJSONObject(const QString& answer)
{
    const qsizetype start = answer.indexOf(u'{');
    if (start < 0)
        return std::nullopt;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = start; i < answer.size(); ++i) {
        const QChar c = answer[i];
        // The character after a backslash is skipped whatever it is, so `\"` does not end the
        // string but the quote in `\\"` does.
        if (escaped) {
            escaped = false;
        } else if (inString) {
            if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            if (--depth == 0)
                return answer.mid(start, i - start + 1);
        }
    }
    return std::nullopt;
}

// Merges "unreadable" with "no commitments"; a caller that must tell them apart, as
// extractCommitments does, uses readCommitments.
QList<ExtractedCommitment> CommitmentExtractionService::parseCommitments(const QString& answer)
{
    return readCommitments(answer).value_or(QList<ExtractedCommitment>());
}

// Returns nothing for an unreadable answer and an empty list for a readable one without
// commitments. One malformed item rejects the whole answer, while an item merely lacking text is
// skipped: "A" followed by "" gives one commitment, "A" followed by the number 5 gives nothing.
std::optional<QList<ExtractedCommitment>> CommitmentExtractionService::readCommitments(const QString& answer)
{
    const auto object = firstJSONObject(answer);
    if (!object)
        return std::nullopt;
    QList<ExtractedCommitment> commitments;
    try {
        const QByteArray bytes = object->toUtf8();
        const nlohmann::json wrapper = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        const auto list = wrapper.find("commitments");
        if (list == wrapper.end() || !list->is_array())
            return std::nullopt;
        for (const nlohmann::json& item : *list) {
            if (!item.is_object())
                return std::nullopt;
            const auto text = optionalText(item, "text");
            const auto from = optionalText(item, "fromPerson");
            const auto to = optionalText(item, "toPerson");
            const auto due = optionalText(item, "dueDateISO");
            const auto snippet = optionalText(item, "snippet");
            if (!text || text->isEmpty())
                continue;
            ExtractedCommitment commitment{*text, from.value_or(QString()), to.value_or(QString()), std::nullopt,
                                           snippet.value_or(QString())};
            // A due date that cannot be read leaves the date unset and keeps the commitment.
            if (due && !due->isEmpty())
                commitment.dueDate = dueDateFrom(*due);
            commitments.append(commitment);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return commitments;
}

// Decides which records a new run may delete, so each condition protects something the user did.
// The time comparison relies on saveCommitments stamping both fields with the same value.
bool CommitmentExtractionService::isUntouchedExtraction(const Commitment& commitment)
{
    return commitment.meetingId() && commitment.status() == CommitmentStatus::pending && !commitment.resolvedAt()
           && Text::isBlank(commitment.notes()) && commitment.updatedAt() == commitment.createdAt();
}

// Case and surrounding spaces are ignored, so "Send it " and "send it" from one meeting share a
// key; the id prefix keeps equal promises from different meetings apart.
QString CommitmentExtractionService::commitmentKey(const Commitment& commitment)
{
    const auto meetingId = commitment.meetingId();
    return (meetingId ? uuidText(*meetingId) : QStringLiteral("no-meeting")) + QStringLiteral("::")
           + Text::trimmed(Text::lowercased(commitment.text()));
}

// Sorts the meeting's stored records into replaceable and kept, removes the former, then inserts
// the extracted ones whose key no kept record has. If three were stored and one is resolved, a run
// that finds the same three removes two, inserts two and returns those two.
QList<std::shared_ptr<Commitment>> CommitmentExtractionService::saveCommitments(const QList<ExtractedCommitment>& extracted,
                                                                                const Meeting& meeting)
{
    if (!m_modelContext)
        return {};
    // A new run replaces what an earlier run of this meeting extracted; what the user has done
    // with a commitment (resolved it, written notes, edited it) keeps it, and the new run does
    // not bring it back a second time.
    QSet<QString> stored;
    QList<std::shared_ptr<Commitment>> replaced;
    try {
        FetchDescriptor descriptor;
        descriptor.whereEqual(QStringLiteral("meetingId"), meeting.id());
        for (const auto& record : m_modelContext->fetch<Commitment>(descriptor)) {
            if (isUntouchedExtraction(*record))
                replaced.append(record);
            else
                stored.insert(commitmentKey(*record));
        }
    } catch (const std::exception&) {
        stored.clear();  // every extracted commitment then counts as new
        // Emptied as well, so that a failed fetch deletes nothing.
        replaced.clear();
    }
    for (const auto& record : replaced)
        m_modelContext->remove(record);
    QList<std::shared_ptr<Commitment>> created;
    for (const ExtractedCommitment& commitment : extracted) {
        // Text made of spaces alone passes the empty check in readCommitments and is dropped here.
        const QString text = Text::trimmed(commitment.text);
        if (text.isEmpty())
            continue;
        auto record = Commitment::make(QUuid::createUuid(), text, commitment.fromPerson, commitment.toPerson, commitment.dueDate,
                                       commitment.snippet, meeting.id(), meeting.title(), meeting.projectId(),
                                       meeting.projectName(), meetingDate(meeting));
        // One reading serves both stamps; two separate calls could differ, and
        // isUntouchedExtraction would then take a fresh record for an edited one.
        const QDateTime now = Dates::now();
        record->setCreatedAt(now);
        record->setUpdatedAt(now);
        if (stored.contains(commitmentKey(*record)))
            continue;
        m_modelContext->insert(record);
        created.append(record);
    }
    // Removals alone also need saving, as when the model now finds no commitments where an earlier
    // run had stored some.
    if (!created.isEmpty() || !replaced.isEmpty()) {
        try {
            m_modelContext->save();
        } catch (const std::exception&) {
            // The records stay inserted in the context and are still returned.
        }
    }
    return created;
}

}  // namespace tanvo
