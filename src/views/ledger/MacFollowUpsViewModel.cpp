/*
 * Turns the suggestions held by a shared follow-up service into the rows, labels and states of a
 * page. The service owns the suggestions. This class keeps the chosen priority filter, the last
 * announced content state and the row model. Signals from the service and filter changes lead to
 * refreshRows, which rebuilds the entries from the service's current list. User actions go the
 * other way: dismissing and analysing are passed to the service, and opening a suggestion posts a
 * notification that carries the meeting's id.
 */
#include "views/ledger/MacFollowUpsViewModel.h"

#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/ColorHex.h"
#include "platform/Ids.h"
#include "store/DataContext.h"
#include "store/DataController.h"

#include <QVariantMap>

#include <optional>

namespace tanvo {

namespace {

using Names = AppNotificationCenter;
using Priority = FollowUpSuggestion::Priority;

struct FilterInfo {
    MacFollowUpsViewModel::PriorityFilter filter;
    const char* raw;
    const char* icon;
    const char* tintHex;
};

// Indexed by the enum's integer value in rawValue and filterTint, so the entries must stay in the
// order of the enumerators. The raw text is both the id and the label of a segment; changing it
// changes what setPriorityFilter accepts.
const FilterInfo filters[] = {
    {MacFollowUpsViewModel::PriorityFilter::all, "All", "circle.grid.2x2.fill", "5856D6"},
    {MacFollowUpsViewModel::PriorityFilter::high, "High", "flame.fill", "EF4444"},
    {MacFollowUpsViewModel::PriorityFilter::medium, "Medium", "exclamationmark.circle.fill", "F59E0B"},
    {MacFollowUpsViewModel::PriorityFilter::low, "Low", "leaf.fill", "10B981"},
};

struct SectionInfo {
    Priority priority;
    const char* label;
    MacFollowUpsViewModel::PriorityFilter filter;
};

// In the order the page shows them.
const SectionInfo sections[] = {
    {Priority::high, "High Priority", MacFollowUpsViewModel::PriorityFilter::high},
    {Priority::medium, "Medium Priority", MacFollowUpsViewModel::PriorityFilter::medium},
    {Priority::low, "Suggestions", MacFollowUpsViewModel::PriorityFilter::low},
};

// Re-analyses run to their end, also when the page that started them goes away.
void runAnalysis(FollowUpService& service)
{
    // Static, so the task handle belongs to no page. The argument is evaluated before emplace
    // replaces the old handle, so the new analysis has been called for by the time the previous
    // handle goes.
    static std::optional<QCoro::Task<void>> running;
    running.emplace(service.analyzeMeetings());
}

}  // namespace

QString MacFollowUpsViewModel::rawValue(PriorityFilter filter)
{
    return QString::fromLatin1(filters[int(filter)].raw);
}

// Matches the whole text, case included: "High" gives the high filter, "high" gives nothing.
std::optional<MacFollowUpsViewModel::PriorityFilter> MacFollowUpsViewModel::priorityFilterFromRaw(QStringView text)
{
    for (const FilterInfo& info : filters) {
        if (text == QLatin1String(info.raw))
            return info.filter;
    }
    return std::nullopt;
}

MacFollowUpsViewModel::MacFollowUpsViewModel(QObject* parent)
    : MacFollowUpsViewModel(FollowUpService::shared(), DataController::shared().mainContext(), AppNotificationCenter::shared(),
                            parent)
{
}

MacFollowUpsViewModel::MacFollowUpsViewModel(FollowUpService& service, DataContext& context, AppNotificationCenter& center,
                                             QObject* parent)
    : QObject(parent), m_service(service), m_context(&context), m_center(center)
{
    connect(&m_service, &FollowUpService::suggestionsChanged, this, [this] {
        emit suggestionsChanged();
        refreshRows(FollowUpRows::UpdateKind::sameQuery);
    });
    // The rows depend on the suggestions alone, but the content state also depends on this flag:
    // with no suggestions, the end of an analysis turns "loading" into "empty", and refreshRows is
    // what announces it.
    connect(&m_service, &FollowUpService::isAnalyzingChanged, this, [this] {
        emit isAnalyzingChanged();
        refreshRows(FollowUpRows::UpdateKind::sameQuery);
    });
    // A renamed meeting shows its new title, a moved one its new date.
    connect(&m_service, &FollowUpService::meetingsShownChanged, this, [this](const QList<QUuid>& meetingIDs) {
        const QSet<QUuid> wanted(meetingIDs.cbegin(), meetingIDs.cend());
        // Keyed by meeting, so several suggestions of one meeting give a single entry. Suggestions
        // without a meeting are passed over.
        QHash<QUuid, FollowUpMeeting> shown;
        for (const FollowUpSuggestion& suggestion : m_service.suggestions()) {
            if (suggestion.meeting && wanted.contains(suggestion.meeting->id()))
                shown.insert(suggestion.meeting->id(), *suggestion.meeting);
        }
        m_rows.meetingsChanged(shown);
    });
    // The service may already hold suggestions from before this page, and no signal would announce
    // those.
    refreshRows(FollowUpRows::UpdateKind::newQuery);
}

QString MacFollowUpsViewModel::summaryText() const
{
    return FollowUpPresentation::summaryText(m_service.suggestions().size(), m_service.highPriorityCount());
}

bool MacFollowUpsViewModel::isAnalyzing() const
{
    return m_service.isAnalyzing();
}

QString MacFollowUpsViewModel::reanalyzeTitle() const
{
    return isAnalyzing() ? QStringLiteral("Analyzing\u2026") : QStringLiteral("Re-analyze");
}

// Looks at the unfiltered suggestions: a filter that hides every row still gives "list", and so
// does an analysis that runs while earlier suggestions are present.
QString MacFollowUpsViewModel::contentState() const
{
    if (m_service.suggestions().isEmpty())
        return isAnalyzing() ? QStringLiteral("loading") : QStringLiteral("empty");
    return QStringLiteral("list");
}

void MacFollowUpsViewModel::setPriorityFilter(const QString& raw)
{
    const auto filter = priorityFilterFromRaw(raw);
    // Unknown text leaves the filter as it was, and choosing the current one again emits nothing.
    if (!filter || *filter == m_filter)
        return;
    m_filter = *filter;
    emit priorityFilterChanged();
    refreshRows(FollowUpRows::UpdateKind::newQuery);
}

QVariantList MacFollowUpsViewModel::filterSegments() const
{
    QVariantList segments;
    for (const FilterInfo& info : filters)
        segments.append(QVariantMap{{QStringLiteral("id"), QString::fromLatin1(info.raw)},
                                    {QStringLiteral("label"), QString::fromLatin1(info.raw)},
                                    {QStringLiteral("icon"), QString::fromLatin1(info.icon)}});
    return segments;
}

QColor MacFollowUpsViewModel::filterTint() const
{
    return colorFromHex(QString::fromLatin1(filters[int(m_filter)].tintHex));
}

// Builds one flat list, a header followed by its rows for each section that has suggestions and
// passes the filter. With two high, no medium and three low suggestions, "All" gives seven entries
// (1 + 2, then 1 + 3), and "High" gives three. Within a section the service's order is kept.
void MacFollowUpsViewModel::refreshRows(FollowUpRows::UpdateKind kind)
{
    QList<FollowUpListEntry> entries;
    const auto& suggestions = m_service.suggestions();
    for (const SectionInfo& section : sections) {
        QList<FollowUpSuggestion> items;
        for (const FollowUpSuggestion& suggestion : suggestions) {
            if (suggestion.priority == section.priority)
                items.append(suggestion);
        }
        if (items.isEmpty() || (m_filter != PriorityFilter::all && m_filter != section.filter))
            continue;
        FollowUpListEntry header;
        header.kind = FollowUpListEntry::Kind::header;
        header.label = QString::fromLatin1(section.label);
        header.color = FollowUpPresentation::priorityColor(section.priority);
        header.count = items.size();
        entries.append(header);
        for (const FollowUpSuggestion& suggestion : items) {
            FollowUpListEntry row;
            row.suggestion = suggestion;
            entries.append(row);
        }
    }
    m_rows.setEntries(std::move(entries), kind);
    // Compared with the last announced state, so the signal goes out only on a real change, and
    // after the rows are set.
    if (const QString state = contentState(); state != m_contentState) {
        m_contentState = state;
        emit contentStateChanged();
    }
}

void MacFollowUpsViewModel::appear()
{
    // The context is handed over before an analysis can start. Suggestions already present are
    // shown as they are, without a new run.
    if (m_context)
        m_service.setModelContext(m_context);
    if (m_service.suggestions().isEmpty())
        runAnalysis(m_service);
}

void MacFollowUpsViewModel::reanalyze()
{
    runAnalysis(m_service);
}

// The result points into the service's own list: use it at once and don't keep it across a change
// of the suggestions. Null for text that is no id, or for an id not in the list.
const FollowUpSuggestion* MacFollowUpsViewModel::suggestion(const QString& suggestionID) const
{
    const auto id = uuidFromText(suggestionID);
    if (!id)
        return nullptr;
    for (const FollowUpSuggestion& suggestion : m_service.suggestions()) {
        if (suggestion.id == *id)
            return &suggestion;
    }
    return nullptr;
}

void MacFollowUpsViewModel::dismiss(const QString& suggestionID)
{
    if (const auto id = uuidFromText(suggestionID))
        m_service.dismissSuggestion(*id);
}

void MacFollowUpsViewModel::open(const QString& suggestionID)
{
    const FollowUpSuggestion* found = suggestion(suggestionID);
    if (!found)
        return;
    // The meeting is read now: one deleted since the analysis has nothing to open.
    const auto meeting = m_service.meetingOf(*found);
    if (!meeting)
        return;
    m_center.post(QString::fromLatin1(Names::macNavigateToMeeting), {{QString::fromLatin1(Names::meetingIDKey), uuidText(meeting->id())}});
}

}  // namespace tanvo
