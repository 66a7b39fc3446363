/*
 * Holds the state of one open project: it loads the project, follows the store's change signals
 * and turns records into the row lists and texts the workspace shows. Two slow parts run beside
 * the window, the decoding of long lists and the reading of linked meetings, and rows are derived
 * only when the decoding is not under way. An edit changes the project or a meeting and calls
 * save; the store's signals then lead back to reload or to the saved meetings being taken in.
 * Counts are read from the row lists, so countsChanged is sent after those are filled.
 */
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
#include "views/shared/StoreListRead.h"

#include <QClipboard>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace tanvo {

namespace {

// These names have to match the keys of the maps that the derive functions build. `key` identifies
// a row to its list and is not shown as a text.
const QByteArrayList riskRoles{"key", "riskID", "title", "details", "severityName", "severityColor", "statusName",
                               "statusSymbol", "statusColor", "owner", "isClosed", "statusChoices"};
const QByteArrayList milestoneRoles{"key", "milestoneID", "title", "details", "dueText", "owner", "statusSymbol",
                                    "statusColor", "statusText", "isCompleted", "toggleToolTip"};
const QByteArrayList documentRoles{"key", "documentID", "title", "isIndexed", "detailText", "notes", "openURL",
                                   "openToolTip"};

// setSheet turns a name that is not listed here into no sheet at all, so a new sheet has to be
// added here before it can open.
const QStringList knownSheets{
    QStringLiteral("edit"), QStringLiteral("addMilestone"), QStringLiteral("editMilestone"), QStringLiteral("addRisk"),
    QStringLiteral("editRisk"), QStringLiteral("addTask"), QStringLiteral("editTask"), QStringLiteral("addDocument"),
    QStringLiteral("addDecision"),
    QStringLiteral("linkMeeting"), QStringLiteral("team"), QStringLiteral("chat"), QStringLiteral("compose"),
    QStringLiteral("pdfChat"),
};

// The name under which this workspace's store calls and warnings are logged.
const QString component = QStringLiteral("MacProjectDetailView");

// Past this many meetings in one save the linked meetings are read again: taking each in walks
// the list.
constexpr qsizetype maximumMeetingsTakenIn = 64;

// The most contacts of a team read through one list of identifiers.
constexpr qsizetype maximumContactsFetchedByIdentifier = 500;

void logWarning(const QString& message)
{
    Log::write(QStringLiteral("⚠️"), component, message);
}

QString dateOrDash(const std::optional<QDateTime>& date)
{
    return date ? DateFormat::abbreviatedDate(*date) : QStringLiteral("—");
}

}  // namespace

MacProjectDetailViewModel::MacProjectDetailViewModel(QObject* parent)
    : MacProjectDetailViewModel(DataController::shared().mainContext(), parent)
{
}

MacProjectDetailViewModel::MacProjectDetailViewModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context), m_riskRows(riskRoles, "key"),
      m_milestoneRows(milestoneRoles, "key"), m_documentRows(documentRoles, "key"),
      m_meetingRead(std::make_unique<StoreListRead<ProjectMeetingItem>>(this))
{
    // Linking and unlinking go through the project service, on this workspace's store.
    ProjectService::shared().setModelContext(&context);
    // Only the type name arrives, not which record changed, so a change to another project reloads
    // this one too. Meetings are left out here because the saved records below carry what changed
    // in them.
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Project::schema().name)
            reload();
        else if (typeName == Contact::schema().name) {
            reloadContacts();
            emit teamChanged();
        }
    });
    // A save changes the rows of the meetings it wrote: the linked meetings are not read again.
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName == Meeting::schema().name)
            applySavedMeetings(records);
    });
    auto& reports = MacProjectIntelligenceService::shared();
    // Five signals of the report service end in one, so a listener reads the streaming state and
    // its texts again together.
    for (auto signal : {&ReportStreamingService::isGeneratingChanged, &ReportStreamingService::streamingMarkdownChanged,
                        &ReportStreamingService::streamingThinkingChanged, &ReportStreamingService::streamingIsThinkingChanged,
                        &ReportStreamingService::streamingScopeKeyChanged})
        connect(&reports, signal, this, &MacProjectDetailViewModel::reportStreamChanged);
    // The document rows show index data. While a worker decodes the lists nothing is derived,
    // since that would read the same lists here; the end of the decoding derives the rows anyway.
    connect(&MacPDFIndexService::shared(), &MacPDFIndexService::indexedDocumentsChanged, this, [this] {
        if (!m_isDecodingLists)
            deriveTabRows();
    });
}

// Defined here, where StoreListRead is a complete type, as destroying the unique pointer to it
// requires.
MacProjectDetailViewModel::~MacProjectDetailViewModel() = default;

