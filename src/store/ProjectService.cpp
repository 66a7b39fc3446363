/*
 * Keeps projects and their links to meetings in the data context, and renders a project's weekly
 * digest as Markdown. A context must be set first; without one, lookups return empty or null
 * results and saving does nothing. A link is the project's id plus a copy of its name on the
 * meeting, and the id is what finds the meetings again. For automatic linking, projects are ranked
 * by content and recency, the best few are scored again by content alone, and a clear winner or a
 * sole candidate is assigned. Store errors are swallowed, so a caller sees an empty result or
 * changes still pending.
 */
#include "store/ProjectService.h"

#include "models/Client.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "models/ProjectValueRecords.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/StoreError.h"
#include "store/VectorDBService.h"

#include <QCollator>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tanvo {
namespace {

// The page size of meetingsForProject: deleteProject has to loop because of it, and the digest
// draws on at most this many meetings.
constexpr qsizetype meetingsPerProjectLimit = 500;
// 7 days of 86,400 seconds; the milestone horizon below is 30 such days.
constexpr qint64 weekSeconds = 604800;
constexpr qint64 milestoneHorizonSeconds = 2592000;

// Only the first 2000 characters of the transcript take part, which bounds the cost of scoring; a
// name first spoken later than that earns nothing. The result is lower case, so whatever is
// searched for in it must be too.
QString meetingText(const Meeting& meeting)
{
    return Text::lowercased(meeting.title() + u' ' + meeting.summary() + u' '
                            + Text::graphemePrefix(meeting.transcript(), 2000));
}

// Whole days from `from` to `to` as the local calendar counts them (a day ends at the same clock
// time on the next date), or nothing when `from` is later.
qint64 wholeDaysBetween(const QDateTime& from, const QDateTime& to)
{
    const QDateTime start = from.toLocalTime();
    const QDateTime end = to.toLocalTime();
    // daysTo compares dates and ignores the clock, so an unfinished last day is taken off again:
    // Monday 18:00 to Wednesday 09:00 gives 2, but Monday plus 2 days is Wednesday 18:00, past the
    // end, so the result is 1. A later start gives a negative count, cut towards zero in the same
    // way.
    qint64 days = start.daysTo(end);
    if (days > 0 && start.addDays(days) > end)
        --days;
    else if (days < 0 && start.addDays(days) < end)
        ++days;
    return days;
}

QString statusLabel(const QString& raw)
{
    return label(projectStatusFromRaw(raw).value_or(ProjectStatus::active));
}

QString healthLabel(const QString& raw)
{
    return label(projectHealthFromRaw(raw).value_or(ProjectHealth::green));
}

// An unrecognised raw value counts as medium, just as the labels above fall back to active and
// green.
QString severityWord(const QString& raw)
{
    switch (riskSeverityFromRaw(raw).value_or(RiskSeverity::medium)) {
    case RiskSeverity::low: return QStringLiteral("Low");
    case RiskSeverity::high: return QStringLiteral("High");
    case RiskSeverity::critical: return QStringLiteral("Critical");
    case RiskSeverity::medium: break;
    }
    return QStringLiteral("Medium");
}

// A stable hash of the name (FNV-1a over UTF-8), so a project's palette colour does not depend
// on the run.
quint64 nameHash(const QString& name)
{
    quint64 hash = 1469598103934665603ull;
    // The cast matters where char is signed: without it, bytes above 127 would be sign-extended
    // and non-ASCII names would hash differently from one platform to another. The multiplication
    // is meant to wrap at 64 bits.
    for (const char byte : name.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

ProjectService::ProjectService(QObject* parent)
    : QObject(parent)
{
}

ProjectService& ProjectService::shared()
{
    static ProjectService* instance = new ProjectService;
    return *instance;
}

// createProject picks an entry with a literal modulus of 10, so the number of colours here and
// that modulus must change together.
const QStringList& ProjectService::defaultColorPalette()
{
    static const QStringList palette{QStringLiteral("0EA5E9"), QStringLiteral("10B981"), QStringLiteral("8B5CF6"),
                                     QStringLiteral("F59E0B"), QStringLiteral("EC4899"), QStringLiteral("6366F1"),
                                     QStringLiteral("14B8A6"), QStringLiteral("F43F5E"), QStringLiteral("06B6D4"),
                                     QStringLiteral("84CC16")};
    return palette;
}

void ProjectService::setModelContext(DataContext* context)
{
    if (m_context == context)
        return;
    m_context = context;
    emit modelContextChanged();
}

void ProjectService::save()
{
    if (!m_context)
        return;
    try {
        m_context->save();
    } catch (const StoreError&) {
        // The changes stay in the context for its next save.
    }
}

QList<std::shared_ptr<Project>> ProjectService::allProjects()
{
    if (!m_context)
        return {};
    QList<std::shared_ptr<Project>> projects;
    try {
        projects = m_context->fetch<Project>();
    } catch (const StoreError&) {
        return {};
    }
    // The platform's localized standard order: locale-aware, case-insensitive, numbers by value.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // "Plan 2" comes before "Plan 10". Names that compare equal keep the order in which the store
    // returned them.
    std::stable_sort(projects.begin(), projects.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a->name(), b->name()) < 0; });
    return projects;
}

std::shared_ptr<Project> ProjectService::findExistingProject(const QString& name, const std::optional<QUuid>& clientId)
{
    const QString wanted = Text::lowercased(Text::trimmed(name));
    if (wanted.isEmpty() || !m_context)
        return nullptr;
    QList<std::shared_ptr<Project>> projects;
    try {
        projects = m_context->fetch<Project>();
    } catch (const StoreError&) {
        return nullptr;
    }
    for (const auto& project : projects) {
        // Without a client id the first project of that name wins, whoever its client is. With
        // one, a project that has no client does not match.
        if (Text::lowercased(project->name()) == wanted && (!clientId || project->clientId() == *clientId))
            return project;
    }
    return nullptr;
}

std::shared_ptr<Project> ProjectService::createProject(const QString& name, const std::shared_ptr<Client>& client,
                                                       const std::optional<QString>& colorHex,
                                                       const std::optional<QString>& iconName)
{
    if (!m_context)
        return nullptr;
    const QString trimmed = Text::trimmed(name);
    if (trimmed.isEmpty())
        return nullptr;
    // A name already in use returns the existing project, and the requested colour and icon are
    // then ignored. The lookup is limited to the given client, so two clients can each have a
    // project of the same name.
    if (const auto existing = findExistingProject(trimmed, client ? std::optional(client->id()) : std::nullopt)) {
        if (client) {
            existing->setClientId(client->id());
            existing->setClientName(client->name());
            existing->setUpdatedAt(Dates::now());
        }
        return existing;
    }
    // The remainder is taken while the hash is still unsigned, so the index stays within 0 to 9
    // after the cast.
    const QString color = colorHex.value_or(defaultColorPalette().at(int(nameHash(trimmed) % 10)));
    const auto project = Project::make(QUuid::createUuid(), trimmed, client ? std::optional(client->id()) : std::nullopt,
                                       client ? client->name() : QString(), color,
                                       iconName.value_or(QStringLiteral("folder.fill")));
    m_context->insert(project);
    save();
    if (m_indexer) {
        // Indexing waits for the next turn of the event loop, so the caller gets its project
        // first. The lambda's shared pointer keeps the project alive until then, and the indexer
        // is tested again because it may have been cleared meanwhile. Passing this as context
        // drops the call if the service is destroyed.
        QTimer::singleShot(0, this, [this, project] {
            if (m_indexer)
                m_indexer(project);
        });
    }
    return project;
}

// A null project unlinks the meeting but leaves its client alone. A client is inherited only when
// the meeting has none, so an existing choice is not overwritten.
void ProjectService::assignMeeting(const std::shared_ptr<Project>& project, const std::shared_ptr<Meeting>& meeting,
                                   bool inheritClient)
{
    meeting->setProjectId(project ? std::optional(project->id()) : std::nullopt);
    meeting->setProjectName(project ? project->name() : QString());
    meeting->setUpdatedAt(Dates::now());
    if (project && inheritClient && !meeting->clientId() && project->clientId()) {
        meeting->setClientId(project->clientId());
        meeting->setClientName(project->clientName());
    }
    save();
}

QList<std::shared_ptr<Meeting>> ProjectService::meetingsForProject(const Project& project)
{
    if (!m_context)
        return {};
    FetchDescriptor descriptor;
    descriptor.whereEqual(QStringLiteral("projectId"), project.id());
    descriptor.orderBy(QStringLiteral("startTime"), false).orderBy(QStringLiteral("createdAt"), false);
    descriptor.limitTo(meetingsPerProjectLimit);
    try {
        return m_context->fetch<Meeting>(descriptor);
    } catch (const StoreError&) {
        return {};
    }
}

void ProjectService::deleteProject(const std::shared_ptr<Project>& project)
{
    if (!m_context)
        return;
    // Taken before the removal, because the vector category is still named by it afterwards.
    const QUuid id = project->id();
    // Every linked meeting is unlinked, in pages, not only the first page of them.
    while (true) {
        // The same query runs each time without an offset: saved meetings no longer carry the
        // project id and drop out of it. With 1200 meetings the pages hold 500, 500 and 200, and a
        // fourth, empty fetch ends the loop.
        const auto meetings = meetingsForProject(*project);
        if (meetings.isEmpty())
            break;
        for (const auto& meeting : meetings) {
            meeting->setProjectId(std::nullopt);
            meeting->setProjectName(QString());
            meeting->setUpdatedAt(Dates::now());
        }
        save();
        // save() swallows its errors, so changes still pending are the only sign that it failed.
        if (m_context->hasChanges())
            break;  // a failed save: stop rather than loop over the same page
    }
    m_context->remove(project);
    save();
    try {
        VectorDBService::shared().deleteCategory(QStringLiteral("project:") + uuidText(id));
    } catch (const std::exception&) {
        // The entry goes with the next re-index.
    }
}

// The same client gives 50, the project's name in the text 30 and each tag found 5, so a meeting
// that matches the client, the name and two tags scores 90.
qint64 ProjectService::contentScore(const Project& project, const Meeting& meeting)
{
    const QString text = meetingText(meeting);
    qint64 score = 0;
    // The project's client is tested first because two absent ids compare equal, and would
    // otherwise earn the 50 points.
    if (project.clientId() && project.clientId() == meeting.clientId())
        score += 50;
    const QString name = Text::lowercased(project.name());
    // The empty check is needed because every text contains the empty string.
    if (!name.isEmpty() && text.contains(name))
        score += 30;
    for (const QString& tag : project.tags()) {
        const QString lowered = Text::lowercased(tag);
        if (!lowered.isEmpty() && text.contains(lowered))
            score += 5;
    }
    return score;
}

qint64 ProjectService::relevanceScore(const Project& project, const Meeting& meeting)
{
    // The floor of 1 caps the recency bonus at 29, also for an update time in the future. A
    // project updated 12 days ago gets 18, and from 30 days on the bonus is 0.
    const qint64 days = std::max<qint64>(1, wholeDaysBetween(project.updatedAt(), Dates::now()));
    return contentScore(project, meeting) + std::max<qint64>(0, 30 - days);
}

QList<std::shared_ptr<Project>> ProjectService::suggestedProjects(const Meeting& meeting, int limit)
{
    if (!m_context)
        return {};
    QList<std::shared_ptr<Project>> projects;
    try {
        projects = m_context->fetch<Project>();
    } catch (const StoreError&) {
        return {};
    }
    QList<QPair<qint64, std::shared_ptr<Project>>> scored;
    for (const auto& project : projects) {
        const qint64 score = relevanceScore(*project, meeting);
        // Recency alone can lift a project above zero, so a suggestion does not prove that the
        // meeting's text mentions it.
        if (score > 0)
            scored.append({score, project});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<std::shared_ptr<Project>> suggested;
    for (qsizetype i = 0; i < scored.size() && i < limit; ++i)
        suggested.append(scored[i].second);
    return suggested;
}

std::shared_ptr<Project> ProjectService::autoLinkMeeting(const std::shared_ptr<Meeting>& meeting)
{
    if (meeting->projectId() || !m_context)
        return nullptr;
    auto candidates = suggestedProjects(*meeting, 3);
    if (candidates.isEmpty())
        return nullptr;
    // With rivals present, recency is left out and content alone decides, so a recently edited
    // project cannot win on freshness.
    if (candidates.size() > 1) {
        QList<QPair<qint64, std::shared_ptr<Project>>> scored;
        for (const auto& candidate : candidates)
            scored.append({contentScore(*candidate, *meeting), candidate});
        std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const qint64 first = scored[0].first;
        const qint64 second = scored[1].first;
        // The winner needs at least one and a half times the runner-up's score: 50 against 30
        // passes, since 45 is not above 50, while 50 against 35 gives 52.5 and links nothing. The
        // first test stops the case where all candidates score 0.
        if (first < 1 || double(second) * 1.5 > double(first))
            return nullptr;
        candidates = {scored[0].second};
    }
    // Passing false keeps the meeting's client as it is, even when the project has one.
    assignMeeting(candidates.front(), meeting, false);
    save();
    return candidates.front();
}

// Milestones without a due date sort last. Two undated ones compare false both ways and so count
// as equal, which the sort requires of its comparison.
bool ProjectService::milestoneDueDateOrder(const ProjectMilestone& first, const ProjectMilestone& second)
{
    if (!first.dueDate)
        return false;
    if (!second.dueDate)
        return true;
    return *first.dueDate < *second.dueDate;
}

QString ProjectService::weeklyDigestMarkdown(const Project& project)
{
    const QDateTime now = Dates::now();
    const auto meetings = meetingsForProject(project);
    const auto dateOf = [](const Meeting& meeting) { return meeting.startTime().value_or(meeting.createdAt()); };

    QList<std::shared_ptr<Meeting>> week;
    QList<ActionItem> openItems;
    QList<Decision> decisions;
    for (const auto& meeting : meetings) {
        // There is only a lower bound, so a meeting with a future start counts as well. Decisions
        // come from these meetings alone, while open action items are gathered from all the
        // fetched ones.
        const bool inWeek = dateOf(*meeting) >= now.addSecs(-weekSeconds);
        if (inWeek) {
            week.append(meeting);
            decisions.append(meeting->decisions());
        }
        for (const ActionItem& item : meeting->actionItems()) {
            if (!item.isCompleted)
                openItems.append(item);
        }
    }
    QList<ProjectRisk> openRisks;
    for (const ProjectRisk& risk : project.risks()) {
        // An unrecognised status counts as open, so such a risk stays visible in the digest.
        if (riskStatusFromRaw(risk.statusRaw).value_or(RiskStatus::open) != RiskStatus::closed)
            openRisks.append(risk);
    }
    QList<ProjectMilestone> upcoming;
    for (const ProjectMilestone& milestone : project.milestones()) {
        // Overdue milestones are included, as no earliest date is set. Undated ones are dropped
        // here, which is what lets the output below dereference the due date unchecked.
        if (milestone.statusRaw != u"completed" && milestone.dueDate && *milestone.dueDate <= now.addSecs(milestoneHorizonSeconds))
            upcoming.append(milestone);
    }
    std::stable_sort(upcoming.begin(), upcoming.end(), &ProjectService::milestoneDueDateOrder);

    QString text = QStringLiteral("# ") + project.name() + QStringLiteral(" — Weekly Digest\n");
    text += u'_' + statusLabel(project.statusRaw()) + QStringLiteral(" · ") + healthLabel(project.healthRaw()) + QStringLiteral("_\n\n");
    // Each section is written only when it has entries; a project with none yields just the
    // heading and the status line.
    if (!week.isEmpty()) {
        text += QStringLiteral("## Meetings this week\n");
        for (const auto& meeting : week)
            text += QStringLiteral("- ") + DateFormat::abbreviatedWeekdayMonthDay(dateOf(*meeting)) + QStringLiteral(" — ") + meeting->title() + u'\n';
        text += u'\n';
    }
    if (!decisions.isEmpty()) {
        text += QStringLiteral("## Recent decisions\n");
        for (qsizetype i = 0; i < decisions.size() && i < 8; ++i)
            text += QStringLiteral("- ") + decisions[i].description + u'\n';
        text += u'\n';
    }
    if (!openItems.isEmpty()) {
        // The heading counts every open item although at most ten are listed: 14 items show as
        // (14) above ten lines. Risks further down are listed in full.
        text += QStringLiteral("## Open action items (%1)\n").arg(openItems.size());
        for (qsizetype i = 0; i < openItems.size() && i < 10; ++i) {
            text += QStringLiteral("- [ ] ") + openItems[i].description;
            if (openItems[i].assignee)
                text += QStringLiteral(" — ") + *openItems[i].assignee;
            text += u'\n';
        }
        text += u'\n';
    }
    if (!openRisks.isEmpty()) {
        text += QStringLiteral("## Open risks (%1)\n").arg(openRisks.size());
        for (const ProjectRisk& risk : openRisks)
            text += QStringLiteral("- **") + severityWord(risk.severityRaw) + QStringLiteral("** — ") + risk.title + u'\n';
        text += u'\n';
    }
    if (!upcoming.isEmpty()) {
        text += QStringLiteral("## Upcoming milestones\n");
        for (const ProjectMilestone& milestone : upcoming)
            text += QStringLiteral("- ") + DateFormat::abbreviatedDate(*milestone.dueDate) + QStringLiteral(" — ") + milestone.title + u'\n';
        text += u'\n';
    }
    return text;
}

}  // namespace tanvo
