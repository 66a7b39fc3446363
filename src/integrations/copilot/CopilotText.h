#pragma once

// Pure helpers of the co-pilot: recency orders, the keyword tokenizer, the action-item keys and
// duplicate test, owner resolution, the live-actions prompt and the readers of the model's JSON
// answers. No state; none of them fails.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tanvo {

class Client;
class Meeting;
class Project;
class UserDefaults;

namespace Copilot {

// `startTime`, or `createdAt` when the meeting has none.
QDateTime meetingRecencyDate(const Meeting& meeting);
// `lastMeetingAt`, or `updatedAt`.
QDateTime clientRecencyDate(const Client& client);
// Newest first by `meetingRecencyDate`.
void sortMeetingsNewestFirst(QList<std::shared_ptr<Meeting>>& meetings);

// Lower-cased words split at every character that is neither a letter nor a number, keeping
// those longer than 2 characters, in order, repeats kept.
QStringList keywordTokens(const QString& text);
// A letter, mark or digit stays; everything else becomes one space.
QString alphanumericOrSpace(char32_t scalar);

// Lower-cased, only letters, digits and the space kept, trimmed; inner spaces stay as they are.
// The key of a live action item and of a fact-check claim.
QString actionKey(const QString& text);

// The "userName" setting trimmed, or "the meeting host".
QString liveActionHostName(const UserDefaults& defaults);
// Adds the trimmed text to `texts` when its key is new (and not empty).
void appendUniqueCapturedText(const QString& text, QSet<QString>& keys, QStringList& texts);
QString liveActionsSystemPrompt(const QString& hostName, const QStringList& roster, const QStringList& captured);
// Words of a key of at least 3 characters that are not stop words.
QSet<QString> contentWords(const QString& key);
bool isNearDuplicateAction(const QString& text, const QStringList& captured);
QString resolveLiveActionAssignee(const QString& assignee, const QString& hostName, const QStringList& roster);

// The model's answers, read from the text between the first "{" and the last "}" after the
// reasoning blocks are removed. Nothing when that text is missing or has another shape.
struct RawLiveAction {
    QString text;
    QString assignee;  // empty when absent or null
};
std::optional<QStringList> decodeSuggestionsResponse(const QString& answer);
std::optional<QList<RawLiveAction>> decodeLiveActionsResponse(const QString& answer);
// A missing "assertions" reads as no claims.
std::optional<QStringList> decodeAssertionsWrapper(const QString& answer);
struct VerificationResponse {
    QString verdict;
    QString rationale;
};
std::optional<VerificationResponse> decodeVerificationResponse(const QString& answer);

// Prompts.
const QString& suggestionsSystemPrompt();
const QString& claimExtractionPrompt();
const QString& verificationPrompt();

}  // namespace Copilot
}  // namespace tanvo
