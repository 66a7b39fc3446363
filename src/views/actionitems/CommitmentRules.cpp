/*
 * Decides which commitments a filter, a person or a search keeps, counts them, and words and
 * colours them for display. One table describes the filters, and the functions of
 * CommitmentFilters read it. The person tests go through fromPerson and toPerson, so what is
 * matched is the name the user sees and not the stored label. tally applies matchesFilter for each
 * filter to each commitment, so the counts agree with the filtered lists. Apart from the filter
 * list, which is built once, nothing is kept between calls.
 */
#include "views/actionitems/CommitmentRules.h"

#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace tanvo {

namespace {

// The texts are read as Latin-1 except emptyTitle, which is read as UTF-8 and so may hold
// characters beyond Latin-1. The colour has no leading #.
struct FilterInfo {
    CommitmentFilter filter;
    const char* raw;
    const char* label;
    const char* symbol;
    const char* color;
    const char* emptyTitle;
};

// The rows must stand in the order of the CommitmentFilter enum, because info uses the enum's
// value as the index. The same order is handed out by allCases. A new filter needs its row at the
// matching place.
constexpr std::array filterTable{
    FilterInfo{CommitmentFilter::overdue, "overdue", "Overdue", "exclamationmark.triangle.fill", "EF4444", "Nothing overdue"},
    FilterInfo{CommitmentFilter::owedToMe, "owedToMe", "Owed to me", "arrow.down.circle.fill", "F59E0B", "No one owes you"},
    FilterInfo{CommitmentFilter::fromMe, "fromMe", "From me", "arrow.up.circle.fill", "8B5CF6", "You haven't promised anything"},
    FilterInfo{CommitmentFilter::all, "all", "All", "tray.full.fill", "06B6D4", "No commitments yet"},
    FilterInfo{CommitmentFilter::resolved, "resolved", "Resolved", "checkmark.seal.fill", "10B981", "No history yet"},
};

const FilterInfo& info(CommitmentFilter filter)
{
    // fromMe has the value 2 and so reads the third row. The index is not checked, so the filter
    // has to be a declared case.
    return filterTable[size_t(filter)];
}

// Finds the run as neighbouring words in the same order. In "anna li smith" the run "li smith" is
// found at start 1, while "anna smith" is not found, since "li" stands between.
bool containsRun(const QStringList& words, const QStringList& run)
{
    // std::equal holds for an empty range, so without this test an empty run would be found in any
    // non-empty list.
    if (run.isEmpty() || run.size() > words.size())
        return false;
    for (qsizetype start = 0; start + run.size() <= words.size(); ++start) {
        if (std::equal(run.begin(), run.end(), words.begin() + start))
            return true;
    }
    return false;
}

// The query comes folded already, so a caller testing several fields folds it once. Searching
// bytes is sound because in UTF-8 no character's bytes start inside another's. An empty query is
// found in any text.
bool containsFolded(const QString& text, const QByteArray& foldedQuery)
{
    return Text::caseFoldedUtf8(text).contains(foldedQuery);
}

}  // namespace

namespace CommitmentFilters {

const QList<CommitmentFilter>& allCases()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<CommitmentFilter> cases = [] {
        QList<CommitmentFilter> list;
        for (const auto& entry : filterTable)
            list.append(entry.filter);
        return list;
    }();
    return cases;
}

QString rawValue(CommitmentFilter filter) { return QString::fromLatin1(info(filter).raw); }

std::optional<CommitmentFilter> fromRawValue(QStringView text)
{
    for (const auto& entry : filterTable) {
        // The match is exact, letter case included: "owedtome" gives no filter.
        if (text == QLatin1String(entry.raw))
            return entry.filter;
    }
    return std::nullopt;
}

