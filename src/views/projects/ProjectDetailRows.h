#pragma once

// The rows of the project workspace's Meetings and Tasks tabs: the linked meetings newest first,
// the open action items of those meetings in that order, and the project's own tasks in stored
// order. What the workspace keeps of a linked meeting is what its rows, counts and cards show,
// read without the meeting's record; the texts of a row (dates, durations, counts) are written
// only for the rows a view asks for.

#include "models/MeetingValueRecords.h"
#include "models/ProjectValueRecords.h"
#include "platform/DateFormat.h"
#include "views/shared/KeyedListModel.h"
#include "views/shared/SearchedRows.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QQmlEngine>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tanvo {

class Meeting;

struct ProjectMeetingItem {
    QUuid id;
    QString title;
    // The start time, or the creation time without one.
    QDateTime date;
    std::optional<double> audioDuration;
    // The summary's first `shownSummaryLength` characters: the row shows two lines of it.
    QString summary;
    // The action items that are not completed, in stored order (none when the list cannot be
    // read), and the decisions.
    QList<ActionItem> openItems;
    QList<Decision> decisions;

    static constexpr qsizetype shownSummaryLength = 2000;
    // The stored fields an item is made of, in the order `fromValues` takes them.
    static const QStringList& storedFields();
    // From one row of `storedFields()` values, on any thread; or from a record.
    static ProjectMeetingItem fromValues(const QVariantList& values);
    static ProjectMeetingItem fromMeeting(const Meeting& meeting);

    // The workspace searches no meeting.
    bool matches(const QString&) const { return true; }
    bool showsSameAs(const ProjectMeetingItem& other) const;
    // Newest first.
    static bool before(const ProjectMeetingItem& a, const ProjectMeetingItem& b) { return a.date > b.date; }
};

using ProjectMeetingPointer = std::shared_ptr<const ProjectMeetingItem>;

// The Meetings tab: one row per linked meeting, newest first.
class ProjectMeetingRows : public SearchedRows<ProjectMeetingItem> {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        MeetingIDRole = Qt::UserRole + 1,
        TitleRole,
        DayTextRole,
        MonthTextRole,
        DurationTextRole,  // empty for none
        OpenTextRole,
        DecisionsTextRole,
        SummaryRole,
    };
    explicit ProjectMeetingRows(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

signals:
    void countChanged();

private:
    DateFormat::Formatter m_dayFormat;
    DateFormat::Formatter m_monthFormat;
};

// An open action item of a linked meeting; keyed by meeting and item, so an item copied into two
// meetings is two rows.
struct MeetingTaskKey {
    QUuid meetingID;
    QUuid itemID;

    friend bool operator==(const MeetingTaskKey&, const MeetingTaskKey&) = default;
    friend size_t qHash(const MeetingTaskKey& key, size_t seed = 0) { return qHashMulti(seed, key.meetingID, key.itemID); }
};

struct MeetingTaskEntry {
    ProjectMeetingPointer meeting;
    qsizetype item = 0;  // in `meeting->openItems`

    const ActionItem& actionItem() const { return meeting->openItems[item]; }
    MeetingTaskKey key() const { return {meeting->id, actionItem().id}; }
    bool sameContent(const MeetingTaskEntry& other) const;
};

// The Tasks tab's "FROM MEETINGS": the open items of each linked meeting, meetings newest first.
class MeetingTaskRows : public KeyedListModel<MeetingTaskEntry> {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        MeetingIDRole = Qt::UserRole + 1,
        ItemIDRole,
        DescriptionRole,
        MeetingTitleRole,
        AssigneeRole,
        DueTextRole,
        PriorityTextRole,
        PriorityColorRole,
    };
    explicit MeetingTaskRows(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // The open items of `meetings`, in their order; rows that stay keep their place.
    void setMeetings(const QList<ProjectMeetingPointer>& meetings);

signals:
    void countChanged();
};

// One of the project's own tasks; tasks sharing an identifier are told apart by their count.
struct ProjectTaskKey {
    QUuid taskID;
    int occurrence = 0;

    friend bool operator==(const ProjectTaskKey&, const ProjectTaskKey&) = default;
    friend size_t qHash(const ProjectTaskKey& key, size_t seed = 0) { return qHashMulti(seed, key.taskID, key.occurrence); }
};

struct ProjectTaskEntry {
    ProjectActionItem task;
    int occurrence = 0;

    ProjectTaskKey key() const { return {task.id, occurrence}; }
    bool sameContent(const ProjectTaskEntry& other) const { return task == other.task; }
};

// The Tasks tab's "PROJECT TASKS": the project's stand-alone tasks, open and completed, in stored
// order.
class ProjectTaskRows : public KeyedListModel<ProjectTaskEntry> {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TaskIDRole = Qt::UserRole + 1,
        TitleRole,
        AssigneeRole,
        DueTextRole,
        IsCompletedRole,
        PriorityTextRole,
        PriorityColorRole,
    };
    explicit ProjectTaskRows(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    void setTasks(const QList<ProjectActionItem>& tasks);

signals:
    void countChanged();
};

// The Decisions tab: the decisions logged on the project under "PROJECT-LEVEL", then those of
// the linked meetings (meetings newest first, each meeting's in stored order) under "FROM
// MEETINGS"; a heading only above decisions. A decision copied into two meetings is two rows, and
// decisions of the project sharing an identifier are told apart by their count.
struct ProjectDecisionKey {
    enum class Kind { projectHeader, meetingsHeader, project, meeting } kind = Kind::project;
    QUuid meetingID;
    QUuid decisionID;
    int occurrence = 0;

    friend bool operator==(const ProjectDecisionKey&, const ProjectDecisionKey&) = default;
    friend size_t qHash(const ProjectDecisionKey& key, size_t seed = 0)
    {
        return qHashMulti(seed, int(key.kind), key.meetingID, key.decisionID, key.occurrence);
    }
};

struct ProjectDecisionEntry {
    ProjectDecisionKey::Kind kind = ProjectDecisionKey::Kind::project;
    // A project's decision: the project's list and its place there, and its count among those
    // sharing its identifier.
    std::shared_ptr<const QList<ProjectDecision>> projectDecisions;
    int occurrence = 0;
    // A meeting's decision: the meeting and the decision's place in `meeting->decisions`.
    ProjectMeetingPointer meeting;
    qsizetype decision = 0;

    const ProjectDecision& projectDecision() const { return (*projectDecisions)[decision]; }
    const Decision& meetingDecision() const { return meeting->decisions[decision]; }
    ProjectDecisionKey key() const;
    bool sameContent(const ProjectDecisionEntry& other) const;
};

class ProjectDecisionRows : public KeyedListModel<ProjectDecisionEntry> {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // "header" or "decision"
        LabelRole,                    // a heading's text
        DecisionIDRole,
        MeetingIDRole,  // empty for a project-level decision
        SummaryRole,
        RationaleRole,
        MadeByRole,
        DateTextRole,
        MeetingTitleRole,
    };
    explicit ProjectDecisionRows(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // The project's own decisions and those of `meetings`, in their order; rows that stay keep
    // their place.
    void setDecisions(const QList<ProjectDecision>& projectDecisions, const QList<ProjectMeetingPointer>& meetings);

signals:
    void countChanged();

private:
    DateFormat::Formatter m_dateFormat;
};

}  // namespace tanvo
