/*
 * Cuts meetings down to small items and turns these, with a project's tasks and decisions, into
 * list rows for QML. A meeting item is built by fromValues() or fromMeeting() and then shared:
 * task and decision entries hold a pointer to it and a position in its lists, not copies. The
 * setters build a complete new list of entries and hand it to setEntries(), while key() and
 * sameContent() let an old entry be compared with a new one. Row texts are formatted in data(),
 * when a view asks.
 */
#include "views/projects/ProjectDetailRows.h"

#include "models/ActionItemListScan.h"
#include "models/DecisionListScan.h"
#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/FetchedValues.h"
#include "views/projects/ProjectDetailDerivation.h"

#include <QHash>

namespace tanvo {

namespace {

// Takes its list by value, so removing the finished tasks leaves the caller's, such as a meeting's
// own, as it was.
QList<ActionItem> openOf(QList<ActionItem> items)
{
    items.removeIf([](const ActionItem& item) { return item.isCompleted; });
    return items;
}

}  // namespace

const QStringList& ProjectMeetingItem::storedFields()
{
    // The order is a contract with fromValues(), which reads by position: 0 is the id, 2
    // startTime, 7 decisionsJSON. A field put in the middle shifts every later index. projectId,
    // at 8, is not read there.
    static const QStringList fields{QStringLiteral("id"),       QStringLiteral("title"),         QStringLiteral("startTime"),
                                    QStringLiteral("createdAt"), QStringLiteral("audioDuration"), QStringLiteral("summary"),
                                    QStringLiteral("actionItemsJSON"), QStringLiteral("decisionsJSON"), QStringLiteral("projectId")};
    return fields;
}

ProjectMeetingItem ProjectMeetingItem::fromValues(const QVariantList& values)
{
    ProjectMeetingItem item;
    item.id = values.value(0).toUuid();
    item.title = values.value(1).toString();
    // A meeting without a start time is dated by createdAt, at position 3.
    item.date = optionalDateValue(values.value(2)).value_or(values.value(3).toDateTime());
    // A missing duration stays unset instead of turning into 0, so that the row shows no text
    // rather than "0m".
    if (const QVariant duration = values.value(4); duration.isValid() && !duration.isNull())
        item.audioDuration = duration.toDouble();
    // The same cut as in fromMeeting(): with different lengths showsSameAs() would find a change
    // between a stored and a live copy of one long summary.
    item.summary = values.value(5).toString().left(shownSummaryLength);
    item.openItems = openOf(readActionItemList(values.value(6).toString()).value_or(QList<ActionItem>()));
    item.decisions = readDecisionList(values.value(7).toString()).value_or(QList<Decision>());
    return item;
}

ProjectMeetingItem ProjectMeetingItem::fromMeeting(const Meeting& meeting)
{
    ProjectMeetingItem item;
    item.id = meeting.id();
    item.title = meeting.title();
    item.date = meeting.date();
    item.audioDuration = meeting.audioDuration();
    item.summary = meeting.summary().left(shownSummaryLength);
    // The meeting's own decoded lists: decoding their texts again took long for a backlog.
    item.openItems = openOf(meeting.actionItems());
    item.decisions = meeting.decisions();
    return item;
}

// Compares what a meeting row shows. Of the lists only the sizes matter, because the row gives
// just counts: a reworded task leaves the row the same, while finishing one takes openItems from 3
// to 2 and changes it.
bool ProjectMeetingItem::showsSameAs(const ProjectMeetingItem& other) const
{
    return title == other.title && date == other.date && audioDuration == other.audioDuration && summary == other.summary
           && openItems.size() == other.openItems.size() && decisions.size() == other.decisions.size();
}

ProjectMeetingRows::ProjectMeetingRows(QObject* parent)
    : SearchedRows<ProjectMeetingItem>(parent), m_dayFormat(DateFormat::Formatter::withSkeleton(QStringLiteral("d"))),
      m_monthFormat(DateFormat::Formatter::withSkeleton(QStringLiteral("MMM")))
{
    notifyCountChanges(&ProjectMeetingRows::countChanged);
}

QHash<int, QByteArray> ProjectMeetingRows::roleNames() const
{
    return {{MeetingIDRole, "meetingID"},       {TitleRole, "title"},   {DayTextRole, "dayText"},
            {MonthTextRole, "monthText"},       {DurationTextRole, "durationText"}, {OpenTextRole, "openText"},
            {DecisionsTextRole, "decisionsText"}, {SummaryRole, "summary"}};
}

QVariant ProjectMeetingRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ProjectMeetingItem& meeting = *m_entries[index.row()].item;
    // The texts are written here, for the rows made: for thousands of meetings they were written
    // at every change.
    switch (role) {
    case MeetingIDRole: return uuidText(meeting.id);
    case TitleRole: return meeting.title;
    case DayTextRole: return m_dayFormat.format(meeting.date);
    case MonthTextRole: return Text::upperCased(m_monthFormat.format(meeting.date));
    case DurationTextRole: return meeting.audioDuration ? ProjectDetail::meetingDurationText(*meeting.audioDuration) : QString();
    case OpenTextRole:
        return meeting.openItems.isEmpty() ? QString() : QString::number(meeting.openItems.size()) + QStringLiteral(" open");
    case DecisionsTextRole:
        return meeting.decisions.isEmpty() ? QString() : Text::countedNoun(meeting.decisions.size(), QStringLiteral("decision"));
    case SummaryRole: return meeting.summary;
    default: return {};
    }
}

