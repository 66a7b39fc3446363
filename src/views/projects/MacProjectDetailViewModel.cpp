#include "views/projects/MacProjectDetailViewModel.h"

#include "models/Contact.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/AppNotificationCenter.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/WorkerPool.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ProjectService.h"
#include "store/StoreError.h"
#include "analysis/reports/MacProjectIntelligenceService.h"
#include "integrations/search/MacPDFIndexService.h"
#include "views/projects/ProjectPresentation.h"
#include "views/projects/ProjectStore.h"

#include <QClipboard>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace tanvo {

namespace {

const QByteArrayList meetingRoles{"key", "meetingID", "title", "dayText", "monthText", "durationText",
                                  "openText", "decisionsText", "summary"};
const QByteArrayList projectTaskRoles{"key", "taskID", "title", "assignee", "dueText", "isCompleted",
                                      "priorityText", "priorityColor"};
const QByteArrayList meetingTaskRoles{"key", "meetingID", "itemID", "description", "meetingTitle", "assignee",
                                      "dueText", "priorityText", "priorityColor"};

const QByteArrayList decisionRoles{"key", "kind", "label", "decisionID", "meetingID", "summary", "rationale", "madeBy",
                                   "dateText", "meetingTitle"};
const QByteArrayList riskRoles{"key", "riskID", "title", "details", "severityName", "severityColor", "statusName",
                               "statusSymbol", "statusColor", "owner", "isClosed", "statusChoices"};
const QByteArrayList milestoneRoles{"key", "milestoneID", "title", "details", "dueText", "owner", "statusSymbol",
                                    "statusColor", "statusText", "isCompleted", "toggleToolTip"};
const QByteArrayList documentRoles{"key", "documentID", "title", "isIndexed", "detailText", "notes", "openURL",
                                   "openToolTip"};

const QStringList knownSheets{
    QStringLiteral("edit"), QStringLiteral("addMilestone"), QStringLiteral("editMilestone"), QStringLiteral("addRisk"),
    QStringLiteral("editRisk"), QStringLiteral("addTask"), QStringLiteral("editTask"), QStringLiteral("addDocument"),
    QStringLiteral("addDecision"),
    QStringLiteral("linkMeeting"), QStringLiteral("team"), QStringLiteral("chat"), QStringLiteral("compose"),
    QStringLiteral("pdfChat"),
};

void logWarning(const QString& message)
{
    Log::write(QStringLiteral("⚠️"), QStringLiteral("MacProjectDetailView"), message);
}

QString dateOrDash(const std::optional<QDateTime>& date)
{
    return date ? DateFormat::abbreviatedDate(*date) : QStringLiteral("—");
}

QDateTime displayDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

int openActionItems(const Meeting& meeting)
{
    int open = 0;
    for (const ActionItem& item : meeting.actionItems())
        open += item.isCompleted ? 0 : 1;
    return open;
}

}  // namespace

MacProjectDetailViewModel::MacProjectDetailViewModel(QObject* parent)
    : MacProjectDetailViewModel(DataController::shared().mainContext(), parent)
{
}

MacProjectDetailViewModel::MacProjectDetailViewModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context), m_meetingRows(meetingRoles, "key"), m_projectTaskRows(projectTaskRoles, "key"),
      m_meetingTaskRows(meetingTaskRoles, "key"), m_decisionRows(decisionRoles, "key"), m_riskRows(riskRoles, "key"),
      m_milestoneRows(milestoneRoles, "key"), m_documentRows(documentRoles, "key")
{
    // Linking and unlinking go through the project service, on this workspace's store.
    ProjectService::shared().setModelContext(&context);
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Project::schema().name)
            reload();
        else if (typeName == Meeting::schema().name && !m_isDecodingLists) {
            reloadMeetings();
            deriveRows();
        } else if (typeName == Contact::schema().name) {
            reloadContacts();
        }
    });
    reloadContacts();
    auto& reports = MacProjectIntelligenceService::shared();
    for (auto signal : {&ReportStreamingService::isGeneratingChanged, &ReportStreamingService::streamingMarkdownChanged,
                        &ReportStreamingService::streamingThinkingChanged, &ReportStreamingService::streamingIsThinkingChanged,
                        &ReportStreamingService::streamingScopeKeyChanged})
        connect(&reports, signal, this, &MacProjectDetailViewModel::reportStreamChanged);
    connect(&MacPDFIndexService::shared(), &MacPDFIndexService::indexedDocumentsChanged, this, [this] {
        if (!m_isDecodingLists)
            deriveTabRows();
    });
}