QString MacProjectDetailViewModel::projectID() const
{
    return m_project ? uuidText(m_project->id()) : QString();
}

// Opens a project. Text that is no identifier, and the project already shown, change nothing. The
// meetings are read first, as that needs only the project's id; the rest waits for the long lists,
// if there are any to decode.
void MacProjectDetailViewModel::setProjectID(const QString& id)
{
    const auto uuid = uuidFromText(id);
    if (!uuid || !m_context || (m_project && m_project->id() == *uuid))
        return;
    m_project = ProjectStore::project(m_context, id, component);
    m_report.reset();
    // Another project's meetings are not shown meanwhile: its read starts from no rows.
    m_meetingRows.setItems({});
    reloadMeetings();
    // With a worker busy, the handler at its end does the reload and loads the cached report.
    // Until then the signal lets the views show the new project's header.
    if (decodeLongListsOnWorker()) {
        emit projectChanged();
        return;
    }
    reload();
    loadCachedStatusReport();
}

// Returns true while a decoding is running, started by this call or before it, and false when the
// caller can show the project at once.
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
    // Connected before the future is set, so a decoding that ends at once is not missed. The
    // handler runs in this object's thread and is dropped along with the object.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        // The watcher is still sending the signal that led here, so it is deleted later and not on
        // the spot.
        watcher->deleteLater();
        // Lowered before reload, which does nothing while it is set. The signal comes last, when
        // the rows and the cached report are in place.
        m_isDecodingLists = false;
        reload();
        loadCachedStatusReport();
        emit isDecodingListsChanged();
    });
    // The lambda shares ownership of the project, so the worker can finish even if the workspace
    // has moved on to another one or is gone.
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
    // A deleted project is let go. Reading the meetings without a project drops a running read and
    // empties the rows, and the steps below then show an empty workspace.
    if (m_project && m_context && m_context->isDeleted(*m_project)) {
        m_project.reset();
        reloadMeetings();
    }
    // The contacts come before the signals: those who listen to teamChanged read the lead and the
    // team that are set here.
    reloadContacts();
    emit projectChanged();
    emit teamChanged();
    deriveRows();
}

// Changes the flag and sends the signal only if isDecodingLists answers differently afterwards, so
// views do not redraw for a change they cannot see.
void MacProjectDetailViewModel::setReadingMeetings(bool reading)
{
    if (reading == m_isReadingMeetings)
        return;
    const bool wasLoading = isDecodingLists();
    m_isReadingMeetings = reading;
    if (isDecodingLists() != wasLoading)
        emit isDecodingListsChanged();
}

// Reads the linked meetings into the rows, beside the window where the store allows it. Called
// when the project changes, when it is deleted, and when one save brings too many meetings to take
// in singly.
void MacProjectDetailViewModel::reloadMeetings()
{
    if (!m_project || !m_context) {
        m_meetingRead->drop();
        m_meetingRows.setItems({});
        setReadingMeetings(false);
        return;
    }
    const QUuid projectID = m_project->id();
    // The position of the field in a row of values, looked up once for the whole run.
    static const qsizetype projectAt = ProjectMeetingItem::storedFields().indexOf(QStringLiteral("projectId"));
    // Read at once, the context gives every meeting: those of other projects are left out before
    // their lists are decoded.
    const auto linked = [projectID](const QVariantList& values) -> ProjectMeetingPointer {
        // Returning null leaves the meeting out. The id was captured by value, so the function
        // does not depend on m_project, which may change while the read goes on.
        if (values.value(projectAt).toUuid() != projectID)
            return nullptr;
        return std::make_shared<const ProjectMeetingItem>(ProjectMeetingItem::fromValues(values));
    };
    // Noted before the read begins. Only a read that starts from no rows counts as loading; when
    // rows are there already, they stay in view until the new ones replace them.
    const bool first = m_meetingRows.items().isEmpty();
    // Reading thousands of whole meetings here, and decoding their lists, held the window for
    // seconds as the project opened.
    const bool reading = m_meetingRead->startInto(
        m_meetingRows, *m_context, Meeting::schema(), ProjectMeetingItem::storedFields(), linked,
        [this](const SavedRecords& since) {
            // Meetings saved while the read was under way are missing from its result or old in
            // it, so they are taken in on top.
            takeInMeetings(since);
            // The tabs' rows and counts are in before the tabs show.
            const bool wasLoading = isDecodingLists();
            // Set directly and not through setReadingMeetings, which would send the signal at
            // once: the rows have to be derived between the flag and the signal.
            m_isReadingMeetings = false;
            // If the lists are still being decoded, the end of that derives the rows, with these
            // meetings included.
            if (!m_isDecodingLists)
                deriveRows();
            if (isDecodingLists() != wasLoading)
                emit isDecodingListsChanged();
        },
        component, {{QStringLiteral("projectId"), FieldCondition::Op::Equal, projectID}});
    setReadingMeetings(reading && first);
}

