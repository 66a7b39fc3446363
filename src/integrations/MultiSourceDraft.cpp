/*
 * Keeps one table row per document template and answers the template lookups from it, so a
 * template's raw name, title, word range, token budget and headings are changed in one place. The
 * raw name also ties the table to the JSON form: toJson writes it, and fromJson looks it up again
 * and rejects a draft whose name has no row. The scope hash and the texts of the drafting errors
 * live here too. The table is constant and built on first use.
 */
#include "integrations/MultiSourceDraft.h"

#include "platform/Json.h"

#include <QHash>

namespace tanvo {

namespace {

// The lookups decode `raw` and `title` as Latin-1, so both should stay plain ASCII; `skeleton`
// holds QStrings and has no such limit.
struct TemplateRow {
    MultiSourceDraftTemplate draftTemplate;
    const char* raw;
    const char* title;
    int lowerWords;
    int upperWords;
    int maxTokens;
    QStringList skeleton;
};

const QList<TemplateRow>& rows()
{
    // Row order must match the declaration order of the enum, because row() uses the enum value as
    // the index: projectPlan has the value 2 and reads the third row. A new template needs its
    // enumerator and its row at the same position, or the lookups return another template's data.
    static const QList<TemplateRow> table = {
        {MultiSourceDraftTemplate::statusReport, "statusReport", "Status Report", 350, 700, 1250,
         {"Executive Summary", "Highlights", "Decisions", "Open Action Items", "Risks & Blockers", "Next Steps"}},
        {MultiSourceDraftTemplate::rfpResponse, "rfpResponse", "RFP Response", 500, 900, 1550,
         {"Understanding of Requirements", "Proposed Approach", "Relevant Experience", "Team & Roles", "Timeline",
          "Open Questions"}},
        {MultiSourceDraftTemplate::projectPlan, "projectPlan", "Project Plan", 400, 800, 1400,
         {"Project Overview", "Goals & Success Metrics", "Scope (In / Out)", "Milestones & Timeline", "Team & Roles",
          "Risks & Mitigations"}},
        {MultiSourceDraftTemplate::executiveBrief, "executiveBrief", "Executive Brief", 200, 400, 800,
         {"TL;DR", "Where We Are", "What's Blocked", "What's Next", "Asks of the Exec"}},
        {MultiSourceDraftTemplate::meetingMinutesDigest, "meetingMinutesDigest", "Multi-Meeting Digest", 350, 700, 1250,
         {"Themes", "Key Decisions", "Open Action Items", "Notable Quotes"}},
    };
    return table;
}

const TemplateRow& row(MultiSourceDraftTemplate draftTemplate) { return rows().at(int(draftTemplate)); }

}  // namespace

namespace DraftTemplates {

QList<MultiSourceDraftTemplate> allCases()
{
    QList<MultiSourceDraftTemplate> cases;
    for (const auto& entry : rows())
        cases.append(entry.draftTemplate);
    return cases;
}

QString rawValue(MultiSourceDraftTemplate draftTemplate) { return QString::fromLatin1(row(draftTemplate).raw); }

std::optional<MultiSourceDraftTemplate> fromRawValue(QStringView raw)
{
    // A linear scan is enough for a table this short. An empty name matches no row and gives
    // nullopt like any unknown one.
    for (const auto& entry : rows())
        if (raw == QLatin1String(entry.raw))
            return entry.draftTemplate;
    return std::nullopt;
}

QString title(MultiSourceDraftTemplate draftTemplate) { return QString::fromLatin1(row(draftTemplate).title); }

std::pair<int, int> targetWordRange(MultiSourceDraftTemplate draftTemplate)
{
    return {row(draftTemplate).lowerWords, row(draftTemplate).upperWords};
}

int maxOutputTokens(MultiSourceDraftTemplate draftTemplate) { return row(draftTemplate).maxTokens; }

QStringList sectionSkeleton(MultiSourceDraftTemplate draftTemplate) { return row(draftTemplate).skeleton; }

}  // namespace DraftTemplates

size_t qHash(const MultiSourceDraftScope& scope, size_t seed)
{
    // The first hash seeds the second, so a project and a client with the same UUID start the
    // second step from different seeds. Exactly the fields that operator== compares go in, which
    // gives equal scopes equal hashes. The `::` is needed because this overload hides the global
    // ones inside the namespace.
    seed = ::qHash(int(scope.kind), seed);
    return ::qHash(scope.id, seed);
}

QByteArray MultiSourceDraft::toJson() const
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", id);
    Json::Value scopeObject = Json::Value::object();
    // Only the kind and the label are written, not the record's id, so a draft that is read back
    // can name its scope but not look the record up.
    Json::put(scopeObject, "kindRaw", scope.kindRaw);
    Json::put(scopeObject, "label", scope.label);
    object["scope"] = scopeObject;
    Json::put(object, "template", DraftTemplates::rawValue(draftTemplate));
    Json::put(object, "title", title);
    Json::put(object, "body", body);
    Json::put(object, "sourceMeetingTitles", sourceMeetingTitles);
    Json::putDate(object, "generatedAt", generatedAt);
    return Json::dumpUtf8(object);
}

MultiSourceDraft MultiSourceDraft::fromJson(const QByteArray& json)
{
    const auto parsed = Json::parse(json);
    // Text that does not parse and valid JSON of another type, such as an array, end in the same
    // error.
    if (!parsed || !parsed->is_object())
        throw Json::DecodeError("draft: not a JSON object");
    const Json::Value& object = *parsed;
    MultiSourceDraft draft;
    draft.id = Json::requireUuid(object, "id");
    const Json::Value& scopeObject = Json::require(object, "scope");
    if (!scopeObject.is_object())
        throw Json::DecodeError("draft: scope is not an object");
    draft.scope.kindRaw = Json::requireString(scopeObject, "kindRaw");
    draft.scope.label = Json::requireString(scopeObject, "label");
    const QString raw = Json::requireString(object, "template");
    const auto draftTemplate = DraftTemplates::fromRawValue(raw);
    // The first bad field throws, so a partly filled draft never reaches the caller.
    if (!draftTemplate)
        throw Json::DecodeError(("draft: unknown template " + raw).toStdString());
    draft.draftTemplate = *draftTemplate;
    draft.title = Json::requireString(object, "title");
    draft.body = Json::requireString(object, "body");
    draft.sourceMeetingTitles = Json::requireStringList(object, "sourceMeetingTitles");
    draft.generatedAt = Json::requireDate(object, "generatedAt");
    return draft;
}

// text() can be called before the base class is constructed because it is static. The
// runtime_error keeps its own UTF-8 copy, so what() does not depend on the temporary string.
DraftError::DraftError(Code code)
    : std::runtime_error(text(code).toStdString())
    , m_code(code)
{
}

QString DraftError::text(Code code)
{
    switch (code) {
    case Code::noSources:
        return QStringLiteral("There are no meetings or linked notes in this scope yet — record, import, or link a note first.");
    case Code::noModelLoaded:
        return QStringLiteral("No AI model is available. Download a local model or configure OpenRouter in Settings.");
    case Code::parsingFailed:
        return QStringLiteral("The model returned a response we couldn't parse. Try again.");
    case Code::missingScope:
        return QStringLiteral("Couldn't resolve the project or client for this draft.");
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new code has no text.
    return {};
}

}  // namespace tanvo
