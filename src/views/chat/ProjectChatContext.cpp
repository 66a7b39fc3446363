/*
 * Picks out of the given records what belongs to one project and words it for the chat. The
 * linked...() and open...() methods filter, the sorted...() methods order copies, and the summary
 * line, the fingerprint and the system prompt are composed from their results. Nothing is cached
 * or written back: a result reflects the records passed to the constructor. Raw status, severity
 * and priority texts may hold unknown values, so the helpers at the top map these to a default.
 * The systemPrompt() method joins its sections in a fixed order, with the ground rules near the
 * start and a reminder at the end.
 */
#include "views/chat/ProjectChatContext.h"

#include "analysis/reports/ProjectStatusText.h"
#include "integrations/ExportSupport.h"
#include "models/Client.h"
#include "models/Contact.h"
#include "models/HorizontalSpace.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "views/chat/ChatScope.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tanvo {

namespace {

QString plural(qsizetype count, const QString& noun)
{
    return Text::countedNoun(count, noun);
}

// A lower rank is listed earlier; sortedRisks() compares by it.
int severityRank(const QString& raw)
{
    if (raw == u"critical")
        return 0;
    if (raw == u"high")
        return 1;
    if (raw == u"low")
        return 3;
    return 2;  // medium, and any text that is no severity
}

// Unknown text is worded as medium, in line with its rank of 2, so a risk is listed where its
// printed word suggests.
QString severityWord(const QString& raw)
{
    return riskSeverityFromRaw(raw) ? raw : QStringLiteral("medium");
}

// Unknown text reads as open. This agrees with openRisks() and sortedRisks(), which treat a status
// other than "closed" as not closed.
QString riskStatusWord(const QString& raw)
{
    return riskStatusFromRaw(raw) ? raw : QStringLiteral("open");
}

// The words for a milestone's status and the Markdown checkbox that goes before its title.
struct MilestoneLabel {
    QString label;
    QString box;
};

// Only a completed milestone gets a ticked box. A missed one stays unticked, and an unknown status
// falls back to Upcoming.
MilestoneLabel milestoneLabel(const QString& raw)
{
    if (raw == u"in_progress")
        return {QStringLiteral("In Progress"), QStringLiteral("[ ]")};
    if (raw == u"completed")
        return {QStringLiteral("Completed"), QStringLiteral("[x]")};
    if (raw == u"missed")
        return {QStringLiteral("Missed"), QStringLiteral("[ ]")};
    return {QStringLiteral("Upcoming"), QStringLiteral("[ ]")};
}

// The tag brings its own leading space, so callers append it without a check. Medium and unknown
// priorities yield an empty text and leave the line as it was.
QString priorityTag(const QString& raw)
{
    if (raw == u"low")
        return QStringLiteral(" [Low]");
    if (raw == u"high")
        return QStringLiteral(" [High]");
    return QString();
}

QString meetingTitle(const Meeting& meeting)
{
    return meeting.title().isEmpty() ? QStringLiteral("Untitled meeting") : meeting.title();
}

// Keeps the fraction: 1500 ms become 1.5 s. contextFingerprint() rounds it for meetings and notes
// but not for the project.
double secondsSince1970(const QDateTime& time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

}  // namespace

// The project must not be null, because the methods dereference it without a check.
ProjectChatContext::ProjectChatContext(std::shared_ptr<Project> project, Records records)
    : m_project(std::move(project)), m_records(std::move(records))
{
}

QString ProjectChatContext::displayName() const
{
    return m_project->name().isEmpty() ? QStringLiteral("Untitled project") : m_project->name();
}

// Sorted newest first, and callers rely on it: openActionItems() inherits the order, and the
// prompt takes the first ten as the most recent.
QList<std::shared_ptr<Meeting>> ProjectChatContext::linkedMeetings() const
{
    QList<std::shared_ptr<Meeting>> meetings;
    for (const auto& meeting : m_records.meetings) {
        if (meeting->projectId() == m_project->id())
            meetings.append(meeting);
    }
    ChatScopeContext::sortMeetingsNewestFirst(meetings);
    return meetings;
}

// Keeps the order of the records as given. The prompt describes its first eight as the most
// recently updated, so the caller has to supply the notes in that order.
QList<std::shared_ptr<MosswickNote>> ProjectChatContext::linkedNotes() const
{
    QList<std::shared_ptr<MosswickNote>> notes;
    for (const auto& note : m_records.notes) {
        if (note->projectId() == m_project->id())
            notes.append(note);
    }
    return notes;
}

// Each item is paired with its meeting, so that the prompt can name where it came from. Items
// follow the order of linkedMeetings(), and within a meeting the order in which they are stored.
QList<MeetingActionItemRef> ProjectChatContext::openActionItems() const
{
    QList<MeetingActionItemRef> items;
    for (const auto& meeting : linkedMeetings()) {
        for (const ActionItem& item : meeting->actionItems()) {
            if (!item.isCompleted)
                items.append({meeting, item});
        }
    }
    return items;
}

QList<ProjectActionItem> ProjectChatContext::openProjectTasks() const
{
    QList<ProjectActionItem> tasks;
    for (const ProjectActionItem& task : m_project->standaloneActionItems()) {
        if (!task.isCompleted)
            tasks.append(task);
    }
    return tasks;
}

// The result follows the order of the contact records, not that of the roster. An identifier
// without a contact is dropped, and one listed twice still yields a single contact.
QList<std::shared_ptr<Contact>> ProjectChatContext::teamContacts() const
{
    const QList<QUuid> ids = m_project->teamMemberIDs();
    const QSet<QUuid> team(ids.begin(), ids.end());
    QList<std::shared_ptr<Contact>> contacts;
    for (const auto& contact : m_records.contacts) {
        if (team.contains(contact->id()))
            contacts.append(contact);
    }
    return contacts;
}

// Null both when no lead is set and when the lead's contact is not among the records, so callers
// must check it.
std::shared_ptr<Contact> ProjectChatContext::leadContact() const
{
    const auto id = m_project->leadContactId();
    if (!id)
        return nullptr;
    for (const auto& contact : m_records.contacts) {
        if (contact->id() == *id)
            return contact;
    }
    return nullptr;
}

// Null when no client is linked or its record is not there; systemPrompt() then falls back to the
// client name written on the project.
std::shared_ptr<Client> ProjectChatContext::linkedClient() const
{
    const auto id = m_project->clientId();
    if (!id)
        return nullptr;
    for (const auto& client : m_records.clients) {
        if (client->id() == *id)
            return client;
    }
    return nullptr;
}

// Takes the meetings as an argument, so systemPrompt() can pass the list it has already filtered
// and sorted.
QList<MeetingDecisionRef> ProjectChatContext::meetingDecisions(const QList<std::shared_ptr<Meeting>>& meetings)
{
    QList<MeetingDecisionRef> decisions;
    for (const auto& meeting : meetings) {
        for (const Decision& decision : meeting->decisions())
            decisions.append({meeting, decision});
    }
    return decisions;
}

QList<ProjectMilestone> ProjectChatContext::sortedMilestones() const
{
    QList<ProjectMilestone> milestones = m_project->milestones();
    // Stable, so milestones with equal dates or with none keep the order in which they are stored.
    std::stable_sort(milestones.begin(), milestones.end(), [](const ProjectMilestone& a, const ProjectMilestone& b) {
        // Undated milestones sort as if due in the distant future.
        if (!a.dueDate || !b.dueDate)
            return a.dueDate.has_value() && !b.dueDate.has_value();
        return *a.dueDate < *b.dueDate;
    });
    return milestones;
}

QList<ProjectRisk> ProjectChatContext::sortedRisks() const
{
    QList<ProjectRisk> risks = m_project->risks();
    std::stable_sort(risks.begin(), risks.end(), [](const ProjectRisk& a, const ProjectRisk& b) {
        const bool aClosed = a.statusRaw == u"closed";
        const bool bClosed = b.statusRaw == u"closed";
        // Closed risks go last whatever their severity, and severity decides only within each
        // half. Closed critical, open low and open high come out as open high, open low, closed
        // critical.
        if (aClosed != bClosed)
            return !aClosed;
        return severityRank(a.severityRaw) < severityRank(b.severityRaw);
    });
    return risks;
}

QList<ProjectDecision> ProjectChatContext::sortedProjectDecisions() const
{
    QList<ProjectDecision> decisions = m_project->manualDecisions();
    // Newest first, so that the prompt's limit of 20 drops the oldest decisions.
    std::stable_sort(decisions.begin(), decisions.end(),
                     [](const ProjectDecision& a, const ProjectDecision& b) { return a.madeAt > b.madeAt; });
    return decisions;
}

qsizetype ProjectChatContext::openRisks() const
{
    const QList<ProjectRisk> risks = m_project->risks();
    return std::count_if(risks.begin(), risks.end(), [](const ProjectRisk& risk) { return risk.statusRaw != u"closed"; });
}

QMap<QString, QList<MeetingActionItemRef>> ProjectChatContext::openItemsByAssignee() const
{
    QMap<QString, QList<MeetingActionItemRef>> groups;
    for (const MeetingActionItemRef& ref : openActionItems()) {
        // A missing assignee and one made up only of spaces both go under "Unassigned". Trimming
        // puts " Ana" and "Ana" into one group, but "ana" remains a group of its own because the
        // keys are case-sensitive.
        const QString owner = ref.item.assignee ? trimmedOfHorizontalSpace(*ref.item.assignee) : QString();
        groups[owner.isEmpty() ? QStringLiteral("Unassigned") : owner].append(ref);
    }
    return groups;
}

QString ProjectChatContext::contextSummaryLine() const
{
    QStringList parts;
    // A count of zero makes the condition false, so that part is left out of the line.
    if (const qsizetype meetings = linkedMeetings().size())
        parts.append(plural(meetings, QStringLiteral("meeting")));
    if (const qsizetype notes = linkedNotes().size())
        parts.append(plural(notes, QStringLiteral("note")));
    // Adds the open items of the meetings and the project's own open tasks: 2 and 1 are shown as 3
    // open tasks.
    if (const qsizetype tasks = openActionItems().size() + openProjectTasks().size())
        parts.append(plural(tasks, QStringLiteral("open task")));
    if (const qsizetype risks = openRisks())
        parts.append(plural(risks, QStringLiteral("risk")));
    // Counts milestones of every status, unlike the risks above, where closed ones are left out.
    if (const qsizetype milestones = m_project->milestones().size())
        parts.append(plural(milestones, QStringLiteral("milestone")));
    return parts.isEmpty() ? QStringLiteral("no project context yet") : parts.join(QStringLiteral(" · "));
}

// A text that changes when the prompt should be rebuilt; the chat sheet compares it with the one
// stored beside its cached prompt. It is meant for comparison only and is never shown or parsed
// here.
QString ProjectChatContext::contextFingerprint(const std::optional<QUuid>& personaId) const
{
    // Long texts enter by their length only, which keeps the fingerprint short. An edit that
    // leaves the length unchanged shows up only through updatedAt.
    const auto length = [](const QString& text) { return QString::number(Text::graphemeCount(text)); };
    // Gives "identifier:seconds" for each record, joined by commas, with the time rounded to whole
    // seconds. Linking, unlinking or updating a meeting or note alters this part.
    const auto entries = [](const auto& records) {
        QStringList list;
        for (const auto& record : records)
            list.append(uuidText(record->id()) + u':'
                        + ChatPrompts::shortestDoubleText(std::round(secondsSince1970(record->updatedAt()))));
        return list.join(u',');
    };
    const auto meetings = linkedMeetings();
    const auto notes = linkedNotes();
    const Project& p = *m_project;
    // The separator added below keeps neighbouring values apart: 1 and 23 give "1|23", while 12
    // and 3 give "12|3". A missing persona is written as "default", so that choosing one or going
    // back to none changes the result.
    const QStringList parts{
        uuidText(p.id()),
        p.statusRaw(),
        p.healthRaw(),
        ChatPrompts::shortestDoubleText(p.progress()),
        length(p.milestonesJSON()),
        length(p.risksJSON()),
        length(p.manualDecisionsJSON()),
        length(p.standaloneActionItemsJSON()),
        length(p.documentsJSON()),
        length(p.notes()),
        length(p.aiSummary()),
        ChatPrompts::shortestDoubleText(secondsSince1970(p.updatedAt())),
        QString::number(meetings.size()),
        entries(meetings),
        QString::number(notes.size()),
        entries(notes),
        personaId ? uuidText(*personaId) : QStringLiteral("default"),
    };
    return parts.join(u'|');
}

// Composes the whole prompt as a list of Markdown blocks. Most sections are left out when they
// have no content; the rules, the counts, the project facts, the linked meetings and the reminder
// are always there. The current time is passed in and printed in the header.
QString ProjectChatContext::systemPrompt(const std::optional<PersonaPromptText>& persona, const QDateTime& now) const
{
    const auto dateOnly = [](const QDateTime& time) { return ExportSupport::mediumDate(time); };
    const auto dateTime = [](const QDateTime& time) { return ExportSupport::mediumDateShortTime(time); };
    const Project& p = *m_project;
    const QString name = displayName();
    // Fetched once and shared by the counts and the sections below, so the numbers and the lists
    // rest on the same data.
    const auto meetings = linkedMeetings();
    const auto notes = linkedNotes();
    const auto openItems = openActionItems();
    const auto tasks = openProjectTasks();
    const auto team = teamContacts();
    QStringList blocks;

    // 1. Persona preface.
    if (persona)
        blocks.append(ChatPrompts::personaPreface(*persona));

    // 2. Header and ground rules.
    QStringList header{
        QStringLiteral("You are Tanvo's project assistant. You are operating in **PROJECT-SCOPED MODE** for ONE specific project: **")
            + name + QStringLiteral("**."),
        QString(),
        QStringLiteral("## STRICT GROUND RULES (read before every answer)"),
        QStringLiteral("1. Use **only** the structured project context below. Treat it as the entire universe of facts available to you."),
        QStringLiteral("2. Do **not** mention, summarise, or invent any meeting, decision, action item, person, milestone, risk, "
                       "document, date, or quote that is not explicitly listed in this prompt. If it isn't here, it doesn't exist "
                       "for the purposes of this conversation."),
        QStringLiteral("3. Do **not** use prior knowledge from your training data about real-world projects, companies, products, or "
                       "people — even if names sound familiar. If the project context doesn't say it, you don't know it."),
        QStringLiteral("4. If the user asks for something that isn't in the context (e.g. \"summarize the last few meetings\" when no "
                       "meetings are linked, or \"what did Priya say?\" when Priya isn't in the project), respond with one sentence "
                       "that says exactly what's missing — for example: _\"This project has no linked meetings yet, so I can't "
                       "summarise any.\"_ — and optionally suggest how to add it (link a meeting, add a milestone, etc.). Do **not** "
                       "invent placeholder content to fill the gap."),
        QStringLiteral("5. When you cite something, cite it the way it appears below (meeting titles in quotes, owner @handles, "
                       "decision dates). Never fabricate a citation."),
        QStringLiteral("6. Format every answer as clean Markdown — headings, bullet lists, **bold** for emphasis. Be concise, "
                       "specific, and avoid filler like \"I noticed that…\"."),
        QString(),
        QStringLiteral("Today is ") + dateTime(now) + u'.',
    };
    if (!p.clientName().isEmpty())
        header.append(QStringLiteral("This project is delivered for client: **") + p.clientName() + QStringLiteral("**."));
    blocks.append(header.join(u'\n'));

    // 3. Counts.
    blocks.append(QStringList{
        QStringLiteral("## What you know about this project"),
        QStringLiteral("- Linked meetings: **") + QString::number(meetings.size()) + QStringLiteral("**"),
        QStringLiteral("- Linked standalone notes: **") + QString::number(notes.size()) + QStringLiteral("**"),
        QStringLiteral("- Open action items (across linked meetings + standalone): **") + QString::number(openItems.size() + tasks.size())
            + QStringLiteral("**"),
        QStringLiteral("- Risks logged: **") + QString::number(p.risks().size()) + QStringLiteral("** (of which ")
            + QString::number(openRisks()) + QStringLiteral(" open)"),
        QStringLiteral("- Milestones: **") + QString::number(p.milestones().size()) + QStringLiteral("**"),
        QStringLiteral("- Manual decisions logged: **") + QString::number(p.manualDecisions().size()) + QStringLiteral("**"),
        QStringLiteral("- Documents linked: **") + QString::number(p.documents().size()) + QStringLiteral("**"),
        QStringLiteral("- Team members on roster: **") + QString::number(team.size()) + QStringLiteral("**"),
        QString(),
        QStringLiteral("If a count is 0 above, that category is genuinely empty for this project. Do not invent entries to fill it."),
    }.join(u'\n'));

    // 4. Project facts.
    {
        // Progress is stored as a fraction and rounded to a whole percentage: 0.456 gives 46%.
        QStringList lines{QStringLiteral("## Project"), QStringLiteral("- **Name:** ") + name,
                          QStringLiteral("- **Status:** ") + projectstatus::statusWord(p.statusRaw()),
                          QStringLiteral("- **Health:** ") + projectstatus::healthWord(p.healthRaw()),
                          QStringLiteral("- **Progress:** ") + QString::number(qint64(std::round(p.progress() * 100))) + u'%'};
        if (!p.projectType().isEmpty())
            lines.append(QStringLiteral("- **Type:** ") + p.projectType());
        if (const QStringList tags = p.tags(); !tags.isEmpty())
            lines.append(QStringLiteral("- **Tags:** ") + tags.join(QStringLiteral(", ")));
        if (const auto start = p.startDate())
            lines.append(QStringLiteral("- **Start:** ") + dateOnly(*start));
        if (const auto target = p.targetEndDate()) {
            QString line = QStringLiteral("- **Target end:** ") + dateOnly(*target);
            // The sign picks the wording and is then dropped: 5 gives "5 days remaining", 0 gives
            // "0 days remaining" and -3 gives "3 days overdue". Without a day count the line shows
            // just the date.
            if (const auto days = p.daysUntilTargetEnd()) {
                line += *days >= 0 ? QStringLiteral(" _(") + QString::number(*days) + QStringLiteral(" days remaining)_")
                                   : QStringLiteral(" _(") + QString::number(-*days) + QStringLiteral(" days overdue)_");
            }
            lines.append(line);
        }
        if (const auto actual = p.actualEndDate())
            lines.append(QStringLiteral("- **Actual end:** ") + dateOnly(*actual));
        // A lead without a name is skipped, since the line would otherwise end after its label.
        if (const auto lead = leadContact(); lead && !lead->displayName().isEmpty())
            lines.append(QStringLiteral("- **Project lead:** ") + lead->displayName());
        // The name on the linked client record wins; the one written on the project is used when
        // there is no such record or its name is empty.
        if (const auto client = linkedClient(); client && !client->name().isEmpty())
            lines.append(QStringLiteral("- **Client:** ") + client->name());
        else if (!p.clientName().isEmpty())
            lines.append(QStringLiteral("- **Client:** ") + p.clientName());
        blocks.append(lines.join(u'\n'));
    }

    // 5. Description.
    if (const QString description = Text::trimmed(p.projectDescription()); !description.isEmpty())
        blocks.append(QStringLiteral("## Description\n\n") + description);

    // 6. Team.
    if (!team.isEmpty()) {
        QStringList lines{QStringLiteral("## Team")};
        for (const auto& contact : team) {
            QString line = QStringLiteral("- **") + contact->displayName() + QStringLiteral("**");
            if (!contact->company().isEmpty())
                line += QStringLiteral(" — ") + contact->company();
            // The address is left out when it is also the display name, so it is not printed
            // twice.
            if (!contact->email().isEmpty() && contact->email() != contact->displayName())
                line += QStringLiteral(" (") + contact->email() + u')';
            lines.append(line);
        }
        blocks.append(lines.join(u'\n'));
    }

    // 7. Milestones.
    if (const auto milestones = sortedMilestones(); !milestones.isEmpty()) {
        QStringList lines{QStringLiteral("## Milestones")};
        for (const ProjectMilestone& milestone : milestones) {
            const MilestoneLabel label = milestoneLabel(milestone.statusRaw);
            QString line = QStringLiteral("- ") + label.box + QStringLiteral(" **") + milestone.title + QStringLiteral("** — _") + label.label + u'_';
            if (milestone.dueDate)
                line += QStringLiteral(" (due ") + dateOnly(*milestone.dueDate) + u')';
            if (!milestone.owner.isEmpty())
                line += QStringLiteral(" — owner @") + milestone.owner;
            lines.append(line);
            // The two leading spaces make this a sub-item of the milestone in Markdown; the
            // sections below use the same form for their details.
            if (!milestone.details.isEmpty())
                lines.append(QStringLiteral("  - ") + milestone.details);
        }
        blocks.append(lines.join(u'\n'));
    }

    // 8. Risks.
    if (const auto risks = sortedRisks(); !risks.isEmpty()) {
        QStringList lines{QStringLiteral("## Risks")};
        for (const ProjectRisk& risk : risks) {
            // A risk with severity "high" and an unknown status starts as "- [High/Open]", because
            // both words pass through the fallbacks above before they are capitalised.
            QString line = QStringLiteral("- [") + Text::capitalizedFirst(severityWord(risk.severityRaw)) + u'/'
                           + Text::capitalizedFirst(riskStatusWord(risk.statusRaw)) + QStringLiteral("] **") + risk.title + QStringLiteral("**");
            if (!risk.owner.isEmpty())
                line += QStringLiteral(" — owner @") + risk.owner;
            lines.append(line);
            if (!risk.details.isEmpty())
                lines.append(QStringLiteral("  - ") + risk.details);
            if (!risk.mitigation.isEmpty())
                lines.append(QStringLiteral("  - mitigation: ") + risk.mitigation);
        }
        blocks.append(lines.join(u'\n'));
    }

    // 9. Decisions: the newest 20 entered on the project, then the newest 20 of its meetings.
    {
        // Starts without a heading, unlike the other sections, so that an empty list shows that
        // neither source had a decision.
        QStringList lines;
        const auto manual = sortedProjectDecisions();
        // The limit is the smaller of 20 and the list's size, so a short list is not read past its
        // end.
        for (qsizetype i = 0; i < std::min<qsizetype>(20, manual.size()); ++i) {
            const ProjectDecision& decision = manual.at(i);
            QString line = QStringLiteral("- ") + dateOnly(decision.madeAt) + QStringLiteral(" — ") + decision.summary;
            if (!decision.madeBy.isEmpty())
                line += QStringLiteral(" _(by ") + decision.madeBy + QStringLiteral(")_");
            lines.append(line);
            if (!decision.rationale.isEmpty())
                lines.append(QStringLiteral("  - rationale: ") + decision.rationale);
        }
        QList<MeetingDecisionRef> fromMeetings = meetingDecisions(meetings);
        // Decisions of the same meeting compare as equal, and the stable sort keeps them in the
        // order in which they were recorded.
        std::stable_sort(fromMeetings.begin(), fromMeetings.end(), [](const MeetingDecisionRef& a, const MeetingDecisionRef& b) {
            return ChatScopeContext::meetingDate(*a.meeting) > ChatScopeContext::meetingDate(*b.meeting);
        });
        for (qsizetype i = 0; i < std::min<qsizetype>(20, fromMeetings.size()); ++i) {
            const MeetingDecisionRef& ref = fromMeetings.at(i);
            // The date shown is that of the meeting, the same one the sort above uses.
            QString line = QStringLiteral("- ") + dateOnly(ChatScopeContext::meetingDate(*ref.meeting)) + QStringLiteral(" — ")
                           + ref.decision.description + QStringLiteral(" _(in ") + meetingTitle(*ref.meeting) + QStringLiteral(")_");
            // The optional fields of a meeting's decision are tested for presence first and then
            // for text, so an empty value prints no "by" part either.
            if (ref.decision.madeBy && !ref.decision.madeBy->isEmpty())
                line += QStringLiteral(" _(by ") + *ref.decision.madeBy + QStringLiteral(")_");
            lines.append(line);
            if (ref.decision.context && !ref.decision.context->isEmpty())
                lines.append(QStringLiteral("  - context: ") + *ref.decision.context);
        }
        // One heading covers both sources; a decision from a meeting can be told by its "in" part.
        if (!lines.isEmpty())
            blocks.append(QStringLiteral("## Decisions\n") + lines.join(u'\n'));
    }

    // 10. Open action items of the linked meetings, by owner in plain text order.
    if (!openItems.isEmpty()) {
        QStringList lines{QStringLiteral("## Open commitments (from meetings)")};
        const auto groups = openItemsByAssignee();
        QStringList owners = groups.keys();
        // The map already yields its keys in QString's own order, which compares UTF-16 code
        // units. Sorting again replaces that with the order of precedesByScalarValues.
        std::sort(owners.begin(), owners.end(), ChatScopeContext::precedesByScalarValues);
        for (const QString& owner : owners) {
            lines.append(QStringLiteral("**") + owner + QStringLiteral("**"));
            // Within an owner the items keep the order of openActionItems(), so those from the
            // newest meeting come first.
            for (const MeetingActionItemRef& ref : groups.value(owner)) {
                QString line = QStringLiteral("- ") + ref.item.description;
                if (ref.item.dueDate)
                    line += QStringLiteral(" (due ") + dateOnly(*ref.item.dueDate) + u')';
                // An item without a priority is passed on as empty text and so gets no tag.
                line += priorityTag(ref.item.priorityRaw.value_or(QString()));
                line += QStringLiteral(" _(in ") + meetingTitle(*ref.meeting) + QStringLiteral(")_");
                lines.append(line);
            }
        }
        blocks.append(lines.join(u'\n'));
    }

    // 11. Open stand-alone tasks.
    if (!tasks.isEmpty()) {
        // These tasks are not grouped by owner; the assignee goes on the line itself and is
        // omitted when empty.
        QStringList lines{QStringLiteral("## Open standalone tasks (project-level)")};
        for (const ProjectActionItem& task : tasks) {
            QString line = QStringLiteral("- ") + task.title;
            if (!task.assignee.isEmpty())
                line += QStringLiteral(" — @") + task.assignee;
            if (task.dueDate)
                line += QStringLiteral(" (due ") + dateOnly(*task.dueDate) + u')';
            line += priorityTag(task.priorityRaw);
            lines.append(line);
            if (!task.notes.isEmpty())
                lines.append(QStringLiteral("  - ") + task.notes);
        }
        blocks.append(lines.join(u'\n'));
    }

    // 12. Documents.
    if (const auto documents = p.documents(); !documents.isEmpty()) {
        // Only the title, the link and the notes of a document go into the prompt, not what the
        // document itself says.
        QStringList lines{QStringLiteral("## Documents")};
        for (const ProjectDocumentRef& document : documents) {
            QString line = QStringLiteral("- ") + document.title;
            if (!document.urlString.isEmpty())
                line += QStringLiteral(" — ") + document.urlString;
            lines.append(line);
            if (!document.notes.isEmpty())
                lines.append(QStringLiteral("  - ") + document.notes);
        }
        blocks.append(lines.join(u'\n'));
    }

    // 13 and 14. The AI status report and the project's notes.
    if (const QString summary = Text::trimmed(p.aiSummary()); !summary.isEmpty())
        blocks.append(QStringLiteral("## AI status report (most recent)\n\n") + summary);
    // Trimmed before the test, so notes made up only of white space add no heading without text
    // below it.
    if (const QString projectNotes = Text::trimmed(p.notes()); !projectNotes.isEmpty())
        blocks.append(QStringLiteral("## Project notes\n\n") + projectNotes);

    // 15. Linked notes; every note ends with an empty line, the last one too.
    if (!notes.isEmpty()) {
        QStringList lines{QStringLiteral("## Linked standalone notes (most recently updated first, max 8)")};
        // Of 12 linked notes the first 8 are printed, while the count near the top still says 12.
        for (qsizetype i = 0; i < std::min<qsizetype>(8, notes.size()); ++i) {
            const MosswickNote& note = *notes.at(i);
            lines.append(QStringLiteral("### ") + (note.title().isEmpty() ? QStringLiteral("Untitled note") : note.title())
                         + QStringLiteral(" — updated ") + dateTime(note.updatedAt()));
            if (!note.clientName().isEmpty())
                lines.append(QStringLiteral("- Client: ") + note.clientName());
            // The text is trimmed before it is cut, so white space around it does not use up the
            // limit of 900.
            if (const QString content = Text::trimmed(note.content()); !content.isEmpty())
                lines.append(ChatPrompts::truncated(content, 900));
            // The last of these empty lines leaves the block ending in a newline. Together with
            // the separator between blocks, three newlines precede the next heading.
            lines.append(QString());
        }
        blocks.append(lines.join(u'\n'));
    }

    // 16. Linked meetings.
    if (meetings.isEmpty()) {
        // Unlike the other lists, this one says outright that it is empty and tells the model how
        // to answer a request for a meeting summary.
        blocks.append(QStringLiteral("## Linked meetings\n\nThis project has **no linked meetings yet**. There is nothing to summarise, "
                                     "recap, or quote from. If asked to summarise meetings, say so plainly and suggest the user link a "
                                     "meeting from the Meetings tab."));
    } else {
        QStringList lines{QStringLiteral("## Linked meetings (most recent first, max 10)")};
        // The limit applies only to this section. Decisions and open commitments above are
        // gathered from all linked meetings, so they can name a meeting that is not listed here.
        for (qsizetype i = 0; i < std::min<qsizetype>(10, meetings.size()); ++i) {
            const Meeting& meeting = *meetings.at(i);
            QString title = QStringLiteral("### ") + meetingTitle(meeting) + QStringLiteral(" — ") + dateTime(ChatScopeContext::meetingDate(meeting));
            // A meeting without a known duration keeps a heading with just its title and date.
            if (const auto minutes = meeting.durationMinutes())
                title += QStringLiteral(" · ") + QString::number(*minutes) + QStringLiteral(" min");
            lines.append(title);
            if (const QStringList participants = meeting.participants(); !participants.isEmpty())
                lines.append(QStringLiteral("- Attendees: ") + participants.join(QStringLiteral(", ")));
            if (const QString summary = Text::trimmed(meeting.summary()); !summary.isEmpty())
                lines.append(QStringLiteral("- Summary: ") + ChatPrompts::truncated(summary, 700));
            if (const QList<ActionItem> items = meeting.actionItems(); !items.isEmpty()) {
                // Five items of which two are completed read "3 open / 5 total". A meeting without
                // items gets no such line.
                const auto open = std::count_if(items.begin(), items.end(), [](const ActionItem& item) { return !item.isCompleted; });
                lines.append(QStringLiteral("- Action items: ") + QString::number(open) + QStringLiteral(" open / ")
                             + QString::number(items.size()) + QStringLiteral(" total"));
            }
            // Gives just the number, as the wording of the decisions belongs to the section above.
            if (const qsizetype decisions = meeting.decisions().size())
                lines.append(QStringLiteral("- Decisions logged: ") + QString::number(decisions));
            lines.append(QString());
        }
        blocks.append(lines.join(u'\n'));
    }

    // 17. Reminder.
    blocks.append(QStringList{
        QStringLiteral("## Reminder before you answer"),
        QStringLiteral("- You are answering ONLY about the project **") + name + QStringLiteral("**."),
        QStringLiteral("- Use ONLY the structured context above. Do not pull from your training data, other Tanvo projects, or general knowledge."),
        QStringLiteral("- If the user asks about meetings, decisions, action items, people, or files that are not listed above, say "
                       "plainly that they are not part of this project's context — do NOT fabricate any."),
        QStringLiteral("- When in doubt, say \"I don't have that information for this project\" instead of guessing."),
    }.join(u'\n'));

    // An empty line between blocks keeps each heading apart from the text before it.
    return blocks.join(QStringLiteral("\n\n"));
}

}  // namespace tanvo
