#pragma once

// The workspace of one project: header (identity, status, health, tags and the project
// actions), the tab bar with its counts, the overview (stat cards, progress, schedule, lead and
// team, recent meetings), the linked meetings and the tasks, and which sheet is presented.
// Everything is derived afresh from the store whenever projects, meetings or contacts are
// saved; the list tabs are list models whose rows change in place.
//
// Record edits are saved at once; a failed save keeps the change in the data context and is
// reported in `saveError`. Main thread only.

#include "views/projects/ProjectDetailDerivation.h"
#include "views/shared/KeyedRowsModel.h"

#include "store/DataContext.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <memory>
#include <optional>

namespace tanvo {

class Contact;
class Meeting;
class Project;

class MacProjectDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY projectChanged)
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
    // Each: "id", "name", "initials".
    Q_PROPERTY(QVariantList teamMembers READ teamMembers NOTIFY teamChanged)
    // At most five linked meetings: "meetingID", "title", "dateText", "openCount".
    Q_PROPERTY(QVariantList recentMeetings READ recentMeetings NOTIFY countsChanged)

    // Meetings tab rows: "meetingID", "title", "dayText", "monthText", "durationText" (empty
    // for none), "openText", "decisionsText", "summary".
    Q_PROPERTY(KeyedRowsModel* meetingRows READ meetingRows CONSTANT)
    // Tasks tab rows. Project tasks: "taskID", "title", "assignee", "dueText", "isCompleted",
    // "priorityText", "priorityColor". Meeting tasks: "meetingID", "itemID", "description",
    // "meetingTitle", "assignee", "dueText", "priorityText", "priorityColor".
    Q_PROPERTY(KeyedRowsModel* projectTaskRows READ projectTaskRows CONSTANT)
    Q_PROPERTY(KeyedRowsModel* meetingTaskRows READ meetingTaskRows CONSTANT)

    // The presented sheet: "" none, "edit", "addMilestone", "editMilestone", "addRisk",
    // "editRisk", "addTask", "addDocument", "addDecision", "linkMeeting", "team", "chat",
    // "compose", "pdfChat".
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
    const QList<std::shared_ptr<Meeting>>& linkedMeetings() const { return m_linkedMeetings; }
    const QList<OpenMeetingTask>& openMeetingTasks() const { return m_openMeetingTasks; }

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

    int meetingCount() const { return int(m_linkedMeetings.size()); }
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
    QVariantList teamMembers() const;
    QVariantList recentMeetings() const;

    KeyedRowsModel* meetingRows() { return &m_meetingRows; }
    KeyedRowsModel* projectTaskRows() { return &m_projectTaskRows; }
    KeyedRowsModel* meetingTaskRows() { return &m_meetingTaskRows; }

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
    void countsChanged();
    void teamChanged();
    void selectedTabChanged();
    void sheetChanged();
    void saveErrorChanged();

protected:
    // Saves the context; a failure is kept in `saveError`.
    void save();
    DataContext* context() const { return m_context; }
    // Everything derived again from the stored records.
    void reload();

private:
    void reloadMeetings();
    void reloadContacts();
    void deriveRows();
    std::shared_ptr<Meeting> linkedMeeting(const QString& meetingID) const;

    QPointer<DataContext> m_context;
    std::shared_ptr<Project> m_project;
    QList<std::shared_ptr<Meeting>> m_linkedMeetings;
    QList<OpenMeetingTask> m_openMeetingTasks;
    QList<std::shared_ptr<Contact>> m_contacts;
    std::shared_ptr<Contact> m_lead;
    QList<std::shared_ptr<Contact>> m_team;
    ProjectDetailTab m_selectedTab = ProjectDetailTab::overview;
    KeyedRowsModel m_meetingRows;
    KeyedRowsModel m_projectTaskRows;
    KeyedRowsModel m_meetingTaskRows;
    QString m_sheet;
    QString m_saveError;
};

}  // namespace tanvo