MacProjectDetailViewModel::~MacProjectDetailViewModel() = default;

QString MacProjectDetailViewModel::projectID() const
{
    return m_project ? uuidText(m_project->id()) : QString();
}

void MacProjectDetailViewModel::setProjectID(const QString& id)
{
    const auto uuid = uuidFromText(id);
    if (!uuid || !m_context || (m_project && m_project->id() == *uuid))
        return;
    m_project = ProjectStore::project(m_context, id, QStringLiteral("MacProjectDetailView"));
    m_report.reset();
    if (decodeLongListsOnWorker()) {
        emit projectChanged();
        return;
    }
    reload();
    loadCachedStatusReport();
}

bool MacProjectDetailViewModel::decodeLongListsOnWorker()
{
    // Decoding megabytes of lists here would hold the window as the project opens (its counts,
    // rows and week-over-week card all read them): a worker decodes them, and the project is
    // shown once it is done. A change made later is decoded where it is read.
    if (!m_project || m_isDecodingLists)
        return m_isDecodingLists;
    Project::UndecodedLists lists = m_project->undecodedLongLists();
    if (lists.isEmpty())
        return false;
    m_isDecodingLists = true;
    emit isDecodingListsChanged();
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_isDecodingLists = false;
        reload();
        loadCachedStatusReport();
        emit isDecodingListsChanged();
    });
    watcher->setFuture(QtConcurrent::run(WorkerPool::shared(), [project = m_project, lists = std::move(lists)] {
        project->decodeLongLists(lists);
    }));
    return true;
}

void MacProjectDetailViewModel::reload()
{
    // The project being decoded is shown once it is.
    if (m_isDecodingLists)
        return;
    if (m_project && m_context && m_context->isDeleted(*m_project))
        m_project.reset();
    reloadMeetings();
    m_lead = m_project ? ProjectDetail::leadContact(*m_project, m_contacts) : nullptr;
    m_team = m_project ? ProjectDetail::teamMembers(*m_project, m_contacts) : QList<std::shared_ptr<Contact>>();
    emit projectChanged();
    emit teamChanged();
    deriveRows();
}

void MacProjectDetailViewModel::reloadMeetings()
{
    m_linkedMeetings.clear();
    if (m_project && m_context) {
        try {
            m_linkedMeetings = m_context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("projectId"), m_project->id()));
        } catch (const StoreError& error) {
            logWarning(QString::fromUtf8(error.what()));
        }
    }
    ProjectDetail::sortNewestFirst(m_linkedMeetings);
    m_openMeetingTasks = ProjectDetail::openMeetingTasks(m_linkedMeetings);
}

void MacProjectDetailViewModel::reloadContacts()
{
    m_contacts.clear();
    if (m_context) {
        try {
            m_contacts = m_context->fetch<Contact>();
        } catch (const StoreError& error) {
            logWarning(QString::fromUtf8(error.what()));
        }
    }
    m_lead = m_project ? ProjectDetail::leadContact(*m_project, m_contacts) : nullptr;
    m_team = m_project ? ProjectDetail::teamMembers(*m_project, m_contacts) : QList<std::shared_ptr<Contact>>();
    emit teamChanged();
}

