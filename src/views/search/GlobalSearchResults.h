#pragma once

// The workspace-wide text search behind the global search view: a plain case-insensitive
// substring test over chosen fields of every meeting, project, note, action item, decision,
// commitment, contact and client, each section ordered by recency and cut to a limit, with the
// titles, subtitles, symbols, tints and destinations of its rows.

#include "views/search/MacGlobalSearchDestination.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tanvo {

class Client;
class Commitment;
class Contact;
class Meeting;
class MosswickNote;
class Project;

struct GlobalSearchRecords {
    QList<std::shared_ptr<Meeting>> meetings;
    QList<std::shared_ptr<Project>> projects;
    QList<std::shared_ptr<MosswickNote>> notes;
    QList<std::shared_ptr<Contact>> contacts;
    QList<std::shared_ptr<Client>> clients;
    QList<std::shared_ptr<Commitment>> commitments;
};

struct GlobalSearchRow {
    QString title;
    QString subtitle;
    QString icon;
    QString tint;  // 6-digit hex
    MacGlobalSearchDestination destination;
};

struct GlobalSearchSection {
    QString title;
    QString icon;
    QString color;  // 6-digit hex
    QList<GlobalSearchRow> rows;
};

namespace GlobalSearchResults {

// The non-empty sections, in the fixed order Meetings, Projects, Notes, Action Items, Decisions,
// Commitments, Contacts, Clients. `query` is the trimmed search text.
QList<GlobalSearchSection> search(const GlobalSearchRecords& records, const QString& query, int perSectionLimit);

// Around the first case-insensitive occurrence of `query`: 60 characters either side, line
// feeds as spaces, trimmed, "…" where cut; nothing when the text lacks the query.
std::optional<QString> matchExcerpt(const QString& text, const QString& query);

QString meetingSubtitle(const Meeting& meeting, const QString& query);
GlobalSearchRow projectRow(const Project& project, const QString& query);
GlobalSearchRow noteRow(const MosswickNote& note, const QString& query);
GlobalSearchRow contactRow(const Contact& contact);
GlobalSearchRow clientRow(const Client& client);
GlobalSearchRow commitmentRow(const Commitment& commitment);

// "N match" / "N matches" + " across your workspace".
QString matchCountText(int count);

// Medium date with short time, and medium date alone, in the user's locale.
QString dateTimeText(const QDateTime& time);
QString dateOnlyText(const QDateTime& time);

}  // namespace GlobalSearchResults

}  // namespace tanvo
