#pragma once

// The value types of a multi-source draft: the five document templates with their fixed tables
// (display title, target length, output budget, section skeleton), the scope a draft is about,
// the finished draft and the drafting errors. None of them is stored in the object store; a
// draft lives in memory and in the files exported from it.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <stdexcept>
#include <utility>

namespace tanvo {

enum class MultiSourceDraftTemplate { statusReport, rfpResponse, projectPlan, executiveBrief, meetingMinutesDigest };

namespace DraftTemplates {
// Every template, in declaration order.
QList<MultiSourceDraftTemplate> allCases();
// The raw value, which is also the template's identifier and its JSON form ("statusReport"...).
QString rawValue(MultiSourceDraftTemplate draftTemplate);
// Exact match only: a display title or another letter case is no template.
std::optional<MultiSourceDraftTemplate> fromRawValue(QStringView raw);
// The display title ("Status Report", ... "Multi-Meeting Digest").
QString title(MultiSourceDraftTemplate draftTemplate);
// Lower and upper word counts asked for in the prompt.
std::pair<int, int> targetWordRange(MultiSourceDraftTemplate draftTemplate);
// Budget of generated tokens before the user's cap.
int maxOutputTokens(MultiSourceDraftTemplate draftTemplate);
// Section headings asked for, in order.
QStringList sectionSkeleton(MultiSourceDraftTemplate draftTemplate);
}  // namespace DraftTemplates

// What a draft is about: a project or a client, by the record's id.
struct MultiSourceDraftScope {
    enum class Kind { project, client };
    Kind kind = Kind::project;
    QUuid id;

    static MultiSourceDraftScope project(const QUuid& id) { return {Kind::project, id}; }
    static MultiSourceDraftScope client(const QUuid& id) { return {Kind::client, id}; }
    bool operator==(const MultiSourceDraftScope&) const = default;
};
// Combines the case index (0 project, 1 client) and then the UUID.
size_t qHash(const MultiSourceDraftScope& scope, size_t seed = 0);

struct MultiSourceDraft {
    // The scope frozen at generation time.
    struct ScopeSnapshot {
        QString kindRaw;  // "project" or "client"
        QString label;
        bool operator==(const ScopeSnapshot&) const = default;
    };

    QUuid id;
    ScopeSnapshot scope;
    MultiSourceDraftTemplate draftTemplate = MultiSourceDraftTemplate::statusReport;
    QString title;
    QString body;  // Markdown
    // Meetings (title and date) newest first, then notes (title) most recently updated first.
    QStringList sourceMeetingTitles;
    QDateTime generatedAt;

    bool operator==(const MultiSourceDraft&) const = default;

    // The JSON form: keys "id", "scope" {"kindRaw", "label"}, "template" (raw value), "title",
    // "body", "sourceMeetingTitles", "generatedAt" (seconds since 2001-01-01 UTC), in this order.
    QByteArray toJson() const;
    // Every key is required; throws `Json::DecodeError` for a missing key, a wrong type or an
    // unknown template.
    static MultiSourceDraft fromJson(const QByteArray& json);
};

// A drafting failure with its user-facing text (`what()`), which callers show unchanged.
class DraftError : public std::runtime_error {
public:
    enum class Code { noSources, noModelLoaded, parsingFailed, missingScope };
    explicit DraftError(Code code);
    Code code() const { return m_code; }
    static QString text(Code code);

private:
    Code m_code;
};

}  // namespace tanvo