void MacProjectDetailViewModel::deriveRows()
{
    QList<QVariantMap> meetings;
    for (const auto& meeting : m_linkedMeetings) {
        const QDateTime date = displayDate(*meeting);
        const int open = openActionItems(*meeting);
        const qsizetype decisions = meeting->decisions().size();
        const auto duration = meeting->audioDuration();
        meetings.append({
            {QStringLiteral("key"), uuidText(meeting->id())},
            {QStringLiteral("meetingID"), uuidText(meeting->id())},
            {QStringLiteral("title"), meeting->title()},
            {QStringLiteral("dayText"), DateFormat::withSkeleton(date, QStringLiteral("d"))},
            {QStringLiteral("monthText"), Text::upperCased(DateFormat::withSkeleton(date, QStringLiteral("MMM")))},
            {QStringLiteral("durationText"), duration ? ProjectDetail::meetingDurationText(*duration) : QString()},
            {QStringLiteral("openText"), open > 0 ? QString::number(open) + QStringLiteral(" open") : QString()},
            {QStringLiteral("decisionsText"), decisions > 0 ? Text::countedNoun(decisions, QStringLiteral("decision")) : QString()},
            {QStringLiteral("summary"), meeting->summary()},
        });
    }
    m_meetingRows.setRows(meetings);

    QList<QVariantMap> tasks;
    if (m_project) {
        QHash<QUuid, int> seen;
        for (const ProjectActionItem& task : m_project->standaloneActionItems()) {
            // Two tasks can share an identifier; each still gets its own row.
            const int occurrence = seen[task.id]++;
            tasks.append({
                {QStringLiteral("key"), uuidText(task.id) + u'#' + QString::number(occurrence)},
                {QStringLiteral("taskID"), uuidText(task.id)},
                {QStringLiteral("title"), task.title},
                {QStringLiteral("assignee"), task.assignee},
                {QStringLiteral("dueText"), task.dueDate ? DateFormat::abbreviatedDate(*task.dueDate) : QString()},
                {QStringLiteral("isCompleted"), task.isCompleted},
                {QStringLiteral("priorityText"), ProjectDetail::priorityText(task.priorityRaw)},
                {QStringLiteral("priorityColor"), ProjectDetail::priorityColorHex(task.priorityRaw)},
            });
        }
    }
    m_projectTaskRows.setRows(tasks);

    QList<QVariantMap> meetingTasks;
    for (const OpenMeetingTask& task : m_openMeetingTasks) {
        const QString priorityRaw = task.item.priorityRaw.value_or(QStringLiteral("normal"));
        meetingTasks.append({
            {QStringLiteral("key"), uuidText(task.meeting->id()) + u':' + uuidText(task.item.id)},
            {QStringLiteral("meetingID"), uuidText(task.meeting->id())},
            {QStringLiteral("itemID"), uuidText(task.item.id)},
            {QStringLiteral("description"), task.item.description},
            {QStringLiteral("meetingTitle"), task.meeting->title()},
            {QStringLiteral("assignee"), task.item.assignee.value_or(QString())},
            {QStringLiteral("dueText"), task.item.dueDate ? DateFormat::abbreviatedDate(*task.item.dueDate) : QString()},
            {QStringLiteral("priorityText"), ProjectDetail::priorityText(priorityRaw)},
            {QStringLiteral("priorityColor"), ProjectDetail::priorityColorHex(priorityRaw)},
        });
    }
    m_meetingTaskRows.setRows(meetingTasks);
    deriveTabRows();
    emit countsChanged();
}

// --- Header ------------------------------------------------------------------------------------

QString MacProjectDetailViewModel::name() const { return m_project ? m_project->name() : QString(); }
QString MacProjectDetailViewModel::projectDescription() const { return m_project ? m_project->projectDescription() : QString(); }
QString MacProjectDetailViewModel::clientName() const { return m_project ? m_project->clientName() : QString(); }
QString MacProjectDetailViewModel::projectType() const { return m_project ? m_project->projectType() : QString(); }
QString MacProjectDetailViewModel::iconName() const { return m_project ? m_project->iconName() : QString(); }
QString MacProjectDetailViewModel::colorHex() const { return m_project ? m_project->colorHex() : QString(); }
bool MacProjectDetailViewModel::isFavorite() const { return m_project && m_project->isFavorite(); }

QString MacProjectDetailViewModel::statusLabel() const
{
    return ProjectPresentation::label(m_project ? m_project->status() : ProjectStatus::active);
}

QString MacProjectDetailViewModel::statusSymbol() const
{
    return ProjectPresentation::symbol(m_project ? m_project->status() : ProjectStatus::active);
}

QString MacProjectDetailViewModel::statusColor() const
{
    return ProjectPresentation::colorHex(m_project ? m_project->status() : ProjectStatus::active);
}

QString MacProjectDetailViewModel::healthLabel() const
{
    return ProjectPresentation::label(m_project ? m_project->health() : ProjectHealth::green);
}

QString MacProjectDetailViewModel::healthColor() const
{
    return ProjectPresentation::colorHex(m_project ? m_project->health() : ProjectHealth::green);
}

QStringList MacProjectDetailViewModel::tags() const
{
    return m_project ? m_project->tags() : QStringList();
}

bool MacProjectDetailViewModel::showsMarkCompleted() const
{
    return !m_project || m_project->status() != ProjectStatus::archived;
}