bool MeetingTaskEntry::sameContent(const MeetingTaskEntry& other) const
{
    // The same shared meeting and position need no look at the content, which holds as long as a
    // meeting item is not altered once shared. When a meeting was built anew the pointers differ,
    // and the title and the task itself are compared, so an unchanged task still counts as the
    // same.
    return (meeting == other.meeting && item == other.item)
           || (meeting->title == other.meeting->title && actionItem() == other.actionItem());
}

MeetingTaskRows::MeetingTaskRows(QObject* parent) : KeyedListModel<MeetingTaskEntry>(parent)
{
    notifyCountChanges(&MeetingTaskRows::countChanged);
}

QHash<int, QByteArray> MeetingTaskRows::roleNames() const
{
    return {{MeetingIDRole, "meetingID"},       {ItemIDRole, "itemID"},     {DescriptionRole, "description"},
            {MeetingTitleRole, "meetingTitle"}, {AssigneeRole, "assignee"}, {DueTextRole, "dueText"},
            {PriorityTextRole, "priorityText"}, {PriorityColorRole, "priorityColor"}};
}

QVariant MeetingTaskRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const MeetingTaskEntry& entry = m_entries[index.row()];
    const ActionItem& item = entry.actionItem();
    switch (role) {
    case MeetingIDRole: return uuidText(entry.meeting->id);
    case ItemIDRole: return uuidText(item.id);
    case DescriptionRole: return item.description;
    case MeetingTitleRole: return entry.meeting->title;
    case AssigneeRole: return item.assignee.value_or(QString());
    case DueTextRole: return item.dueDate ? DateFormat::abbreviatedDate(*item.dueDate) : QString();
    // A task without a priority is taken as "normal", which gives the text Normal and the colour
    // 0EA5E9.
    case PriorityTextRole: return ProjectDetail::priorityText(item.priorityRaw.value_or(QStringLiteral("normal")));
    case PriorityColorRole: return ProjectDetail::priorityColorHex(item.priorityRaw.value_or(QStringLiteral("normal")));
    default: return {};
    }
}

