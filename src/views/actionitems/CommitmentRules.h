#pragma once

// What the Commitments page lists, counts and shows for a commitment: the five filters of its
// chips, the test that a person named in a commitment is the user, the person narrowing, the
// search, the header's figures, and the status and due-date looks of a row and the detail.
// Pure functions of the records, the names the user gave their meetings' speakers, the user's
// name and the current time.

#include "models/Commitment.h"
#include "models/SpeakerNames.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tanvo {

enum class CommitmentFilter { overdue, owedToMe, fromMe, all, resolved };

namespace CommitmentFilters {
// In chip order.
const QList<CommitmentFilter>& allCases();
// "overdue", "owedToMe", "fromMe", "all", "resolved".
QString rawValue(CommitmentFilter filter);
std::optional<CommitmentFilter> fromRawValue(QStringView text);
QString label(CommitmentFilter filter);       // "Overdue", "Owed to me", ...
QString symbolName(CommitmentFilter filter);
QString colorHex(CommitmentFilter filter);    // 6 hex digits
QString emptyTitle(CommitmentFilter filter);  // "Nothing overdue", ...
}  // namespace CommitmentFilters

namespace CommitmentRules {

// The promiser and the recipient as every list and pane shows them, and as the filters, the
// person narrowing and the search read them: a speaker label of the commitment's meeting that
// the user named reads as that name.
QString fromPerson(const Commitment& commitment, const SpeakerNames& names);
QString toPerson(const Commitment& commitment, const SpeakerNames& names);

// Whether `person` names the user called `userName` (trimmed; a blank name means nobody is the
// user): the person's text, trimmed and lower-cased, equals the name or its first name, holds
// the whole name as a run of words, or holds one of the words "me", "i" and "myself". Words are
// runs of letters and digits, so names such as "James", "Amelia" or "Li Wei" are not the user.
bool isMe(const QString& person, const QString& userName);
bool matchesFilter(const Commitment& commitment, CommitmentFilter filter, const QString& userName, const SpeakerNames& names);
// The promiser contains `name`, compared without letter case (accents count).
bool matchesPerson(const Commitment& commitment, const QString& name, const SpeakerNames& names);
// `query` (already trimmed, not empty) is found without letter case in the promise, either
// person, the meeting title or the project name.
bool matchesSearch(const Commitment& commitment, const QString& query, const SpeakerNames& names);

// What the page counts: how many commitments each filter holds, how many there are, how many are
// pending (texts that name no status count as pending) and how many overdue. One pass over the
// records: thousands of them, visited once for each figure, cost more in reaching each record
// again than in the tests themselves.
struct Tally {
    QHash<CommitmentFilter, qsizetype> byFilter;
    qsizetype total = 0;
    qsizetype pending = 0;
    qsizetype overdue = 0;
};
Tally tally(const QList<std::shared_ptr<Commitment>>& commitments, const QString& userName, const SpeakerNames& names);
// "No commitments yet", or "12 total · 3 pending".
QString headerSubtitle(const Tally& tally);
// The empty list's message: whether any record exists decides.
QString emptyMessage(bool hasAnyCommitment);

// The status looks: "Pending", "hourglass", "F59E0B", ...; the platform's gray is "8E8E93".
QString statusLabel(CommitmentStatus status);
QString statusSymbol(CommitmentStatus status);
QString statusColorHex(CommitmentStatus status);
// The colour a row or the detail draws its status in: red while overdue, else the status colour.
QString shownStatusColorHex(const Commitment& commitment);
// The due capsule: "Overdue · " before the relative due text while overdue.
QString dueCapsuleText(const Commitment& commitment, const QDateTime& now, const QString& locale = {});

}  // namespace CommitmentRules
}  // namespace tanvo