void MacProjectDetailViewModel::togglePin()
{
    if (!m_project)
        return;
    m_project->setIsFavorite(!m_project->isFavorite());
    m_project->setUpdatedAt(Dates::now());
    save();
}

void MacProjectDetailViewModel::markCompleted()
{
    if (!m_project)
        return;
    const QDateTime now = Dates::now();
    m_project->setStatusRaw(rawValue(ProjectStatus::completed));
    m_project->setUpdatedAt(now);
    m_project->setActualEndDate(now);
    save();
}

void MacProjectDetailViewModel::archiveProject()
{
    if (!m_project)
        return;
    m_project->setStatusRaw(rawValue(ProjectStatus::archived));
    m_project->setUpdatedAt(Dates::now());
    save();
}

void MacProjectDetailViewModel::copyWeeklyDigest()
{
    if (!m_project)
        return;
    const QString digest = ProjectService::shared().weeklyDigestMarkdown(*m_project);
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(digest);
}

// --- Tabs and overview ---------------------------------------------------------------------------

QVariantList MacProjectDetailViewModel::tabs() const
{
    QVariantList list;
    for (ProjectDetailTab tab : ProjectDetail::allTabs()) {
        // No count yet while the lists are being decoded.
        const auto badge = m_project && !m_isDecodingLists
                               ? ProjectDetail::badgeCount(tab, *m_project, meetingCount(), int(m_openMeetingTasks.size()))
                               : std::nullopt;
        list.append(QVariantMap{
            {QStringLiteral("raw"), ProjectDetail::rawValue(tab)},
            {QStringLiteral("title"), ProjectDetail::title(tab)},
            {QStringLiteral("symbol"), ProjectDetail::symbol(tab)},
            {QStringLiteral("badge"), badge.value_or(0)},
        });
    }
    return list;
}

void MacProjectDetailViewModel::setSelectedTab(const QString& raw)
{
    const auto tab = ProjectDetail::tabFromRaw(raw);
    if (!tab || *tab == m_selectedTab)
        return;
    m_selectedTab = *tab;
    emit selectedTabChanged();
}

int MacProjectDetailViewModel::openTaskCount() const
{
    return int(m_openMeetingTasks.size()) + (m_project ? ProjectDetail::openStandaloneTasks(*m_project) : 0);
}

int MacProjectDetailViewModel::openRiskCount() const
{
    return m_project ? ProjectDetail::openRisks(*m_project) : 0;
}

QString MacProjectDetailViewModel::daysLeftText() const
{
    return m_project ? ProjectDetail::daysLeftText(*m_project) : QStringLiteral("—");
}

bool MacProjectDetailViewModel::isOverdue() const
{
    return m_project && m_project->isOverdue();
}

bool MacProjectDetailViewModel::showsProgressCard() const
{
    return m_project && (m_project->progress() > 0 || !m_project->milestones().isEmpty());
}

QString MacProjectDetailViewModel::progressText() const
{
    return QString::number(ProjectDetail::progressPercent(m_project ? m_project->progress() : 0)) + u'%';
}

double MacProjectDetailViewModel::progressBarValue() const
{
    return ProjectDetail::progressBarValue(m_project ? m_project->progress() : 0);
}

QString MacProjectDetailViewModel::milestonesLine() const
{
    if (!m_project)
        return {};
    const qsizetype total = m_project->milestones().size();
    if (total == 0)
        return {};
    return QString::number(ProjectDetail::completedMilestones(*m_project)) + QStringLiteral(" of ") + QString::number(total)
           + QStringLiteral(" milestones completed");
}

QString MacProjectDetailViewModel::startedText() const
{
    return dateOrDash(m_project ? m_project->startDate() : std::nullopt);
}

QString MacProjectDetailViewModel::targetText() const
{
    return dateOrDash(m_project ? m_project->targetEndDate() : std::nullopt);
}

QString MacProjectDetailViewModel::completedText() const
{
    return dateOrDash(m_project ? m_project->actualEndDate() : std::nullopt);
}

QString MacProjectDetailViewModel::leadName() const
{
    return m_lead ? m_lead->name() : QString();
}

QString MacProjectDetailViewModel::leadInitials() const
{
    return m_lead ? ProjectDetail::nameInitials(m_lead->name()) : QString();
}