void MeetingTaskRows::setMeetings(const QList<ProjectMeetingPointer>& meetings)
{
    QList<MeetingTaskEntry> entries;
    // One entry per open task, in the order of the meetings: with 2, 0 and 1 open tasks the
    // entries are positions 0 and 1 of the first meeting and 0 of the third. Positions refer to
    // openItems, where finished tasks are already gone, not to the meeting's full list.
    for (const ProjectMeetingPointer& meeting : meetings) {
        for (qsizetype i = 0; i < meeting->openItems.size(); ++i)
            entries.append({meeting, i});
    }
    setEntries(std::move(entries), UpdateKind::sameQuery);
}

ProjectTaskRows::ProjectTaskRows(QObject* parent) : KeyedListModel<ProjectTaskEntry>(parent)
{
    notifyCountChanges(&ProjectTaskRows::countChanged);
}

QHash<int, QByteArray> ProjectTaskRows::roleNames() const
{
    return {{TaskIDRole, "taskID"},           {TitleRole, "title"},           {AssigneeRole, "assignee"},
            {DueTextRole, "dueText"},         {IsCompletedRole, "isCompleted"}, {PriorityTextRole, "priorityText"},
            {PriorityColorRole, "priorityColor"}};
}

QVariant ProjectTaskRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ProjectActionItem& task = m_entries[index.row()].task;
    switch (role) {
    case TaskIDRole: return uuidText(task.id);
    case TitleRole: return task.title;
    case AssigneeRole: return task.assignee;
    case DueTextRole: return task.dueDate ? DateFormat::abbreviatedDate(*task.dueDate) : QString();
    case IsCompletedRole: return task.isCompleted;
    case PriorityTextRole: return ProjectDetail::priorityText(task.priorityRaw);
    case PriorityColorRole: return ProjectDetail::priorityColorHex(task.priorityRaw);
    default: return {};
    }
}

void ProjectTaskRows::setTasks(const QList<ProjectActionItem>& tasks)
{
    QList<ProjectTaskEntry> entries;
    entries.reserve(tasks.size());
    // Two tasks can share an identifier; each still gets its own row.
    QHash<QUuid, int> seen;
    // seen[] starts a new id at 0 and counts up after use: ids X, Y, X get 0, 0 and 1. The numbers
    // follow the order of the list, so if the first X goes, the second becomes 0.
    for (const ProjectActionItem& task : tasks)
        entries.append({task, seen[task.id]++});
    setEntries(std::move(entries), UpdateKind::sameQuery);
}

// Headers are keyed by kind alone, which suffices as setDecisions() adds at most one of each. A
// project decision carries its occurrence number, since ids can repeat; a meeting's decision
// carries the meeting's id, so that one decision id in two meetings gives two keys.
ProjectDecisionKey ProjectDecisionEntry::key() const
{
    using Kind = ProjectDecisionKey::Kind;
    switch (kind) {
    case Kind::project: return {kind, {}, projectDecision().id, occurrence};
    case Kind::meeting: return {kind, meeting->id, meetingDecision().id, 0};
    default: return {kind};
    }
}

// Expects an entry of the same kind, as this entry's kind alone decides what is read from both.
bool ProjectDecisionEntry::sameContent(const ProjectDecisionEntry& other) const
{
    using Kind = ProjectDecisionKey::Kind;
    switch (kind) {
    case Kind::project: return projectDecision() == other.projectDecision();
    case Kind::meeting:
        // The date counts here, unlike in MeetingTaskEntry, because a decision row shows its
        // meeting's date.
        return (meeting == other.meeting && decision == other.decision)
               || (meeting->title == other.meeting->title && meeting->date == other.meeting->date
                   && meetingDecision() == other.meetingDecision());
    default: return true;
    }
}

ProjectDecisionRows::ProjectDecisionRows(QObject* parent)
    : KeyedListModel<ProjectDecisionEntry>(parent), m_dateFormat(DateFormat::Formatter::abbreviatedDate(false))
{
    notifyCountChanges(&ProjectDecisionRows::countChanged);
}

