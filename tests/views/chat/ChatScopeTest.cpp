// What a chat scope takes in: meeting series (by group, calendar event, or series key and shared
// participants, a generic one-word title alone not being enough), the inbox meeting never in
// scope, the linked notes of a client or project, the context line and the scope's title.
// Add a row to a table for a new case.
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "views/chat/ChatScope.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Two table-driven tests call the static functions of ChatScopeContext on records built in memory.
// Each row runs under its own SCOPED_TRACE with EXPECT checks, so a failing row is named and the
// later rows still run. The rows of the second test share one set of records, so changing a
// meeting's tasks or links there shifts the expected counts of several rows. Start times are whole
// days after this fixed date, never the current time.
const QDateTime monday(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

// Each call gives a fresh id, so two records with equal titles are still different meetings and
// can match only by the series rules.
std::shared_ptr<Meeting> meeting(const QString& title, const QString& participants = QString(), int day = 0)
{
    auto record = Meeting::create(QUuid::createUuid(), title, monday.addDays(day), std::nullopt, MeetingStatus::completed, {}, QString(), {});
    record->setParticipantsString(participants);
    return record;
}

// Only the completed flag matters here: the context line counts open tasks, so a completed one
// must add nothing.
ActionItem item(bool completed)
{
    ActionItem result = ActionItem::make(QStringLiteral("Task"));
    result.isCompleted = completed;
    return result;
}

}  // namespace

TEST(ChatScope, MeetingSeries)
{
    struct Case {
        const char* name;
        std::shared_ptr<Meeting> anchor;
        std::shared_ptr<Meeting> candidate;
        bool same;
    };
    // The title differs from the candidate's "Planning", so this row can match only through the
    // group name set next.
    auto grouped = meeting(QStringLiteral("Q3 planning"));
    grouped->setRecurringGroupName(QStringLiteral("Planning"));
    // The titles differ on purpose, leaving the shared event id as the only link. A later row uses
    // the same two titles without ids and expects no match, so two absent ids must not count as
    // equal.
    auto eventA = meeting(QStringLiteral("One"));
    auto eventB = meeting(QStringLiteral("Two"));
    eventA->setCalendarEventId(QStringLiteral("event-1"));
    eventB->setCalendarEventId(QStringLiteral("event-1"));
    const QUuid group = QUuid::createUuid();
    auto groupA = meeting(QStringLiteral("Alpha"));
    auto groupB = meeting(QStringLiteral("Beta"));
    groupA->setRecurringGroupId(group);
    groupB->setRecurringGroupId(group);
    // In the first row case, the exclamation mark and repeated spaces must not affect the key, and
    // Bob is one of two names on each side, also matched without case. In the last row both titles
    // are punctuation only, and two empty keys must not make a series.
    const Case cases[] = {
        {"key and half the names shared", meeting(QStringLiteral("Weekly Sync!"), QStringLiteral("Ann, Bob")),
         meeting(QStringLiteral("weekly   sync"), QStringLiteral("bob, Cy")), true},
        {"key but no names shared", meeting(QStringLiteral("Weekly sync"), QStringLiteral("Ann, Bob, Cy")),
         meeting(QStringLiteral("Weekly sync"), QStringLiteral("Dee")), false},
        {"a generic word without names", meeting(QStringLiteral("Standup")), meeting(QStringLiteral("Standup")), false},
        {"two words without names", meeting(QStringLiteral("Design review")), meeting(QStringLiteral("Design review")), true},
        {"the group name wins over the title", grouped, meeting(QStringLiteral("Planning")), true},
        {"the same calendar event", eventA, eventB, true},
        {"empty calendar events do not match", meeting(QStringLiteral("One")), meeting(QStringLiteral("Two")), false},
        {"the same recurring group", groupA, groupB, true},
        {"an empty key", meeting(QStringLiteral("!!!")), meeting(QStringLiteral("???")), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChatScopeContext::isSameMeetingSeries(*row.anchor, *row.candidate), row.same);
    }
}

TEST(ChatScope, ScopedRecordsAndTheContextLine)
{
    auto client = std::make_shared<Client>();
    client->setName(QStringLiteral("Acme"));
    auto project = std::make_shared<Project>();
    // The empty name makes the project row expect the fallback title "Untitled project".
    project->setName(QString());

    auto forClient = meeting(QStringLiteral("Kick-off"), QString(), 1);
    forClient->setClientId(client->id());
    forClient->setActionItems({item(false), item(true)});
    auto other = meeting(QStringLiteral("Other"), QString(), 2);
    other->setActionItems({item(false), item(false)});
    auto inbox = meeting(QStringLiteral("Inbox"), QString(), 3);
    // The location marks this meeting as the inbox. It is also linked to the client below, so the
    // client row's count of 1 proves the inbox is left out there too.
    inbox->setLocation(QStringLiteral("__parlwise.inbox__"));
    inbox->setClientId(client->id());

    auto clientNote = std::make_shared<MosswickNote>();
    clientNote->setClientId(client->id());
    auto projectNote = std::make_shared<MosswickNote>();
    projectNote->setProjectId(project->id());
    auto secondProjectNote = std::make_shared<MosswickNote>();
    secondProjectNote->setProjectId(project->id());

    const ChatRecords records{{inbox, other, forClient}, {clientNote, projectNote, secondProjectNote}, {client}, {project}};
    struct Case {
        const char* name;
        ChatScope scope;
        qsizetype meetings;
        qsizetype notes;
        std::optional<QString> summary;
        std::optional<QString> title;
    };
    // Without a scope, two open tasks of "Other" and one of "Kick-off" make 3. Parts that count
    // zero are dropped from the line, as in "2 notes in context"; when all are zero under a scope,
    // it reads "0 sources in scope".
    const Case cases[] = {
        {"no scope: everything but the inbox", ChatScope::none(), 2, 3, QStringLiteral("2 meetings · 3 notes · 3 open tasks in context"),
         std::nullopt},
        {"a client", ChatScope::of(ChatScope::Kind::client, client->id()), 1, 1,
         QStringLiteral("1 meeting · 1 note · 1 open task in context"), QStringLiteral("Acme")},
        {"a project with notes only", ChatScope::of(ChatScope::Kind::project, project->id()), 0, 2, QStringLiteral("2 notes in context"),
         QStringLiteral("Untitled project")},
        {"a meeting series admits no notes", ChatScope::of(ChatScope::Kind::meeting, other->id()), 1, 0,
         QStringLiteral("1 meeting · 2 open tasks in context"), QStringLiteral("Other")},
        {"a deleted meeting", ChatScope::of(ChatScope::Kind::meeting, QUuid::createUuid()), 0, 0, QStringLiteral("0 sources in scope"),
         std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChatScopeContext::scopedMeetings(records, row.scope).size(), row.meetings);
        EXPECT_EQ(ChatScopeContext::scopedNotes(records, row.scope).size(), row.notes);
        EXPECT_EQ(ChatScopeContext::scopeContextSummary(records, row.scope), row.summary);
        EXPECT_EQ(ChatScopeContext::scopeTitle(records, row.scope), row.title);
    }
    // With no scope and no records there is no line at all, unlike the deleted meeting's row,
    // which still gets a text.
    EXPECT_FALSE(ChatScopeContext::scopeContextSummary({}, ChatScope::none()));
}