void MacProjectDetailViewModel::applySavedMeetings(const SavedRecords& records)
{
    // During a read the records are held back and come in at its end; taken in now, they would be
    // overwritten by what the read brings.
    if (!m_project || m_meetingRead->holdBack(records))
        return;
    // 40 inserted, 20 changed and 4 deleted make 64 and are still taken in; one more and the list
    // is read again.
    if (records.inserted.size() + records.changed.size() + records.deleted.size() > maximumMeetingsTakenIn) {
        reloadMeetings();
        return;
    }
    // Rows are derived only when the save touched this project. While loading, the step that ends
    // it derives them.
    if (takeInMeetings(records) && !isDecodingLists())
        deriveRows();
}

// Sorts saved meetings into those to show and those to remove, by comparing their project with
// this one, and tells whether the rows changed. The casts rely on the records being meetings,
// which callers have to make sure of.
bool MacProjectDetailViewModel::takeInMeetings(const SavedRecords& records)
{
    if (!m_project)
        return false;
    QList<ProjectMeetingPointer> changed;
    QList<QUuid> removed;
    for (const auto& record : records.deleted) {
        // Only a meeting that is in the rows needs removing; other projects' deletions are passed
        // over.
        if (const QUuid id = static_cast<const Meeting&>(*record).id(); m_meetingRows.item(id))
            removed.append(id);
    }
    for (const auto* list : {&records.inserted, &records.changed}) {
        for (const auto& record : *list) {
            const auto& meeting = static_cast<const Meeting&>(*record);
            // Covers a meeting just linked as well as one edited in place. A meeting that now
            // belongs elsewhere is removed below, if it was shown.
            if (meeting.projectId() == m_project->id())
                changed.append(std::make_shared<const ProjectMeetingItem>(ProjectMeetingItem::fromMeeting(meeting)));
            else if (m_meetingRows.item(meeting.id()))
                removed.append(meeting.id());
        }
    }
    // A save of other projects' meetings changes nothing here.
    if (changed.isEmpty() && removed.isEmpty())
        return false;
    m_meetingRows.takeIn(changed, removed);
    return true;
}

void MacProjectDetailViewModel::reloadContacts()
{
    m_contacts.clear();
    // Only the team's and the lead's contacts, through their identifiers: reading every contact
    // of a large address book held the window as the project opened and after each save of
    // contacts. A team too large for one statement reads them all.
    QVariantList ids;
    // The lead need not be a team member, so the id is added on its own. It counts towards the
    // limit: 499 members and a lead make 500 and are still read by id.
    if (m_project) {
        for (const QUuid& id : m_project->teamMemberIDs())
            ids.append(QVariant::fromValue(id));
        if (const auto lead = m_project->leadContactId())
            ids.append(QVariant::fromValue(*lead));
    }
    // A project without lead and team asks the store for nothing, and m_contacts stays empty.
    if (m_context && !ids.isEmpty()) {
        FetchDescriptor team;
        if (ids.size() <= maximumContactsFetchedByIdentifier)
            team.where.append({QStringLiteral("id"), FieldCondition::Op::In, ids});
        try {
            // If this fails the list stays empty and the workspace shows no team until the next
            // reload; the failure is only logged.
            m_contacts = m_context->fetch<Contact>(team);
        } catch (const StoreError& error) {
            logWarning(QString::fromUtf8(error.what()));
        }
    }
    m_lead = m_project ? ProjectDetail::leadContact(*m_project, m_contacts) : nullptr;
    m_team = m_project ? ProjectDetail::teamMembers(*m_project, m_contacts) : QList<std::shared_ptr<Contact>>();
}

// Fills the row lists from the project and the meetings already in memory, without reading the
// store. The signal comes last, since the counts are read from those lists.
void MacProjectDetailViewModel::deriveRows()
{
    m_projectTaskRows.setTasks(m_project ? m_project->standaloneActionItems() : QList<ProjectActionItem>());
    m_meetingTaskRows.setMeetings(m_meetingRows.items());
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
    // Without a project the header falls back to active here, and to green for the health.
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

// Hidden only for an archived project; a completed one still offers it.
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
    // One moment for both stamps, so the end date and the last change agree exactly.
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
    // Archiving leaves the actual end date as it is, unlike markCompleted.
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
        // No count yet while the lists are being decoded and the meetings read.
        const auto badge = m_project && !isDecodingLists()
                               ? ProjectDetail::badgeCount(tab, *m_project, meetingCount(), m_meetingTaskRows.rowCount())
                               : std::nullopt;
        // A tab without a count gets 0, the same as a count of zero, so a view cannot tell the two
        // apart.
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
    // Text that names no tab is ignored and the present tab stays.
    const auto tab = ProjectDetail::tabFromRaw(raw);
    if (!tab || *tab == m_selectedTab)
        return;
    m_selectedTab = *tab;
    emit selectedTabChanged();
}

