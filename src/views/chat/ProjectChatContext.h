#pragma once

// What the project chat sheet knows about one project, derived afresh from the store's records on
// every read: the linked meetings (newest first), linked notes, open action items of those
// meetings and open stand-alone tasks, the team, lead and client, decisions, milestones and
// risks in their orders; the header's context line, the fingerprint that tells the prompt cache
// the context changed, and the project-scoped system prompt itself.

#include "models/MeetingValueRecords.h"
#include "models/ProjectValueRecords.h"
#include "views/chat/ChatPrompts.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace tanvo {

class Client;
class Contact;
class Meeting;
class MosswickNote;
class Project;

struct MeetingActionItemRef {
    std::shared_ptr<Meeting> meeting;
    ActionItem item;
};

struct MeetingDecisionRef {
    std::shared_ptr<Meeting> meeting;
    Decision decision;
};

class ProjectChatContext {
public:
    // The records of the sheet's live queries (meetings, contacts and clients in store order,
    // notes newest first).
    struct Records {
        QList<std::shared_ptr<Meeting>> meetings;
        QList<std::shared_ptr<Contact>> contacts;
        QList<std::shared_ptr<Client>> clients;
        QList<std::shared_ptr<MosswickNote>> notes;
    };

    ProjectChatContext(std::shared_ptr<Project> project, Records records);

    const Project& project() const { return *m_project; }

    QList<std::shared_ptr<Meeting>> linkedMeetings() const;
    QList<std::shared_ptr<MosswickNote>> linkedNotes() const;
    QList<MeetingActionItemRef> openActionItems() const;
    QList<ProjectActionItem> openProjectTasks() const;
    QList<std::shared_ptr<Contact>> teamContacts() const;
    std::shared_ptr<Contact> leadContact() const;
    std::shared_ptr<Client> linkedClient() const;
    static QList<MeetingDecisionRef> meetingDecisions(const QList<std::shared_ptr<Meeting>>& meetings);
    QList<ProjectMilestone> sortedMilestones() const;
    QList<ProjectRisk> sortedRisks() const;
    QList<ProjectDecision> sortedProjectDecisions() const;
    qsizetype openRisks() const;
    // Open items grouped by owner (trimmed of horizontal white space; "Unassigned" for none).
    QMap<QString, QList<MeetingActionItemRef>> openItemsByAssignee() const;

    // "2 meetings · 1 note · 3 open tasks · 1 risk · 4 milestones", or "no project context yet".
    QString contextSummaryLine() const;
    // Changes whenever what the prompt says changes; `personaId` is the active persona.
    QString contextFingerprint(const std::optional<QUuid>& personaId) const;
    QString systemPrompt(const std::optional<PersonaPromptText>& persona, const QDateTime& now) const;

    // The project's name, or "Untitled project" when it is empty (not trimmed).
    QString displayName() const;

private:
    std::shared_ptr<Project> m_project;
    Records m_records;
};

}  // namespace tanvo
