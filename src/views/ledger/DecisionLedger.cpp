/*
 * Turns meeting snapshots into month sections: computeLedger() pairs each decision with its
 * meeting, drops entries one filter after another, sorts the rest by date and cuts the sorted run
 * at month borders. Entries share their meeting's snapshot through a pointer, so texts and ids are
 * read from there and not copied per decision. Text filters compare folded bytes, with the needle
 * prepared before the entries are tested. The time range and the month borders both come from the
 * calendar passed in.
 */
#include "views/ledger/DecisionLedger.h"

#include "models/DecisionListScan.h"
#include "platform/DateFormat.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/FetchedValues.h"

#include <QHash>

#include <algorithm>

namespace tanvo {

namespace {

// Built on first use; C++ initialises a static local once even when several threads arrive
// together.
const QDateTime& unixEpoch()
{
    static const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return epoch;
}

// Composing first makes "é" as one code point and as "e" plus a combining accent yield the same
// bytes, while a plain "e" stays different. Both sides of a comparison must pass through here. A
// byte search is enough afterwards, because a valid UTF-8 needle cannot match from the middle of a
// character.
QByteArray foldedForMatching(QStringView text)
{
    return Text::caseFoldedUtf8(text.toString().normalized(QString::NormalizationForm_C));
}

// The needle is folded once per run; each candidate text once per test.
bool containsFolded(QStringView text, const QByteArray& foldedNeedle)
{
    // The empty check is needed because QByteArray::contains() finds an empty needle in any text.
    return !foldedNeedle.isEmpty() && foldedForMatching(text).contains(foldedNeedle);
}

}  // namespace

// --- Values --------------------------------------------------------------------------------

const QStringList& MeetingSnapshot::storedFields()
{
    // fromValues() reads by position, so a field added, removed or moved here needs the same
    // change in its indices.
    static const QStringList fields{
        QStringLiteral("id"),        QStringLiteral("title"),      QStringLiteral("projectId"),
        QStringLiteral("projectName"), QStringLiteral("clientId"), QStringLiteral("clientName"),
        QStringLiteral("startTime"), QStringLiteral("createdAt"),  QStringLiteral("decisionsJSON"),
    };
    return fields;
}

MeetingSnapshot MeetingSnapshot::fromValues(const QVariantList& values)
{
    MeetingSnapshot snapshot;
    // QList::value() gives an invalid QVariant past the end, so a short list leaves null or empty
    // fields instead of reading out of bounds.
    snapshot.id = values.value(0).toUuid();
    snapshot.title = values.value(1).toString();
    snapshot.projectId = optionalUuidValue(values.value(2));
    snapshot.projectName = values.value(3).toString();
    snapshot.clientId = optionalUuidValue(values.value(4));
    snapshot.clientName = values.value(5).toString();
    snapshot.startTime = optionalDateValue(values.value(6));
    snapshot.createdAt = values.value(7).toDateTime();
    snapshot.decisionsJSON = values.value(8).toString();
    snapshot.decodeDecisions();
    return snapshot;
}

void MeetingSnapshot::decodeDecisions()
{
    // A failed decode is stored as an empty list, not as an absent one. The optional is therefore
    // set either way, and decisions() does not try the same text again.
    decodedDecisions = readDecisionList(decisionsJSON).value_or(QList<Decision>());
}

std::optional<QList<Decision>> MeetingSnapshot::decisions() const
{
    // The stored list wins over the text, so code that changes `decisionsJSON` afterwards has to
    // call decodeDecisions() again.
    if (decodedDecisions)
        return decodedDecisions;
    return readDecisionList(decisionsJSON);
}

bool MeetingSnapshot::operator==(const MeetingSnapshot& other) const
{
    // Decisions are compared as JSON text, so two lists that differ only in formatting count as
    // different.
    return id == other.id && title == other.title && projectId == other.projectId && projectName == other.projectName
           && clientId == other.clientId && clientName == other.clientName && startTime == other.startTime
           && createdAt == other.createdAt && decisionsJSON == other.decisionsJSON;
}

QString DecisionEntry::id() const
{
    // The ledger's rows use this text as the card's key and match the selection against it, so
    // both depend on its form.
    return uuidText(meeting->id) + u':' + uuidText(decision.id);
}

QDateTime DecisionEntry::ledgerDate() const
{
    // The comparison is strict: a timestamp of exactly zero counts as no date and falls through to
    // the meeting's.
    if (decision.createdAt.isValid() && decision.createdAt > unixEpoch())
        return decision.createdAt;
    return meeting->startTime.value_or(meeting->createdAt);
}

// --- Range ---------------------------------------------------------------------------------

QString rawValue(DecisionRange range)
{
    switch (range) {
    case DecisionRange::all: return QStringLiteral("all");
    case DecisionRange::thisWeek: return QStringLiteral("thisWeek");
    case DecisionRange::thisMonth: return QStringLiteral("thisMonth");
    case DecisionRange::thisQuarter: return QStringLiteral("thisQuarter");
    case DecisionRange::thisYear: return QStringLiteral("thisYear");
    }
    return {};
}

std::optional<DecisionRange> decisionRangeFromRaw(QStringView text)
{
    // The match is exact, including case: "thisweek" gives none. A range has to be in
    // allDecisionRanges() to be found.
    for (DecisionRange range : allDecisionRanges()) {
        if (rawValue(range) == text)
            return range;
    }
    return std::nullopt;
}

QString label(DecisionRange range)
{
    switch (range) {
    case DecisionRange::all: return QStringLiteral("All time");
    case DecisionRange::thisWeek: return QStringLiteral("This week");
    case DecisionRange::thisMonth: return QStringLiteral("This month");
    case DecisionRange::thisQuarter: return QStringLiteral("This quarter");
    case DecisionRange::thisYear: return QStringLiteral("This year");
    }
    return {};
}

QList<DecisionRange> allDecisionRanges()
{
    return {DecisionRange::all, DecisionRange::thisWeek, DecisionRange::thisMonth, DecisionRange::thisQuarter,
            DecisionRange::thisYear};
}

std::optional<DateInterval> dateInterval(DecisionRange range, const QDateTime& now, const ListCalendar& calendar)
{
    const QDate today = calendar.dayOf(now);
    // None makes computeLedger() skip the date filter, here as for `all`.
    if (!today.isValid())
        return std::nullopt;
    QDate first;
    QDate next;
    switch (range) {
    case DecisionRange::all:
        return std::nullopt;
    case DecisionRange::thisWeek: {
        // Days since the week began. With today 3 (Wednesday) and a first weekday of 7, (3 - 7 +
        // 7) % 7 = 3 days back; with today 7 and a first weekday of 1, it is 6. Adding 7 keeps the
        // dividend positive, since % in C++ keeps the sign.
        const int back = (today.dayOfWeek() - int(calendar.firstWeekday) + 7) % 7;
        first = today.addDays(-back);
        next = first.addDays(7);
        break;
    }
    case DecisionRange::thisMonth:
        first = QDate(today.year(), today.month(), 1);
        next = first.addMonths(1);
        break;
    case DecisionRange::thisQuarter:
        // Integer division finds the quarter: August gives 3 * (7 / 3) + 1 = 7, so the quarter
        // starts in July.
        first = QDate(today.year(), 3 * ((today.month() - 1) / 3) + 1, 1);
        next = first.addMonths(3);
        break;
    case DecisionRange::thisYear:
        first = QDate(today.year(), 1, 1);
        next = first.addYears(1);
        break;
    }
    // Both ends are looked up as starts of a day instead of adding hours, because a period with a
    // clock change is not a whole multiple of 24 hours.
    const QDateTime start = calendar.startOfDay(first);
    const QDateTime end = calendar.startOfDay(next);
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    return DateInterval{start, end};
}

// --- Matching ------------------------------------------------------------------------------

bool localizedCaseInsensitiveContains(QStringView text, QStringView needle)
{
    // Folds the needle on each call; loops over many texts should fold it once and use
    // containsFolded(), as computeLedger() does.
    return containsFolded(text, foldedForMatching(needle));
}

// --- The computation -----------------------------------------------------------------------

LedgerResult computeLedger(const QList<MeetingSnapshotPointer>& snapshots, const LedgerFilters& filters,
                           const QDateTime& now, const ListCalendar& calendar, const QString& locale)
{
    QList<DecisionEntry> entries;
    entries.reserve(snapshots.size() * 2);
    for (const MeetingSnapshotPointer& snapshot : snapshots) {
        const auto decisions = snapshot->decisions();
        if (!decisions)
            continue;
        for (const Decision& decision : *decisions)
            entries.append({decision, snapshot});
    }
    LedgerResult result;
    result.totalCount = entries.size();

    if (const auto interval = dateInterval(filters.range, now, calendar)) {
        entries.removeIf([&](const DecisionEntry& entry) { return !interval->contains(entry.ledgerDate()); });
    }
    if (filters.projectFilter) {
        // A meeting without a project has an empty optional, which is unequal to a set filter, so
        // its entries go too. The client filter works the same way.
        entries.removeIf([&](const DecisionEntry& entry) { return entry.meeting->projectId != filters.projectFilter; });
    }
    if (filters.clientFilter) {
        entries.removeIf([&](const DecisionEntry& entry) { return entry.meeting->clientId != filters.clientFilter; });
    }
    if (filters.personFilter) {
        // This is a substring test, so "ann" also keeps "Joanna". A filter that is set but empty
        // matches nobody and removes every entry.
        const QByteArray person = foldedForMatching(*filters.personFilter);
        entries.removeIf([&](const DecisionEntry& entry) {
            return !containsFolded(entry.decision.madeBy.value_or(QString()), person);
        });
    }
    // An empty search has to skip this step, since an empty needle matches nothing and would clear
    // the ledger.
    if (!filters.searchText.isEmpty()) {
        // The search text is one needle, not split into words, and has to occur whole within a
        // single one of the fields below.
        const QByteArray search = foldedForMatching(filters.searchText);
        entries.removeIf([&](const DecisionEntry& entry) {
            const Decision& decision = entry.decision;
            const MeetingSnapshot& meeting = *entry.meeting;
            return !(containsFolded(decision.description, search)
                     || containsFolded(decision.madeBy.value_or(QString()), search)
                     || containsFolded(decision.context.value_or(QString()), search)
                     || containsFolded(meeting.title, search) || containsFolded(meeting.projectName, search)
                     || containsFolded(meeting.clientName, search));
        });
    }

    // Each entry's date once, then a stable sort on it.
    struct Dated {
        // Sorting these small pairs avoids moving whole entries about; `index` leads back to the
        // entry.
        qint64 dateMs;
        qsizetype index;
    };
    QList<Dated> order;
    order.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        order.append({entries[i].ledgerDate().toMSecsSinceEpoch(), i});
    std::stable_sort(order.begin(), order.end(), [](const Dated& a, const Dated& b) { return a.dateMs > b.dateMs; });

    // One title per calendar month, formatted once by the run's own formatter. The dates come
    // sorted, so the month is worked out (in the calendar's zone) only where an entry leaves the
    // last one's: per entry, the zone's conversion was most of a run over a hundred thousand.
    const DateFormat::Formatter monthFormat = DateFormat::Formatter::withPattern(QStringLiteral("MMMM yyyy"), locale);
    QHash<int, QString> monthTitles;
    QHash<QString, qsizetype> sectionOf;
    // The current month as a half-open span, start included and end excluded. It means nothing
    // until the first entry sets it, which `section < 0` forces.
    qint64 monthStartMs = 0;
    qint64 monthEndMs = 0;
    qsizetype section = -1;
    for (const Dated& dated : order) {
        DecisionEntry& entry = entries[dated.index];
        if (section < 0 || dated.dateMs < monthStartMs || dated.dateMs >= monthEndMs) {
            const QDateTime date = entry.ledgerDate();
            const QDate day = calendar.dayOf(date);
            const QDate firstDay(day.year(), day.month(), 1);
            monthStartMs = calendar.startOfDay(firstDay).toMSecsSinceEpoch();
            monthEndMs = calendar.startOfDay(firstDay.addMonths(1)).toMSecsSinceEpoch();
            // A distinct number per month: December 2024 gives 24300 and January 2025 gives 24301.
            const int month = day.year() * 12 + day.month();
            auto title = monthTitles.constFind(month);
            if (title == monthTitles.constEnd())
                title = monthTitles.insert(month, monthFormat.format(date));
            // Sections are found by title, so months whose titles read the same share one section
            // and titles stay unique. The header rows build their keys from them.
            auto found = sectionOf.constFind(*title);
            if (found == sectionOf.constEnd()) {
                found = sectionOf.insert(*title, result.grouped.size());
                result.grouped.append({*title, {}});
            }
            section = *found;
        }
        // Each index occurs once in `order`, so no entry is read again after it is moved out.
        result.grouped[section].entries.append(std::move(entry));
    }
    // Moving entries out empties them but leaves the list's length, so this still counts what
    // passed the filters.
    result.filteredCount = entries.size();
    return result;
}

}  // namespace tanvo