int MacProjectDetailViewModel::openTaskCount() const
{
    // The rows of the meetings' tasks plus the project's own open ones: 3 and 2 give 5.
    return m_meetingTaskRows.rowCount() + (m_project ? ProjectDetail::openStandaloneTasks(*m_project) : 0);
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
    // A project at 0 percent still shows the card once it has a milestone.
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
    // Empty without milestones, so "0 of 0" is never shown; with five of which two are completed
    // it reads "2 of 5 milestones completed".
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
    const QList<ProjectMeetingPointer>& meetings = m_meetingRows.items();
    // The first five in the order the meeting rows keep; nothing is sorted here.
    for (qsizetype i = 0; i < meetings.size() && i < 5; ++i) {
        const ProjectMeetingItem& meeting = *meetings[i];
        list.append(QVariantMap{
            {QStringLiteral("meetingID"), uuidText(meeting.id)},
            {QStringLiteral("title"), meeting.title},
            {QStringLiteral("dateText"), DateFormat::withSkeleton(meeting.date, QStringLiteral("EEEMMMdjmm"))},
            {QStringLiteral("openCount"), int(meeting.openItems.size())},
        });
    }
    return list;
}

// --- Sheets ----------------------------------------------------------------------------------------

void MacProjectDetailViewModel::setSheet(const QString& sheet)
{
    // An unknown name closes the sheet, as an empty one does.
    const QString next = knownSheets.contains(sheet) ? sheet : QString();
    if (next == m_sheet)
        return;
    // The name, the editing items and the chat's document are settled before the signal, so a
    // listener never finds an item left over from another sheet.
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
    // Only a meeting shown in the rows is fetched, so a foreign id costs no read of the store.
    if (!id || !m_project || !m_context || !m_meetingRows.item(*id))
        return nullptr;
    QList<std::shared_ptr<Meeting>> found;
    try {
        found = m_context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), *id).limitTo(1));
    } catch (const StoreError& error) {
        logWarning(QString::fromUtf8(error.what()));
    }
    // The stored record has the last word: a meeting moved to another project since the rows were
    // made is refused.
    if (found.isEmpty() || found.front()->projectId() != m_project->id())
        return nullptr;
    return found.front();
}

void MacProjectDetailViewModel::openMeeting(const QString& meetingID)
{
    const auto id = uuidFromText(meetingID);
    if (!id)
        return;
    // Any valid id is passed on, linked or not, written again by uuidText so that listeners get
    // one form of it.
    AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                                         {{QStringLiteral("meetingID"), uuidText(*id)}});
}

void MacProjectDetailViewModel::unlinkMeeting(const QString& meetingID)
{
    const auto meeting = linkedMeeting(meetingID);
    if (!meeting)
        return;
    // No project as the target takes the meeting out of this one.
    ProjectService::shared().assignMeeting(nullptr, meeting, true);
    // The save told the rows already, unless it failed: the change then stays on the record and
    // shows all the same.
    SavedRecords unlinked;
    unlinked.changed.append(meeting);
    // If the save has already removed the row, nothing is left to take in and the rows are not
    // derived twice.
    if (takeInMeetings(unlinked))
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
        // The completion time goes with the flag: set when the task is ticked and cleared when it
        // is unticked, so an open task carries none.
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

// The task belongs to the meeting, so the change is made on the full record from linkedMeeting;
// the rows hold only a read-only copy.
void MacProjectDetailViewModel::toggleMeetingTask(const QString& meetingID, const QString& itemID)
{
    const auto meeting = linkedMeeting(meetingID);
    const auto item = uuidFromText(itemID);
    if (!meeting || !item)
        return;
    meeting->toggleActionItemCompletion(*item);
    save();
    // Shown also when the save failed: the change stays on the record.
    SavedRecords toggled;
    // The meeting still belongs to this project, so it lands among the changed ones and its row is
    // made anew from the record.
    toggled.changed.append(meeting);
    if (takeInMeetings(toggled))
        deriveRows();
}

// Every edit of the project ends here. An empty text means success and clears an earlier error;
// the signal is sent only when the text differs, so the same failure twice in a row is announced
// once.
void MacProjectDetailViewModel::save()
{
    const QString error = ProjectStore::save(m_context, component);
    if (error != m_saveError) {
        m_saveError = error;
        emit saveErrorChanged();
    }
    // A failed save emits no change: the workspace still shows the edit kept in the context.
    if (!error.isEmpty())
        reload();
}

}  // namespace tanvo
