#pragma once

// The Chat page's scope (one client, one project, one meeting series, or none) and everything
// derived from it over the page's record lists: the meetings and stand-alone notes the assistant
// may use, the meeting identifiers that bound retrieval, the scope's title and the header's
// context line; the series test that groups recurring meetings; the three orderings; and the
// option lists of the scope pickers. Pure functions of the lists, the scope and the settings
// store (for the inbox meeting); nothing is cached.

#include "models/MeetingValueRecords.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo {

class Client;
class Meeting;
class MosswickNote;
class Project;

struct ChatScope {
    enum class Kind { client, project, meeting };

    // No kind: the scope `none`, the whole workspace.
    std::optional<Kind> kind;
    QUuid id;

    static ChatScope none() { return {}; }
    static ChatScope of(Kind kind, const QUuid& id) { return {kind, id}; }
    bool isNone() const { return !kind; }
    // The identifier when the scope is of `kind`; nothing otherwise (also for `none`).
    std::optional<QUuid> selectedID(Kind other) const;

    bool operator==(const ChatScope& other) const { return kind == other.kind && (!kind || id == other.id); }
};

// One row of a scope picker.
struct ChatScopeOption {
    QUuid id;
    QString title;
    QString subtitle;
    QString icon;
    QString sortKey;

    bool operator==(const ChatScopeOption&) const = default;
};

// An open action item with the title of the meeting it came from.
struct OpenItemRef {
    ActionItem item;
    QString meetingTitle;
};

// The page's live queries, each in its query order: meetings by start time then creation time,
// newest first; notes by last update, newest first; clients and projects by name.
struct ChatRecords {
    QList<std::shared_ptr<Meeting>> meetings;
    QList<std::shared_ptr<MosswickNote>> notes;
    QList<std::shared_ptr<Client>> clients;
    QList<std::shared_ptr<Project>> projects;
};

namespace ChatScopeContext {

// The meetings the assistant may use: every meeting but the inbox meeting, narrowed by the
// scope (a meeting scope takes the whole series of its meeting; a deleted one gives none).
QList<std::shared_ptr<Meeting>> scopedMeetings(const ChatRecords& records, const ChatScope& scope);
// All notes without a scope, the linked notes of a client or project, none for a meeting series.
QList<std::shared_ptr<MosswickNote>> scopedNotes(const ChatRecords& records, const ChatScope& scope);
QSet<QUuid> scopedMeetingIDs(const ChatRecords& records, const ChatScope& scope);

// Whether `candidate` belongs to the series of `anchor`: same id, same recurring group, same
// calendar event, or the same series key with enough shared participants (a one-word generic
// title alone is not enough).
bool isSameMeetingSeries(const Meeting& anchor, const Meeting& candidate);
// A key of exactly one word among "meeting", "call", "sync", "standup", "daily", "weekly",
// "monthly", "review", "checkin", "huddle", "untitled", "event".
bool isGenericSeriesTitle(const QString& key);
// Lower-cased, every character but a-z, 0-9 and the space made a space, words joined by one
// space ("Weekly Sync!" and "weekly   sync" both give "weekly sync").
QString normalizedSeriesKey(const QString& title);

// The scope's name for the scope bar; nothing for `none` or a record that no longer exists.
std::optional<QString> scopeTitle(const ChatRecords& records, const ChatScope& scope);
// "3 meetings · 1 note · 5 open tasks in context"; "0 sources in scope" for a scope with nothing
// in it; nothing without a scope and without meetings and notes.
std::optional<QString> scopeContextSummary(const ChatRecords& records, const ChatScope& scope);
// The same line from its three counts (`hasScope`: the scope is not `none`).
std::optional<QString> contextSummaryOf(qsizetype meetingCount, qsizetype noteCount, qsizetype openTasks, bool hasScope);
// The open action items of `meeting`, as the context line counts them.
qsizetype openTaskCount(const QList<ActionItem>& items);

// Plain text order by Unicode scalar values, no locale rules ("Z" before "a").
bool precedesByScalarValues(const QString& a, const QString& b);

// A meeting's date for ordering and display: its start time, else its creation time.
QDateTime meetingDate(const Meeting& meeting);
// Stable sorts: newest first; by sort key (by scalar values); dated items first, earliest first.
void sortMeetingsNewestFirst(QList<std::shared_ptr<Meeting>>& meetings);
void sortScopeOptionsByKey(QList<ChatScopeOption>& options);
void sortOpenItemsByDueDate(QList<OpenItemRef>& items);

// The pickers' option lists (the inbox meeting never listed nor counted).
QList<ChatScopeOption> clientScopeOptions(const ChatRecords& records);
QList<ChatScopeOption> projectScopeOptions(const ChatRecords& records);
// One option per series, newest series first; a series is named and dated by its newest meeting.
QList<ChatScopeOption> meetingSeriesScopeOptions(const ChatRecords& records);
// "No meetings", "1 meeting", "2 meetings".
QString meetingCountText(qsizetype count);

}  // namespace ChatScopeContext

}  // namespace tanvo