QString label(CommitmentFilter filter) { return QString::fromLatin1(info(filter).label); }
QString symbolName(CommitmentFilter filter) { return QString::fromLatin1(info(filter).symbol); }
QString colorHex(CommitmentFilter filter) { return QString::fromLatin1(info(filter).color); }
QString emptyTitle(CommitmentFilter filter) { return QString::fromUtf8(info(filter).emptyTitle); }

}  // namespace CommitmentFilters

namespace CommitmentRules {

QString fromPerson(const Commitment& commitment, const SpeakerNames& names)
{
    // Without any names the stored text is used as it is. Otherwise the meeting id goes along,
    // because a label belongs to the speakers of one meeting.
    return names.isEmpty() ? commitment.fromPerson() : names.person(commitment.meetingId(), commitment.fromPerson());
}

QString toPerson(const Commitment& commitment, const SpeakerNames& names)
{
    return names.isEmpty() ? commitment.toPerson() : names.person(commitment.meetingId(), commitment.toPerson());
}

bool isMe(const QString& person, const QString& userName)
{
    const QString name = Text::lowercased(Text::trimmed(userName));
    // Returned before the words are looked at, so with a blank user name even "me" does not count
    // as the user.
    if (name.isEmpty())
        return false;
    const QString text = Text::lowercased(Text::trimmed(person));
    if (text.isEmpty())
        return false;
    const QStringList nameWords = Text::lowercasedWords(name);
    // For the user "Anna Smith", the person "anna" matches by first name. "Anna Jones" does not:
    // it equals neither text, and its words do not hold the run "anna smith".
    if (text == name || (!nameWords.isEmpty() && text == nameWords.front()))
        return true;
    const QStringList words = Text::lowercasedWords(text);
    // Finds the full name inside a longer text, such as "Anna Smith (Sales)", whose words are
    // anna, smith and sales.
    if (containsRun(words, nameWords))
        return true;
    return std::any_of(words.begin(), words.end(), [](const QString& word) {
        return word == QLatin1String("me") || word == QLatin1String("i") || word == QLatin1String("myself");
    });
}

bool matchesFilter(const Commitment& commitment, CommitmentFilter filter, const QString& userName, const SpeakerNames& names)
{
    // The status is read only where a filter asks for it: it is decoded from the record's text
    // at each read, for every commitment of the store at each count.
    switch (filter) {
    case CommitmentFilter::overdue: return commitment.isOverdue();
    case CommitmentFilter::owedToMe:
        // Only pending promises are still owed, whereas fromMe below keeps the user's promises of
        // any status.
        return commitment.status() == CommitmentStatus::pending && isMe(toPerson(commitment, names), userName);
    case CommitmentFilter::fromMe: return isMe(fromPerson(commitment, names), userName);
    case CommitmentFilter::all: return true;
    case CommitmentFilter::resolved: {
        const CommitmentStatus status = commitment.status();
        // Broken is not counted as resolved; such a commitment stays under all, and under fromMe
        // if the user made it.
        return status == CommitmentStatus::fulfilled || status == CommitmentStatus::cancelled;
    }
    }
    return false;
}

Tally tally(const QList<std::shared_ptr<Commitment>>& commitments, const QString& userName, const SpeakerNames& names)
{
    Tally tally;
    tally.total = commitments.size();
    // The counting loop walks the keys of this hash, so a filter left out here would not be
    // counted at all. It also gives a filter without matches a zero and not a missing entry.
    for (const CommitmentFilter filter : CommitmentFilters::allCases())
        tally.byFilter.insert(filter, 0);
    for (const auto& commitment : commitments) {
        // The filters overlap: a promise of the user's that is overdue raises overdue, fromMe and
        // all. Only values change during the walk, so the iterators stay valid.
        for (auto count = tally.byFilter.begin(); count != tally.byFilter.end(); ++count)
            if (matchesFilter(*commitment, count.key(), userName, names))
                ++count.value();
        // No filter stands for pending alone, so it is counted apart.
        if (commitment->status() == CommitmentStatus::pending)
            ++tally.pending;
        if (commitment->isOverdue())
            ++tally.overdue;
    }
    return tally;
}

bool matchesPerson(const Commitment& commitment, const QString& name, const SpeakerNames& names)
{
    // An empty name matches every promiser.
    return containsFolded(fromPerson(commitment, names), Text::caseFoldedUtf8(name));
}

bool matchesSearch(const Commitment& commitment, const QString& query, const SpeakerNames& names)
{
    const QByteArray folded = Text::caseFoldedUtf8(query);
    // The fields are tested one at a time, so a query has to lie within one of them: "alpha beta"
    // is not found when the title holds "alpha" and the project "beta".
    for (const QString& field : {commitment.text(), fromPerson(commitment, names), toPerson(commitment, names),
                                 commitment.meetingTitle(), commitment.projectName()}) {
        if (containsFolded(field, folded))
            return true;
    }
    return false;
}

QString headerSubtitle(const Tally& tally)
{
    // The total decides, not the pending count: 12 resolved commitments read "12 total · 0
    // pending".
    if (tally.total == 0)
        return QStringLiteral("No commitments yet");
    return QString::number(tally.total) + QStringLiteral(" total \u00B7 ") + QString::number(tally.pending)
           + QStringLiteral(" pending");
}

QString emptyMessage(bool hasAnyCommitment)
{
    return hasAnyCommitment
               ? QStringLiteral("Try changing the filter or searching for a person or project.")
               : QStringLiteral("Once meetings are analysed, verbal promises like \"I'll get back to you Friday\" appear here.");
}

// The switch has no default, so a compiler that warns of unhandled cases points here when a status
// is added. The empty text after it serves a value outside the enum.
QString statusLabel(CommitmentStatus status)
{
    switch (status) {
    case CommitmentStatus::pending: return QStringLiteral("Pending");
    case CommitmentStatus::fulfilled: return QStringLiteral("Fulfilled");
    case CommitmentStatus::broken: return QStringLiteral("Broken");
    case CommitmentStatus::cancelled: return QStringLiteral("Cancelled");
    }
    return {};
}

QString statusSymbol(CommitmentStatus status)
{
    switch (status) {
    case CommitmentStatus::pending: return QStringLiteral("hourglass");
    case CommitmentStatus::fulfilled: return QStringLiteral("checkmark.seal.fill");
    case CommitmentStatus::broken: return QStringLiteral("exclamationmark.triangle.fill");
    case CommitmentStatus::cancelled: return QStringLiteral("xmark.circle.fill");
    }
    return {};
}

QString statusColorHex(CommitmentStatus status)
{
    switch (status) {
    case CommitmentStatus::pending: return QStringLiteral("F59E0B");
    case CommitmentStatus::fulfilled: return QStringLiteral("10B981");
    case CommitmentStatus::broken: return QStringLiteral("EF4444");
    case CommitmentStatus::cancelled: return QStringLiteral("8E8E93");
    }
    return {};
}

QString shownStatusColorHex(const Commitment& commitment)
{
    // The overdue red is the same as that of a broken commitment, while the label and symbol still
    // come from the status.
    return commitment.isOverdue() ? QStringLiteral("EF4444") : statusColorHex(commitment.status());
}

QString dueCapsuleText(const Commitment& commitment, const QDateTime& now, const QString& locale)
{
    if (!commitment.dueDate())
        return {};
    const QString relative = DateFormat::relativeShort(*commitment.dueDate(), now, locale);
    // Measured against the given time and not the clock, so the prefix and the relative text
    // agree. A due time equal to now is not overdue yet, and a fulfilled commitment past its date
    // gets the relative text alone.
    const bool overdue = commitment.status() == CommitmentStatus::pending && *commitment.dueDate() < now;
    return overdue ? QStringLiteral("Overdue \u00B7 ") + relative : relative;
}

}  // namespace CommitmentRules
}  // namespace tanvo
