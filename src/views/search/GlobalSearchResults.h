#pragma once

// The workspace-wide text search behind the global search view: a plain case-insensitive
// substring test over chosen fields of every meeting, project, note, action item, decision,
// commitment, contact and client, each section ordered by recency and cut to a limit, with the
// titles, subtitles, symbols, tints and destinations of its rows.
//
// The search is a `GlobalSearchCollector` shown the records one at a time: it keeps only what
// can still be among each section's hits, so a worker can read a large store in parts, each
// part into a collector of its own, and merge them (GlobalSearchScan), and a record list can be
// searched in one go (`search`).

#include "models/SpeakerNames.h"
#include "views/search/MacGlobalSearchDestination.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <compare>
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

// Where a record comes in the order the store delivers its type: a store read in parts gives
// each part's rows in order, part after part.
struct GlobalSearchPlace {
    int part = 0;
    qsizetype row = 0;
    auto operator<=>(const GlobalSearchPlace&) const = default;
};

// One query's search over records shown one at a time. Records of one type are shown in the
// store's order (rising places); what a record needs for the search must be filled (a record
// read from the store with only the searched fields serves). Records are kept only while they
// may be a hit, by reference (nothing is copied out of them until `sections`). The meetings
// shown teach it the names the user gave their speakers, which the commitments of those
// meetings are matched and shown by: show the meetings first.
class GlobalSearchCollector {
public:
    // `query` is the trimmed search text; `speakerNames` those known before any meeting is
    // shown (a part of a store read in parts, after its meetings).
    GlobalSearchCollector(const QString& query, int perSectionLimit, SpeakerNames speakerNames = {});
    ~GlobalSearchCollector();
    GlobalSearchCollector(GlobalSearchCollector&&) noexcept;
    GlobalSearchCollector& operator=(GlobalSearchCollector&&) noexcept;

    // Whether no record can match (an empty query or no room in any section).
    bool isVoid() const;

    void addMeeting(const std::shared_ptr<Meeting>& meeting, GlobalSearchPlace place);
    void addProject(const std::shared_ptr<Project>& project, GlobalSearchPlace place);
    void addNote(const std::shared_ptr<MosswickNote>& note, GlobalSearchPlace place);
    void addContact(const std::shared_ptr<Contact>& contact, GlobalSearchPlace place);
    void addClient(const std::shared_ptr<Client>& client, GlobalSearchPlace place);
    void addCommitment(const std::shared_ptr<Commitment>& commitment, GlobalSearchPlace place);

    // Takes in what `later` collected (for the same query and limit) from records that come
    // after every one this collector was shown, of each type.
    void merge(GlobalSearchCollector&& later);

    // The names the user gave the speakers of the meetings shown so far.
    const SpeakerNames& speakerNames() const;

    // The non-empty sections, in the fixed order Meetings, Projects, Notes, Action Items,
    // Decisions, Commitments, Contacts, Clients.
    QList<GlobalSearchSection> sections() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

namespace GlobalSearchResults {

// The non-empty sections, in the fixed order Meetings, Projects, Notes, Action Items, Decisions,
// Commitments, Contacts, Clients. `query` is the trimmed search text.
QList<GlobalSearchSection> search(const GlobalSearchRecords& records, const QString& query, int perSectionLimit);

// Around the first case-insensitive occurrence of `query`: 60 characters either side, line
// feeds as spaces, trimmed, "…" where cut; nothing when the text lacks the query.
std::optional<QString> matchExcerpt(const QString& text, const QString& query);

// The meeting's date, its project or client, and the excerpt of its summary, notes or transcript
// (with the speakers' names the user gave, without the bold marks of the speaker labels).
QString meetingSubtitle(const Meeting& meeting, const QString& query);
GlobalSearchRow projectRow(const Project& project, const QString& query);
GlobalSearchRow noteRow(const MosswickNote& note, const QString& query);
GlobalSearchRow contactRow(const Contact& contact);
GlobalSearchRow clientRow(const Client& client);
// The promiser by the name the user gave that speaker of the commitment's meeting.
GlobalSearchRow commitmentRow(const Commitment& commitment, const SpeakerNames& speakerNames);

// "N match" / "N matches" + " across your workspace".
QString matchCountText(int count);

// Medium date with short time, and medium date alone, in the user's locale.
QString dateTimeText(const QDateTime& time);
QString dateOnlyText(const QDateTime& time);

}  // namespace GlobalSearchResults

}  // namespace tanvo