QStringList MacProjectDetailViewModel::teamMemberNames() const
{
    QStringList names;
    names.reserve(m_team.size());
    for (const auto& contact : m_team)
        names.append(contact->name());
    return names;
}

QString MacProjectDetailViewModel::initialsOf(const QString& name)
{
    return ProjectDetail::nameInitials(name);
}

QVariantList MacProjectDetailViewModel::recentMeetings() const
{
    QVariantList list;
    for (qsizetype i = 0; i < m_linkedMeetings.size() && i < 5; ++i) {
        const Meeting& meeting = *m_linkedMeetings[i];
        list.append(QVariantMap{
            {QStringLiteral("meetingID"), uuidText(meeting.id())},
            {QStringLiteral("title"), meeting.title()},
            {QStringLiteral("dateText"), DateFormat::withSkeleton(displayDate(meeting), QStringLiteral("EEEMMMdjmm"))},
            {QStringLiteral("openCount"), openActionItems(meeting)},
        });
    }
    return list;
}

// --- Sheets ----------------------------------------------------------------------------------------

void MacProjectDetailViewModel::setSheet(const QString& sheet)
{
    const QString next = knownSheets.contains(sheet) ? sheet : QString();
    if (next == m_sheet)
        return;
    m_sheet = next;
    // The item a sheet was opened for goes with it.
    if (m_sheet != QStringLiteral("editRisk"))
        m_editingRisk.reset();
    if (m_sheet != QStringLiteral("editMilestone"))
        m_editingMilestone.reset();
    if (m_sheet != QStringLiteral("editTask"))
        m_editingTask.reset();
    if (m_sheet != QStringLiteral("pdfChat"))
        m_pdfChatDocumentID.clear();
    emit sheetChanged();
}

// --- Meetings and tasks -------------------------------------------------------------------------

std::shared_ptr<Meeting> MacProjectDetailViewModel::linkedMeeting(const QString& meetingID) const
{
    const auto id = uuidFromText(meetingID);
    for (const auto& meeting : m_linkedMeetings) {
        if (id && meeting->id() == *id)
            return meeting;
    }
    return nullptr;
}

void MacProjectDetailViewModel::openMeeting(const QString& meetingID)
{
    const auto id = uuidFromText(meetingID);
    if (!id)
        return;
    AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                                         {{QStringLiteral("meetingID"), uuidText(*id)}});
}

void MacProjectDetailViewModel::unlinkMeeting(const QString& meetingID)
{
    const auto meeting = linkedMeeting(meetingID);
    if (!meeting)
        return;
    ProjectService::shared().assignMeeting(nullptr, meeting, true);
    reloadMeetings();
    deriveRows();
}

void MacProjectDetailViewModel::toggleProjectTask(const QString& taskID)
{
    const auto id = uuidFromText(taskID);
    if (!m_project || !id)
        return;
    QList<ProjectActionItem> tasks = m_project->standaloneActionItems();
    for (ProjectActionItem& task : tasks) {
        if (task.id != *id)
            continue;
        task.isCompleted = !task.isCompleted;
        task.completedAt = task.isCompleted ? std::optional<QDateTime>(Dates::now()) : std::nullopt;
        break;
    }
    m_project->setStandaloneActionItems(tasks);
    save();
}

void MacProjectDetailViewModel::deleteProjectTask(const QString& taskID)
{
    const auto id = uuidFromText(taskID);
    if (!m_project || !id)
        return;
    QList<ProjectActionItem> tasks = m_project->standaloneActionItems();
    tasks.removeIf([&](const ProjectActionItem& task) { return task.id == *id; });
    m_project->setStandaloneActionItems(tasks);
    save();
}

void MacProjectDetailViewModel::toggleMeetingTask(const QString& meetingID, const QString& itemID)
{
    const auto meeting = linkedMeeting(meetingID);
    const auto item = uuidFromText(itemID);
    if (!meeting || !item)
        return;
    meeting->toggleActionItemCompletion(*item);
    save();
}

void MacProjectDetailViewModel::save()
{
    const QString error = ProjectStore::save(m_context, QStringLiteral("MacProjectDetailView"));
    if (error != m_saveError) {
        m_saveError = error;
        emit saveErrorChanged();
    }
    // A failed save emits no change: the workspace still shows the edit kept in the context.
    if (!error.isEmpty())
        reload();
}

}  // namespace tanvo
