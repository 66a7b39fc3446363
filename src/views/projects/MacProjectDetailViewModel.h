#pragma once

// The workspace of one project: header (identity, status, health, tags and the project
// actions), the tab bar with its counts, the overview (stat cards, progress, schedule, lead and
// team, recent meetings), the linked meetings and the tasks, and which sheet is presented.
// Everything is derived afresh from the store whenever projects, meetings or contacts are
// saved; the list tabs are list models whose rows change in place.
//
// Of the linked meetings the workspace keeps what their rows, counts and cards show, read
// without their records: over a large store on a worker as the project opens, then following
// the saves of meetings, each of which changes just the rows of the meetings it wrote.
//
// Record edits are saved at once; a failed save keeps the change in the data context and is
// reported in `saveError`. Main thread only.

#include "analysis/reports/ProjectStatusRecords.h"
#include "integrations/search/MacIndexedPDFMetadata.h"
#include "models/ProjectValueRecords.h"
#include "views/projects/ProjectDetailDerivation.h"
#include "views/projects/ProjectDetailRows.h"
#include "views/shared/KeyedRowsModel.h"

#include "store/DataContext.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>

namespace tanvo {

class Contact;
class Meeting;
class Project;
struct SavedRecords;
template <typename Item>
class StoreListRead;

class MacProjectDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY projectChanged)
    // While a project opens, its long lists are decoded and its meetings read on workers: the
    // header shows, the tabs' content and counts follow once they are in.
    Q_PROPERTY(bool isDecodingLists READ isDecodingLists NOTIFY isDecodingListsChanged)
    Q_PROPERTY(bool hasProject READ hasProject NOTIFY projectChanged)

    // Header.
    Q_PROPERTY(QString name READ name NOTIFY projectChanged)
    Q_PROPERTY(QString projectDescription READ projectDescription NOTIFY projectChanged)
    Q_PROPERTY(QString clientName READ clientName NOTIFY projectChanged)
    Q_PROPERTY(QString projectType READ projectType NOTIFY projectChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY projectChanged)
    Q_PROPERTY(QString colorHex READ colorHex NOTIFY projectChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY projectChanged)
    Q_PROPERTY(QString pinToolTip READ pinToolTip NOTIFY projectChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY projectChanged)
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY projectChanged)
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY projectChanged)
    Q_PROPERTY(QString healthLabel READ healthLabel NOTIFY projectChanged)
    Q_PROPERTY(QString healthColor READ healthColor NOTIFY projectChanged)
    Q_PROPERTY(QStringList tags READ tags NOTIFY projectChanged)
    Q_PROPERTY(bool showsMarkCompleted READ showsMarkCompleted NOTIFY projectChanged)

    // Tab bar: each "raw", "title", "symbol", "badge" (0 for none).
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY countsChanged)
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)

    // Overview.
    Q_PROPERTY(int meetingCount READ meetingCount NOTIFY countsChanged)
    Q_PROPERTY(int openTaskCount READ openTaskCount NOTIFY countsChanged)
    Q_PROPERTY(int openRiskCount READ openRiskCount NOTIFY countsChanged)
    Q_PROPERTY(QString daysLeftText READ daysLeftText NOTIFY countsChanged)
    Q_PROPERTY(bool isOverdue READ isOverdue NOTIFY countsChanged)
    Q_PROPERTY(bool showsProgressCard READ showsProgressCard NOTIFY projectChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY projectChanged)
    Q_PROPERTY(double progressBarValue READ progressBarValue NOTIFY projectChanged)
    // Empty without milestones.
    Q_PROPERTY(QString milestonesLine READ milestonesLine NOTIFY projectChanged)
    Q_PROPERTY(QString startedText READ startedText NOTIFY projectChanged)
    Q_PROPERTY(QString targetText READ targetText NOTIFY projectChanged)
    Q_PROPERTY(QString completedText READ completedText NOTIFY projectChanged)
    Q_PROPERTY(bool hasLead READ hasLead NOTIFY teamChanged)
    Q_PROPERTY(QString leadName READ leadName NOTIFY teamChanged)
    Q_PROPERTY(QString leadInitials READ leadInitials NOTIFY teamChanged)
    // The team's names, in the contacts' order (one per contact).
    Q_PROPERTY(QStringList teamMemberNames READ teamMemberNames NOTIFY teamChanged)
    // At most five linked meetings: "meetingID", "title", "dateText", "openCount".
    Q_PROPERTY(QVariantList recentMeetings READ recentMeetings NOTIFY countsChanged)

    // Meetings tab rows, Tasks tab rows of the project's own tasks and of its meetings' open items.
    Q_PROPERTY(ProjectMeetingRows* meetingRows READ meetingRows CONSTANT)
    Q_PROPERTY(ProjectTaskRows* projectTaskRows READ projectTaskRows CONSTANT)
    Q_PROPERTY(MeetingTaskRows* meetingTaskRows READ meetingTaskRows CONSTANT)

    // Decisions tab rows: kind "header" ("label") or "decision" ("decisionID", "meetingID" empty
    // for a project-level one, "summary", "rationale", "madeBy", "dateText", "meetingTitle").
    Q_PROPERTY(ProjectDecisionRows* decisionRows READ decisionRows CONSTANT)
    // Risks tab rows: "riskID", "title", "details", "severityName", "severityColor",
    // "statusName", "statusSymbol", "statusColor" (empty: secondary), "owner", "isClosed",
    // "statusChoices" (each "raw", "title").
    Q_PROPERTY(KeyedRowsModel* riskRows READ riskRows CONSTANT)
    // Milestones tab rows by due date: "milestoneID", "title", "details", "dueText", "owner",
    // "statusSymbol", "statusColor", "statusText", "isCompleted", "toggleToolTip".
    Q_PROPERTY(KeyedRowsModel* milestoneRows READ milestoneRows CONSTANT)
    // Documents tab rows: "documentID", "title", "isIndexed", "detailText", "notes",
    // "openURL" (empty: no open button), "openToolTip".
    Q_PROPERTY(KeyedRowsModel* documentRows READ documentRows CONSTANT)
    // The notes tab edits the project's notes in place; each change is saved.
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY projectChanged)

    // Insights tab.
    Q_PROPERTY(QString aiSummary READ aiSummary NOTIFY projectChanged)
    Q_PROPERTY(QString aiRisks READ aiRisks NOTIFY projectChanged)
    Q_PROPERTY(QString lastInsightsText READ lastInsightsText NOTIFY projectChanged)
    Q_PROPERTY(bool insightsBusy READ insightsBusy NOTIFY insightsBusyChanged)
    Q_PROPERTY(QString weeklyDigest READ weeklyDigest NOTIFY countsChanged)
    // The status report card: each stat "symbol", "count", "label".
    Q_PROPERTY(QVariantList reportStats READ reportStats NOTIFY countsChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(QString reportMarkdown READ reportMarkdown NOTIFY reportChanged)
    Q_PROPERTY(QString reportAgeText READ reportAgeText NOTIFY reportChanged)
    Q_PROPERTY(QString reportSubtitle READ reportSubtitle NOTIFY reportChanged)
    Q_PROPERTY(QString reportError READ reportError NOTIFY reportChanged)
    // This project's generation only: a report streaming for another project shows nothing here.
    Q_PROPERTY(bool isReportStreaming READ isReportStreaming NOTIFY reportStreamChanged)
    Q_PROPERTY(QString streamingMarkdown READ streamingMarkdown NOTIFY reportStreamChanged)
    Q_PROPERTY(QString streamingThinking READ streamingThinking NOTIFY reportStreamChanged)
    Q_PROPERTY(QString streamingLabel READ streamingLabel NOTIFY reportStreamChanged)
    // The document the chat sheet is for ("pdfChat"), its title.
    Q_PROPERTY(QString pdfChatDocumentID READ pdfChatDocumentID NOTIFY sheetChanged)
    Q_PROPERTY(QString pdfChatTitle READ pdfChatTitle NOTIFY sheetChanged)

    // The presented sheet: "" none, "edit", "addMilestone", "editMilestone", "addRisk",
    // "editRisk", "addTask", "editTask", "addDocument", "addDecision", "linkMeeting", "team",
    // "chat", "compose", "pdfChat".
    Q_PROPERTY(QString sheet READ sheet WRITE setSheet NOTIFY sheetChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

public:
    explicit MacProjectDetailViewModel(QObject* parent = nullptr);
    MacProjectDetailViewModel(DataContext& context, QObject* parent);
    ~MacProjectDetailViewModel() override;

    QString projectID() const;
    void setProjectID(const QString& id);
    bool hasProject() const { return m_project != nullptr; }
    std::shared_ptr<Project> project() const { return m_project; }
    // The linked meetings, newest first.
    const QList<ProjectMeetingPointer>& linkedMeetings() const { return m_meetingRows.items(); }

    QString name() const;
    QString projectDescription() const;
    QString clientName() const;
    QString projectType() const;
    QString iconName() const;
    QString colorHex() const;
    bool isFavorite() const;
    QString pinToolTip() const { return isFavorite() ? QStringLiteral("Unpin") : QStringLiteral("Pin"); }
    QString statusLabel() const;
    QString statusSymbol() const;
    QString statusColor() const;
    QString healthLabel() const;
    QString healthColor() const;
    QStringList tags() const;
    bool showsMarkCompleted() const;

    QVariantList tabs() const;
    QString selectedTab() const { return ProjectDetail::rawValue(m_selectedTab); }
    void setSelectedTab(const QString& raw);

    int meetingCount() const { return int(m_meetingRows.items().size()); }
    int openTaskCount() const;
    int openRiskCount() const;
    QString daysLeftText() const;
    bool isOverdue() const;
    bool showsProgressCard() const;
    QString progressText() const;
    double progressBarValue() const;
    QString milestonesLine() const;
    QString startedText() const;
    QString targetText() const;
    QString completedText() const;
    bool hasLead() const { return m_lead != nullptr; }
    QString leadName() const;
    QString leadInitials() const;
    QStringList teamMemberNames() const;
    // A name's initials, as its chip shows them ("AL" for "Ann Lee").
    Q_INVOKABLE static QString initialsOf(const QString& name);
    QVariantList recentMeetings() const;

    bool isDecodingLists() const { return m_isDecodingLists || m_isReadingMeetings; }
    ProjectMeetingRows* meetingRows() { return &m_meetingRows; }
    ProjectTaskRows* projectTaskRows() { return &m_projectTaskRows; }
    MeetingTaskRows* meetingTaskRows() { return &m_meetingTaskRows; }

    ProjectDecisionRows* decisionRows() { return tabRows(TabRowsList::decisions, m_decisionRows); }
    KeyedRowsModel* riskRows() { return tabRows(TabRowsList::risks, m_riskRows); }
    KeyedRowsModel* milestoneRows() { return tabRows(TabRowsList::milestones, m_milestoneRows); }
    KeyedRowsModel* documentRows() { return tabRows(TabRowsList::documents, m_documentRows); }
    QString notes() const;
    void setNotes(const QString& notes);

    Q_INVOKABLE void deleteProjectDecision(const QString& decisionID);
    // `raw` is a risk status; a risk no longer stored changes nothing.
    Q_INVOKABLE void setRiskStatus(const QString& riskID, const QString& raw);
    Q_INVOKABLE void deleteRisk(const QString& riskID);
    // Opens the risk / milestone editor for the stored entry.
    Q_INVOKABLE void editRisk(const QString& riskID);
    Q_INVOKABLE void editMilestone(const QString& milestoneID);
    // Opens the task editor on one of the project's own tasks.
    Q_INVOKABLE void editTask(const QString& taskID);
    // Completed becomes in progress, anything else completed; the progress follows.
    Q_INVOKABLE void toggleMilestoneCompletion(const QString& milestoneID);
    // Removes the reference and the document's index entry.
    Q_INVOKABLE void deleteProjectDocument(const QString& documentID);
    Q_INVOKABLE void openDocument(const QString& documentID);
    Q_INVOKABLE void chatWithDocument(const QString& documentID);
    std::optional<ProjectRisk> editingRisk() const { return m_editingRisk; }
    std::optional<ProjectMilestone> editingMilestone() const { return m_editingMilestone; }
    std::optional<ProjectActionItem> editingTask() const { return m_editingTask; }

    QString aiSummary() const;
    QString aiRisks() const;
    QString lastInsightsText() const;
    bool insightsBusy() const { return m_insightsBusy; }
    // Writes the executive summary and the risks digest from the project's own records.
    Q_INVOKABLE void regenerateInsights();
    QString weeklyDigest() const;
    QVariantList reportStats() const;
    bool hasReport() const { return m_report.has_value(); }
    QString reportMarkdown() const { return m_report ? m_report->markdown : QString(); }
    QString reportAgeText() const;
    QString reportSubtitle() const;
    QString reportError() const { return m_reportError; }
    bool isReportStreaming() const;
    QString streamingMarkdown() const;
    QString streamingThinking() const;
    QString streamingLabel() const;
    // The cached report while it matches the project, else none.
    Q_INVOKABLE void loadCachedStatusReport();
    Q_INVOKABLE void generateStatusReport();
    QCoro::Task<void> generateReport();
    Q_INVOKABLE void copyStatusReport();
    QString pdfChatDocumentID() const { return m_pdfChatDocumentID; }
    QString pdfChatTitle() const;

    // The editing sheets' results, written into the project and saved; each closes its sheet.
    void addMilestone(const ProjectMilestone& milestone);
    void updateMilestone(const ProjectMilestone& milestone);
    // Removes every milestone with the identifier the editor was opened for.
    void deleteEditingMilestone();
    void addRisk(const ProjectRisk& risk);
    void updateRisk(const ProjectRisk& risk);
    void deleteEditingRisk();
    void addTask(const ProjectActionItem& task);
    // Replaces the project's task with the same identifier.
    void updateTask(const ProjectActionItem& task);
    void addDecision(const ProjectDecision& decision);
    void addDocument(const ProjectDocumentRef& document);
    QList<QUuid> teamMemberIDs() const;

    QString sheet() const { return m_sheet; }
    void setSheet(const QString& sheet);
    Q_INVOKABLE void closeSheet() { setSheet({}); }
    QString saveError() const { return m_saveError; }

    // Header actions.
    Q_INVOKABLE void togglePin();
    Q_INVOKABLE void markCompleted();
    Q_INVOKABLE void archiveProject();
    // The project's weekly digest on the clipboard as plain text.
    Q_INVOKABLE void copyWeeklyDigest();

    // Posts the navigation to the meeting.
    Q_INVOKABLE void openMeeting(const QString& meetingID);
    Q_INVOKABLE void unlinkMeeting(const QString& meetingID);

    Q_INVOKABLE void toggleProjectTask(const QString& taskID);
    Q_INVOKABLE void deleteProjectTask(const QString& taskID);
    // Completes or reopens an action item of a linked meeting.
    Q_INVOKABLE void toggleMeetingTask(const QString& meetingID, const QString& itemID);

signals:
    void projectChanged();
    void isDecodingListsChanged();
    void countsChanged();
    void teamChanged();
    void selectedTabChanged();
    void sheetChanged();
    void saveErrorChanged();
    void insightsBusyChanged();
    void reportChanged();
    void reportStreamChanged();

protected:
    // Saves the context; a failure is kept in `saveError`.
    void save();
    DataContext* context() const { return m_context; }
    // Everything derived again from the stored records.
    void reload();

private:
    // Reads the linked meetings again (on a worker for a large store).
    void reloadMeetings();
    // Takes in a save of meetings, or reads them again after one of many.
    void applySavedMeetings(const SavedRecords& records);
    // Shows what the records hold (saved, or unsaved in the context) of the linked meetings on
    // the Meetings tab's rows; whether they concerned any (the other lists are then derived anew).
    bool takeInMeetings(const SavedRecords& records);
    void setReadingMeetings(bool reading);
    void reloadContacts();
    void deriveRows();
    // The rows of the lists of the Decisions, Risks, Milestones and Documents tabs.
    void deriveTabRows();
    void deriveDecisionRows();
    void deriveRiskRows();
    void deriveMilestoneRows();
    void deriveDocumentRows();
    enum class TabRowsList { decisions, risks, milestones, documents };
    // That list's rows, derived first when they were not since the last change.
    template <typename Rows>
    Rows* tabRows(TabRowsList which, Rows& rows)
    {
        deriveIfStale(which);
        return &rows;
    }
    void deriveIfStale(TabRowsList which);
    // Decodes the project's long lists on a worker when some are not decoded yet, then shows the
    // project; whether it started.
    bool decodeLongListsOnWorker();
    std::optional<MacIndexedPDFMetadata> indexedDocument(const ProjectDocumentRef& document) const;
    QString reportScopeKey() const;
    // The record of a linked meeting; none for a meeting not linked to the project.
    std::shared_ptr<Meeting> linkedMeeting(const QString& meetingID) const;

    QPointer<DataContext> m_context;
    std::shared_ptr<Project> m_project;
    QList<std::shared_ptr<Contact>> m_contacts;
    std::shared_ptr<Contact> m_lead;
    QList<std::shared_ptr<Contact>> m_team;
    ProjectDetailTab m_selectedTab = ProjectDetailTab::overview;
    ProjectMeetingRows m_meetingRows;
    ProjectTaskRows m_projectTaskRows;
    MeetingTaskRows m_meetingTaskRows;
    ProjectDecisionRows m_decisionRows;
    KeyedRowsModel m_riskRows;
    KeyedRowsModel m_milestoneRows;
    KeyedRowsModel m_documentRows;
    std::optional<ProjectRisk> m_editingRisk;
    std::optional<ProjectMilestone> m_editingMilestone;
    std::optional<ProjectActionItem> m_editingTask;
    QString m_pdfChatDocumentID;
    bool m_insightsBusy = false;
    std::optional<ProjectStatusReport> m_report;
    QString m_reportError;
    QString m_sheet;
    QString m_saveError;
    bool m_isDecodingLists = false;
    bool m_isReadingMeetings = false;
    // Each tab list's rows: derived with every change once read, else when next read.
    struct TabRows {
        void (MacProjectDetailViewModel::*derive)();
        bool isRead = false;
        bool isStale = true;
    };
    std::array<TabRows, 4> m_tabRows{{
        {&MacProjectDetailViewModel::deriveDecisionRows},
        {&MacProjectDetailViewModel::deriveRiskRows},
        {&MacProjectDetailViewModel::deriveMilestoneRows},
        {&MacProjectDetailViewModel::deriveDocumentRows},
    }};
    std::unique_ptr<StoreListRead<ProjectMeetingItem>> m_meetingRead;
};

}  // namespace tanvo