QHash<int, QByteArray> ProjectDecisionRows::roleNames() const
{
    return {{KindRole, "kind"},           {LabelRole, "label"},   {DecisionIDRole, "decisionID"},
            {MeetingIDRole, "meetingID"}, {SummaryRole, "summary"}, {RationaleRole, "rationale"},
            {MadeByRole, "madeBy"},       {DateTextRole, "dateText"}, {MeetingTitleRole, "meetingTitle"}};
}

QVariant ProjectDecisionRows::data(const QModelIndex& index, int role) const
{
    using Kind = ProjectDecisionKey::Kind;
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ProjectDecisionEntry& entry = m_entries[index.row()];
    // Headers are answered first: setDecisions() gives them neither a decision nor a meeting to
    // read below.
    if (entry.kind == Kind::projectHeader || entry.kind == Kind::meetingsHeader) {
        switch (role) {
        case KindRole: return QStringLiteral("header");
        case LabelRole: return entry.kind == Kind::projectHeader ? QStringLiteral("PROJECT-LEVEL") : QStringLiteral("FROM MEETINGS");
        // An empty string, not an empty QVariant, which QML would see as undefined. Roles that a
        // kind of row lacks, such as the label on a decision, are answered the same way.
        default: return QString();
        }
    }
    // The texts are written here, for the rows made: a project's meetings may hold thousands.
    if (entry.kind == Kind::project) {
        const ProjectDecision& decision = entry.projectDecision();
        switch (role) {
        case KindRole: return QStringLiteral("decision");
        case DecisionIDRole: return uuidText(decision.id);
        case SummaryRole: return decision.summary;
        case RationaleRole: return decision.rationale;
        case MadeByRole: return decision.madeBy;
        case DateTextRole: return m_dateFormat.format(decision.madeAt);
        default: return QString();
        }
    }
    // Only meeting decisions are left at this point; their date text is that of the meeting.
    const Decision& decision = entry.meetingDecision();
    switch (role) {
    case KindRole: return QStringLiteral("decision");
    case DecisionIDRole: return uuidText(decision.id);
    case MeetingIDRole: return uuidText(entry.meeting->id);
    case SummaryRole: return decision.description;
    case RationaleRole: return decision.context.value_or(QString());
    case MadeByRole: return decision.madeBy.value_or(QString());
    case DateTextRole: return m_dateFormat.format(entry.meeting->date);
    case MeetingTitleRole: return entry.meeting->title;
    default: return QString();
    }
}

void ProjectDecisionRows::setDecisions(const QList<ProjectDecision>& projectDecisions, const QList<ProjectMeetingPointer>& meetings)
{
    using Kind = ProjectDecisionKey::Kind;
    QList<ProjectDecisionEntry> entries;
    if (!projectDecisions.isEmpty())
        entries.append({Kind::projectHeader});
    // One shared list serves all project entries: each holds the pointer and its index, and the
    // last entry to go frees it.
    const auto logged = std::make_shared<const QList<ProjectDecision>>(projectDecisions);
    QHash<QUuid, int> seen;
    for (qsizetype i = 0; i < logged->size(); ++i)
        entries.append({Kind::project, logged, seen[(*logged)[i].id]++, nullptr, i});
    bool meetingHeader = false;
    for (const ProjectMeetingPointer& meeting : meetings) {
        for (qsizetype i = 0; i < meeting->decisions.size(); ++i) {
            // exchange() returns the old value, so the header goes in once, before the first
            // meeting decision, and not at all when no meeting has one. With 2 project decisions
            // and meetings holding 0 and 3, the list is header, 2 rows, header, 3 rows: 7 entries.
            if (!std::exchange(meetingHeader, true))
                entries.append({Kind::meetingsHeader});
            entries.append({Kind::meeting, nullptr, 0, meeting, i});
        }
    }
    setEntries(std::move(entries), UpdateKind::sameQuery);
}

}  // namespace tanvo
