/*
 * Writes and stores the status report of one project, and returns a stored one only while the
 * project and its meetings give the same fingerprint text. Both cachedReport and generate first
 * hand their context to the project service, then read the linked meetings through it and compute
 * the fingerprint from them. In generate, that one reading also feeds the stored figures and the
 * model's prompt, so they describe the same list of meetings. The text then comes from a fixed
 * template, the weekly digest or the model, and is saved before it is returned.
 */
#include "analysis/reports/MacProjectIntelligenceService.h"

#include "analysis/reports/ProjectStatusText.h"
#include "analysis/reports/ReportCalendar.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/UserDefaults.h"
#include "store/ProjectService.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace tanvo {

using namespace tanvo::reports;

MacProjectIntelligenceService::MacProjectIntelligenceService(UserDefaults& userDefaults, MLXService& mlxService,
                                                             ProjectService& projectService, QObject* parent)
    : ReportStreamingService(userDefaults, mlxService, QStringLiteral("macProjectStatusReport.v1."), parent),
      m_projectService(projectService)
{
}

MacProjectIntelligenceService& MacProjectIntelligenceService::shared()
{
    static MacProjectIntelligenceService* instance = new MacProjectIntelligenceService(
        UserDefaults::standard(), MLXService::shared(), ProjectService::shared());
    return *instance;
}

DomainError MacProjectIntelligenceService::noContextError()
{
    return DomainError(QStringLiteral("IntelligenceError"), 0,
                       QStringLiteral("No active model context. Try reopening the project."));
}

QString MacProjectIntelligenceService::cacheKey(const QUuid& projectID) const
{
    return cachePrefix() + uuidText(projectID);
}

QString MacProjectIntelligenceService::scopeKey(const QUuid& projectID)
{
    // Tags the running generation only; stored reports are found through cacheKey.
    return QStringLiteral("project-") + uuidText(projectID);
}

namespace {

// Shortest decimal form that reads back as the same number, with ".0" on whole numbers.
QString shortestDoubleText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole numbers come out bare, so 1 becomes "1.0" while 0.5 stays "0.5". Exponent forms, "nan"
    // and "inf" are recognised by their letters and get no suffix.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

}  // namespace

QString MacProjectIntelligenceService::fingerprint(const Project& project, const QList<std::shared_ptr<Meeting>>& meetings)
{
    // Compared as plain text with what stored reports hold, so a change of format or field order
    // makes them all out of date. Project fields not listed here count only through the update
    // time, which goes in as rounded seconds.
    QString text = uuidText(project.id()) + u':' + roundedUnixSecondsText(project.updatedAt()) + u':' +
                   project.statusRaw() + u':' + project.healthRaw() + u':' + shortestDoubleText(project.progress()) +
                   QStringLiteral("##");
    // Sorted in a copy, so the caller's list keeps its order and the same meetings give the same
    // text in whatever order they arrive.
    QList<std::shared_ptr<Meeting>> ordered = meetings;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return uuidText(a->id()) < uuidText(b->id()); });
    QStringList parts;
    for (const auto& meeting : ordered) {
        // Action items and decisions enter as counts: with 3 items and 1 decision the part ends in
        // ":3:1". Rewording or completing an item shows only if the meeting's update time moves
        // too.
        parts << uuidText(meeting->id()) + u':' + roundedUnixSecondsText(meeting->updatedAt()) + u':' +
                     QString::number(meeting->actionItems().size()) + u':' + QString::number(meeting->decisions().size());
    }
    // Without meetings the text ends at "##".
    return text + parts.join(u'|');
}

std::optional<ProjectStatusReport> MacProjectIntelligenceService::storedReport(const QUuid& projectID) const
{
    const QString key = cacheKey(projectID);
    if (!userDefaults().contains(key))
        return std::nullopt;
    return decodeProjectStatusReport(userDefaults().dataValue(key));
}

void MacProjectIntelligenceService::save(const ProjectStatusReport& report)
{
    // When encoding gives nothing, the entry already stored under the key stays.
    if (const auto data = encodeProjectStatusReport(report))
        userDefaults().setValue(cacheKey(report.projectID), *data);
}

std::optional<ProjectStatusReport> MacProjectIntelligenceService::cachedReport(const Project& project, DataContext* context)
{
    if (!context)
        return std::nullopt;
    // Must come before meetingsForProject, which reads through the project service. The context
    // stays set there after this call.
    m_projectService.setModelContext(context);
    const QString current = fingerprint(project, m_projectService.meetingsForProject(project));
    auto stored = storedReport(project.id());
    if (!stored || stored->fingerprint != current)
        return std::nullopt;
    return stored;
}

QCoro::Task<ProjectStatusReport> MacProjectIntelligenceService::generate(std::shared_ptr<Project> project,
                                                                         DataContext* context)
{
    // Inside a coroutine, so the error reaches the caller when the task is awaited.
    if (!context)
        throw noContextError();
    m_projectService.setModelContext(context);
    const QList<std::shared_ptr<Meeting>> meetings = m_projectService.meetingsForProject(*project);
    // Taken before the wait for the model: if a meeting is edited meanwhile, the finished report
    // carries the old fingerprint and cachedReport won't return it.
    const QString projectFingerprint = fingerprint(*project, meetings);
    const ProjectStats stats = projectstatus::computeStats(*project, meetings, Dates::now());

    auto assemble = [&](const QString& markdown) {
        ProjectStatusReport report{project->id(), Dates::now(), projectFingerprint, stats, markdown};
        save(report);
        return report;
    };
    // Comes before the model test, so a project without meetings gets the fixed text whether or
    // not a model is available.
    if (meetings.isEmpty())
        co_return assemble(projectstatus::noMeetingsMarkdown(*project));
    if (!mlxService().hasAvailableModel())
        co_return assemble(m_projectService.weeklyDigestMarkdown(*project));

    // The service may be destroyed during the wait. Both assemble and the digest fallback use its
    // members, so this pointer is tested before either runs.
    QPointer<MacProjectIntelligenceService> self(this);
    auto stream = streamAnswer(scopeKey(project->id()), projectstatus::projectStatusSystemPrompt,
                               projectstatus::buildProjectContext(*project, meetings, stats, Dates::now()));
    const QString answer = co_await std::move(stream);
    if (!self)
        throw cancelledError();
    // An answer with no text is replaced by the weekly digest, so an empty report isn't stored.
    co_return assemble(answer.isEmpty() ? m_projectService.weeklyDigestMarkdown(*project) : answer);
}

}  // namespace tanvo
