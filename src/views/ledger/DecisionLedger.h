#pragma once

// The decision ledger's data: every decision stored on any meeting, dated, filtered by time
// range, project, client, person and search text, newest first and grouped by calendar month.
// The meetings reach the computation as value snapshots, so it can run on any thread; it reads
// nothing but its arguments and changes nothing.

#include "models/MeetingValueRecords.h"
#include "views/meetings/MeetingListDerivation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo {

// What the ledger keeps of one meeting: nine fields copied from the record as they stand.
struct MeetingSnapshot {
    QUuid id;
    QString title;
    std::optional<QUuid> projectId;
    QString projectName;
    std::optional<QUuid> clientId;
    QString clientName;
    std::optional<QDateTime> startTime;
    QDateTime createdAt;
    QString decisionsJSON;
    // `decisionsJSON` decoded when the snapshot was made (empty when it does not decode), so that
    // a run, which may go over thousands of snapshots, does not decode them again; absent for a
    // snapshot whose decisions are decoded by each run.
    std::optional<QList<Decision>> decodedDecisions;

    // The stored fields a snapshot is made of, in the order `fromValues` takes them.
    static const QStringList& storedFields();
    // With its decisions decoded.
    static MeetingSnapshot fromValues(const QVariantList& values);
    // Fills `decodedDecisions` from `decisionsJSON`.
    void decodeDecisions();
    // The decoded decisions, or `decisionsJSON` decoded now; none when it does not decode.
    std::optional<QList<Decision>> decisions() const;

    // The nine fields; the decoded decisions follow from them.
    bool operator==(const MeetingSnapshot& other) const;
};

using MeetingSnapshotPointer = std::shared_ptr<const MeetingSnapshot>;

// One line of the ledger: a decision with the snapshot of the meeting that holds it.
struct DecisionEntry {
    Decision decision;
    MeetingSnapshotPointer meeting;

    // The meeting's UUID text, ":", the decision's UUID text (73 characters).
    QString id() const;
    // The decision's `createdAt` when later than 1970-01-01 00:00:00 UTC, else the meeting's
    // `startTime`, else the meeting's `createdAt`.
    QDateTime ledgerDate() const;
};

// One month of entries, newest first; its title ("March 2025") is its identity.
struct GroupedSection {
    QString title;
    QList<DecisionEntry> entries;
};

enum class DecisionRange { all, thisWeek, thisMonth, thisQuarter, thisYear };
// "all", "thisWeek", "thisMonth", "thisQuarter", "thisYear".
QString rawValue(DecisionRange range);
std::optional<DecisionRange> decisionRangeFromRaw(QStringView text);
// "All time", "This week", "This month", "This quarter", "This year".
QString label(DecisionRange range);
QList<DecisionRange> allDecisionRanges();

// The period of `range` that contains `now` in the calendar's zone (weeks start on its first
// weekday), from its first instant to the first instant of the next period; none for `all`.
std::optional<DateInterval> dateInterval(DecisionRange range, const QDateTime& now, const ListCalendar& calendar);

struct LedgerFilters {
    DecisionRange range = DecisionRange::all;
    std::optional<QUuid> projectFilter;
    std::optional<QUuid> clientFilter;
    std::optional<QString> personFilter;
    // Already trimmed of white space and line breaks by the caller.
    QString searchText;

    bool operator==(const LedgerFilters&) const = default;
};

struct LedgerResult {
    QList<GroupedSection> grouped;
    // Decisions decoded from all meetings, before any filter.
    qsizetype totalCount = 0;
    // Entries left after every filter.
    qsizetype filteredCount = 0;
};

// Decodes every snapshot's decisions (a list that does not decode adds nothing), filters them,
// sorts them by ledger date (stable: equal dates keep meeting order, then JSON order) and groups
// them by the month titles of `locale` ("MMMM yyyy"; empty: the default locale).
LedgerResult computeLedger(const QList<MeetingSnapshotPointer>& snapshots, const LedgerFilters& filters,
                           const QDateTime& now, const ListCalendar& calendar, const QString& locale = {});

// Whether `text` contains `needle` ignoring letter case (full case folding) with canonically
// equivalent sequences equal and accents significant; an empty needle never matches.
bool localizedCaseInsensitiveContains(QStringView text, QStringView needle);

}  // namespace tanvo
