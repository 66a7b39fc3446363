// The decision ledger: the computation over value snapshots (decoding, dates, the five filters,
// the order and the month groups) and the page's view model over a real store (runs, counts and
// states, what starts a run, the selection and the detail's actions). A computation case is a
// row of snapshots and filters; add one to the table of its behaviour.
#include "LedgerFixture.h"

#include "models/Client.h"
#include "models/Project.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/WorkerPool.h"
#include "store/BackgroundRead.h"
#include "views/ledger/DecisionLedger.h"
#include "views/ledger/DecisionLedgerRows.h"
#include "views/ledger/MacDecisionLedgerViewModel.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTimeZone>

#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Zone and first weekday are set here, so period bounds don't depend on the machine. Monday
// matters to the week range: for Wednesday 14 May 2025 the week starts on 12 May.
const ListCalendar utcCalendar{QTimeZone::utc(), Qt::Monday};

// Builds one immutable meeting for the computation. The edit callback runs last, on the still
// mutable value, so it can override a field set before it, the encoded decisions and the creation
// date included.
MeetingSnapshotPointer snapshot(const QString& title, const QList<Decision>& decisions,
                                const std::optional<QDateTime>& start = utc(2025, 3, 10),
                                const std::function<void(MeetingSnapshot&)>& edit = {})
{
    MeetingSnapshot made;
    // A fresh id per call is what keeps entry ids apart when two snapshots hold the same decision,
    // since an entry's id joins the meeting's id and the decision's.
    made.id = QUuid::createUuid();
    made.title = title;
    made.startTime = start;
    made.createdAt = utc(2025, 1, 1);
    // The decisions are stored as encoded text, so the tests go through the same decoding as a
    // real meeting. A failed encoding leaves an empty string, which the computation counts as no
    // decisions.
    made.decisionsJSON = encodeJsonList(decisions).value_or(QString());
    // The default callback is an empty std::function, and calling one throws, hence the test
    // before the call.
    if (edit)
        edit(made);
    return std::make_shared<const MeetingSnapshot>(made);
}

// Bypasses the encoder: the empty list passed on is encoded first, then the callback replaces that
// text with the given one, malformed or not.
MeetingSnapshotPointer rawSnapshot(const QString& json)
{
    return snapshot(QStringLiteral("raw"), {}, utc(2025, 3, 10), [&](MeetingSnapshot& s) { s.decisionsJSON = json; });
}

// Flattens the month groups into one list in display order. It shows order across groups but not
// where a month begins, so tests of the grouping also look at the sections themselves.
QStringList descriptions(const LedgerResult& result)
{
    QStringList list;
    for (const auto& section : result.grouped)
        for (const auto& entry : section.entries)
            list.append(entry.decision.description);
    return list;
}

// Runs the computation at a set moment, in UTC and with US English titles. The default moment
// matters to the relative ranges; with default filters, decisions from other months and years are
// kept.
LedgerResult compute(const QList<MeetingSnapshotPointer>& snapshots, const LedgerFilters& filters = {},
                     const QDateTime& now = utc(2025, 3, 15))
{
    return computeLedger(snapshots, filters, now, utcCalendar, QStringLiteral("en-US"));
}

}  // namespace

// --- The computation -------------------------------------------------------------------------

// Thousands of decisions over several months: each falls in the month of its local day (in the
// user's zone, whose titles the formatter writes; decisions around midnight at the months' edges
// among them), the months newest first with every decision once, newest first; and the rows made
// of them, in pieces on several threads, are each month's header with its count, then its cards
// in order, the last one marked.
TEST(DecisionLedgerComputation, ThousandsOfDecisionsGroupByTheirLocalMonthAndMakeTheirRowsInOrder)
{
    // The expected months further down are worked out with this same zone, so the test holds the
    // computation to local days wherever it runs.
    const ListCalendar local{QTimeZone::systemTimeZone(), Qt::Monday};
    QList<Decision> decisions;
    // Two decisions an hour apart from 1 January 2025 on, 4,000 of them (into late May).
    for (int i = 0; i < 4000; ++i)
        decisions.append(decision(QStringLiteral("d%1").arg(i), utc(2025, 1, 1).addSecs(1800LL * i)));
    // Around midnight at the months' edges, in the user's zone.
    for (const QDate& first : {QDate(2025, 3, 1), QDate(2025, 4, 1)}) {
        // startOfDay gives the first moment that exists on that day, which need not read 00:00
        // where a clock change skips midnight.
        const QDateTime midnight = first.startOfDay(local.zone);
        // One minute apart from the next entry but in the previous local month. In a zone two
        // hours ahead of UTC, local midnight on 1 March is 22:00 UTC on 28 February, so grouping
        // by UTC would put both entries in February.
        decisions.append(decision(QStringLiteral("before %1").arg(first.month()), midnight.addSecs(-60)));
        decisions.append(decision(QStringLiteral("at %1").arg(first.month()), midnight));
    }
    // The 4,000 series entries and the 4 edge entries make 4,004 decisions, cut into 572 meetings
    // of 7. Meeting order followed by list order is therefore the order of the flat list, which is
    // what lets a stable sort of that list predict the ties.
    QList<MeetingSnapshotPointer> snapshots;
    for (qsizetype from = 0; from < decisions.size(); from += 7)
        snapshots.append(snapshot(QStringLiteral("m%1").arg(from), decisions.mid(from, 7)));

    const LedgerResult result = computeLedger(snapshots, {}, utc(2025, 6, 1), local, QStringLiteral("en-US"));
    // What each decision's local day gives, newest first (ties in meeting and list order).
    QList<Decision> sorted = decisions;
    // The sort must be stable, and the comparison strictly greater, so that decisions made at the
    // same instant stay in the order they were appended.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Decision& a, const Decision& b) { return a.createdAt > b.createdAt; });
    QStringList expectedMonths;
    QList<QStringList> expectedEntries;
    for (const Decision& made : sorted) {
        const QDate day = made.createdAt.toTimeZone(local.zone).date();
        const QString title = QLocale(QLocale::English, QLocale::UnitedStates).monthName(day.month()) + u' ' + QString::number(day.year());
        // Comparing with the last title is enough to detect a new month, because the list is
        // already sorted by date and a month's decisions are contiguous.
        if (expectedMonths.isEmpty() || expectedMonths.last() != title) {
            expectedMonths.append(title);
            expectedEntries.append(QStringList());
        }
        expectedEntries.last().append(made.description);
    }
    QStringList months;
    QList<QStringList> entries;
    for (const GroupedSection& section : result.grouped) {
        months.append(section.title);
        entries.append(QStringList());
        for (const DecisionEntry& entry : section.entries)
            entries.last().append(entry.decision.description);
    }
    EXPECT_EQ(months, (QStringList{"April 2025", "March 2025", "February 2025", "January 2025"}));
    EXPECT_EQ(months, expectedMonths);
    EXPECT_EQ(entries, expectedEntries);
    // The series runs for 4,000 × 1,800 = 7,200,000 seconds, about 83 days, so it ends in March.
    // The midnight entry is then alone in April, and the one a minute before it is March's newest.
    EXPECT_EQ(entries[0], QStringList{QStringLiteral("at 4")});
    EXPECT_EQ(entries[1].first(), QStringLiteral("before 4"));
    // A series entry can fall on this very midnight. It was appended earlier, so the stable order
    // puts it before the edge entry, which stays last in March.
    EXPECT_EQ(entries[1].last(), QStringLiteral("at 3"));
    EXPECT_EQ(entries[2].first(), QStringLiteral("before 3"));

    // The index runs through the flat rows while the loops run through the groups, using one row
    // for a header and one for each card. With 4 months and 4,004 decisions that makes 4,008 rows.
    const QList<DecisionLedgerEntry> rows = DecisionLedgerRows::entriesOf(result.grouped);
    qsizetype at = 0;
    for (const GroupedSection& section : result.grouped) {
        SCOPED_TRACE(section.title.toStdString());
        // An assertion that ends the test, not an expectation, because the next lines index the
        // row and must not run past the end of a list that came out too short.
        ASSERT_LT(at, rows.size());
        EXPECT_EQ(rows[at].kind, DecisionLedgerEntry::Kind::header);
        EXPECT_EQ(rows[at].title, section.title);
        EXPECT_EQ(rows[at].count, section.entries.size());
        ++at;
        for (qsizetype i = 0; i < section.entries.size(); ++i, ++at) {
            ASSERT_LT(at, rows.size());
            EXPECT_EQ(rows[at].kind, DecisionLedgerEntry::Kind::card);
            EXPECT_EQ(rows[at].rowKey, section.entries[i].id());
            EXPECT_EQ(rows[at].isLastInGroup, i + 1 == section.entries.size());
        }
    }
    // The loops check just the rows they reach; this equality is what catches surplus rows after
    // the last group.
    EXPECT_EQ(at, rows.size());
}

TEST(DecisionLedgerComputation, UndecodableListsAddNothingAndCountsTakeEveryDecision)
{
    EXPECT_EQ(compute({}).grouped.size(), 0);
    EXPECT_EQ(compute({}).totalCount, 0);

    const auto good = snapshot(QStringLiteral("Good"), {decision(QStringLiteral("Ship"), utc(2025, 3, 1)),
                                                         decision(QStringLiteral("Hire"), utc(2025, 2, 1))});
    // Four texts that yield no decision: an empty list, a null string, broken JSON, and valid JSON
    // whose object lacks a decision's fields. The good meeting comes last, so a failure in an
    // earlier one must not stop the run or add to either count.
    const auto result = compute({rawSnapshot(QStringLiteral("[]")), rawSnapshot(QString()), rawSnapshot(QStringLiteral("{not json")),
                                 rawSnapshot(QStringLiteral("[{\"id\":\"x\"}]")), good});
    EXPECT_EQ(result.totalCount, 2);
    EXPECT_EQ(result.filteredCount, 2);
    EXPECT_EQ(descriptions(result), (QStringList{"Ship", "Hire"}));

    // The total counts decisions that the filters drop; the shown count never exceeds it.
    LedgerFilters filters;
    filters.searchText = QStringLiteral("ship");
    const auto filtered = compute({good}, filters);
    EXPECT_EQ(filtered.totalCount, 2);
    EXPECT_EQ(filtered.filteredCount, 1);
}

// A decision dated at or before the Unix epoch counts as undated. Its ledger date is then the
// meeting's start, or the meeting's creation date when there is no start. One second past the
// epoch is already a date of its own.
TEST(DecisionLedgerComputation, LedgerDateFallsBackToTheMeetingAtTheEpochAndBefore)
{
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    const QDateTime start = utc(2025, 3, 9, 8);
    const QDateTime created = utc(2025, 1, 5, 7);
    struct Case {
        const char* name;
        QDateTime decisionDate;
        std::optional<QDateTime> meetingStart;
        QDateTime expected;
    } cases[] = {
        {"at the epoch, with a start", epoch, start, start},
        {"before the epoch", epoch.addSecs(-30), start, start},
        {"at the epoch, no start", epoch, std::nullopt, created},
        {"a second after the epoch", epoch.addSecs(1), start, epoch.addSecs(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The creation date is set through the callback because the builder puts the same one on
        // each snapshot, and the case without a start expects this one.
        const auto meeting = snapshot(QStringLiteral("m"), {decision(QStringLiteral("d"), c.decisionDate)}, c.meetingStart,
                                      [&](MeetingSnapshot& s) { s.createdAt = created; });
        const auto result = compute({meeting});
        ASSERT_EQ(result.grouped.size(), 1);
        EXPECT_EQ(result.grouped[0].entries[0].ledgerDate(), c.expected);
    }
}

// A period runs from its first instant to the first instant of the next period, and both belong to
// it. With a moment in May, midnight on 1 July still counts as this quarter, and one second later
// does not.
TEST(DecisionLedgerComputation, RangesKeepTheirPeriodWithBothEndsInside)
{
    const QDateTime now = utc(2025, 5, 14, 10);  // a Wednesday in May
    struct Case {
        DecisionRange range;
        QDateTime date;
        bool kept;
    } cases[] = {
        {DecisionRange::thisMonth, utc(2025, 6, 1, 0, 0, 0), true},    // first instant of the next month
        {DecisionRange::thisMonth, utc(2025, 4, 30, 23, 59, 59), false},
        {DecisionRange::thisMonth, utc(2025, 5, 1, 0, 0, 0), true},
        {DecisionRange::thisQuarter, utc(2025, 4, 1, 0, 0, 0), true},
        {DecisionRange::thisQuarter, utc(2025, 3, 31, 23, 59, 59), false},
        {DecisionRange::thisQuarter, utc(2025, 7, 1, 0, 0, 0), true},
        {DecisionRange::thisQuarter, utc(2025, 7, 1, 0, 0, 1), false},
        {DecisionRange::thisWeek, utc(2025, 5, 12, 0, 0, 0), true},    // Monday
        {DecisionRange::thisWeek, utc(2025, 5, 11, 23, 59, 59), false},
        {DecisionRange::thisYear, utc(2025, 1, 1, 0, 0, 0), true},
        {DecisionRange::thisYear, utc(2024, 12, 31, 23, 0, 0), false},
        {DecisionRange::all, utc(1999, 1, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(rawValue(c.range) + u' ' + c.date.toString(Qt::ISODate)));
        LedgerFilters filters;
        filters.range = c.range;
        const auto result = compute({snapshot(QStringLiteral("m"), {decision(QStringLiteral("d"), c.date)})}, filters, now);
        EXPECT_EQ(result.filteredCount, c.kept ? 1 : 0);
        EXPECT_EQ(result.totalCount, 1);
    }
    // The bounds are also checked directly: May lies in the quarter from 1 April to 1 July. The
    // range for all time has no interval, which is why the result must be tested before it is
    // read.
    const auto quarter = dateInterval(DecisionRange::thisQuarter, now, utcCalendar);
    ASSERT_TRUE(quarter);
    EXPECT_EQ(quarter->start, utc(2025, 4, 1, 0));
    EXPECT_EQ(quarter->end, utc(2025, 7, 1, 0));
    EXPECT_FALSE(dateInterval(DecisionRange::all, now, utcCalendar));
}

// One meeting is linked to a project and a client, the other to neither, so a filter by id must
// drop the second. Each case starts from default filters and sets just what it names.
TEST(DecisionLedgerComputation, ProjectClientPersonAndSearchFilters)
{
    const QUuid projectID = QUuid::createUuid();
    const QUuid clientID = QUuid::createUuid();
    const auto linked = snapshot(QStringLiteral("Planning"),
                                 {decision(QStringLiteral("Adopt Rust"), utc(2025, 3, 3), QStringLiteral("Joanna"),
                                           QStringLiteral("Memory safety matters")),
                                  decision(QStringLiteral("Café opens"), utc(2025, 3, 2), QStringLiteral("  "))},
                                 utc(2025, 3, 10), [&](MeetingSnapshot& s) {
                                     s.projectId = projectID;
                                     s.projectName = QStringLiteral("Atlas");
                                     s.clientId = clientID;
                                     s.clientName = QStringLiteral("Globex Corp");
                                 });
    const auto loose = snapshot(QStringLiteral("Standup"), {decision(QStringLiteral("Keep standups short"), utc(2025, 3, 1))});
    const QList<MeetingSnapshotPointer> all{linked, loose};

    // The maker must contain the filter, not the reverse: "ANN" is found in "Joanna", but "Joanna
    // Smith" is not. A person filter set to empty text keeps nothing, unlike one left unset.
    // Search ignores case but not accents, and it treats an e followed by a combining accent as
    // equal to the single accented letter.
    struct Case {
        const char* name;
        std::function<void(LedgerFilters&)> set;
        QStringList expected;
    } cases[] = {
        {"project", [&](LedgerFilters& f) { f.projectFilter = projectID; }, {"Adopt Rust", "Café opens"}},
        {"another project", [&](LedgerFilters& f) { f.projectFilter = QUuid::createUuid(); }, {}},
        {"client", [&](LedgerFilters& f) { f.clientFilter = clientID; }, {"Adopt Rust", "Café opens"}},
        {"maker contains the filter, any case", [&](LedgerFilters& f) { f.personFilter = QStringLiteral("ANN"); }, {"Adopt Rust"}},
        {"filter longer than the maker", [&](LedgerFilters& f) { f.personFilter = QStringLiteral("Joanna Smith"); }, {}},
        {"empty person keeps nothing", [&](LedgerFilters& f) { f.personFilter = QString(); }, {}},
        {"search in the context", [&](LedgerFilters& f) { f.searchText = QStringLiteral("SAFETY"); }, {"Adopt Rust"}},
        {"search in the client name", [&](LedgerFilters& f) { f.searchText = QStringLiteral("globex"); }, {"Adopt Rust", "Café opens"}},
        {"search in the meeting title", [&](LedgerFilters& f) { f.searchText = QStringLiteral("stand"); }, {"Keep standups short"}},
        {"accents count", [&](LedgerFilters& f) { f.searchText = QStringLiteral("cafe"); }, {}},
        {"decomposed accent matches composed", [&](LedgerFilters& f) { f.searchText = QStringLiteral("cafe\u0301"); }, {"Café opens"}},
        {"filters combine", [&](LedgerFilters& f) { f.projectFilter = projectID; f.searchText = QStringLiteral("rust"); }, {"Adopt Rust"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LedgerFilters filters;
        c.set(filters);
        EXPECT_EQ(descriptions(compute(all, filters)), c.expected);
    }
}

// Newer dates go first whichever meeting holds them, so D from the second meeting leads. A, B and
// C share one instant and keep meeting order, then list order. The year is part of the group,
// which places January 2025 above December 2024.
TEST(DecisionLedgerComputation, NewestFirstStableAndGroupedByMonth)
{
    const QDateTime same = utc(2024, 12, 20);
    const auto first = snapshot(QStringLiteral("First"), {decision(QStringLiteral("A"), same), decision(QStringLiteral("B"), same)});
    const auto second = snapshot(QStringLiteral("Second"), {decision(QStringLiteral("C"), same),
                                                            decision(QStringLiteral("D"), utc(2025, 1, 3))});
    const auto result = compute({first, second});
    EXPECT_EQ(descriptions(result), (QStringList{"D", "A", "B", "C"}));
    ASSERT_EQ(result.grouped.size(), 2);
    EXPECT_EQ(result.grouped[0].title, QStringLiteral("January 2025"));
    EXPECT_EQ(result.grouped[1].title, QStringLiteral("December 2024"));
    EXPECT_EQ(result.grouped[1].entries.size(), 3);

    // One decision stored in two meetings gives two entries of their own.
    const Decision shared = decision(QStringLiteral("Shared"), utc(2025, 2, 2));
    const auto twice = compute({snapshot(QStringLiteral("x"), {shared}), snapshot(QStringLiteral("y"), {shared})});
    ASSERT_EQ(twice.filteredCount, 2);
    const QString a = twice.grouped[0].entries[0].id();
    const QString b = twice.grouped[0].entries[1].id();
    EXPECT_NE(a, b);
    // Two ids of 36 characters and a colon make 73. The meeting's id stands in front and the
    // decision's behind, the form that the page's selection takes as well.
    EXPECT_EQ(a.size(), 73);
    EXPECT_TRUE(a.endsWith(u':' + uuidText(shared.id)));
}

// --- The page's view model -----------------------------------------------------------------

namespace {

std::shared_ptr<Project> newProject(const QString& name)
{
    return Project::make(QUuid::createUuid(), name, std::nullopt, QString(), QStringLiteral("0EA5E9"), QStringLiteral("folder.fill"));
}

// Members are destroyed in reverse order and the base last, so the model goes before the
// notification center and the store it was given. Keep the model declared after the center.
struct LedgerModelFixture : LedgerStore {
    AppNotificationCenter center;
    std::unique_ptr<MacDecisionLedgerViewModel> model;

    // Building the model starts its first run, so whatever that run should find must be stored
    // before this call. A second call replaces the model and leaves earlier references dangling.
    MacDecisionLedgerViewModel& open()
    {
        model = std::make_unique<MacDecisionLedgerViewModel>(context(), center);
        return *model;
    }
    // Needs open() first, as it reads through the model pointer. Assert its result before looking
    // at counts or groups: during a run the model still shows those of the previous one.
    bool settled() { return waitUntil([&] { return !model->isRecomputing(); }); }
};

// Enough meetings for a worker's read, meeting i starting i hours before `day` with one decision;
// answers how many.
int storeMeetingsOfADecisionEach(LedgerModelFixture& fixture, const QDateTime& day)
{
    const int stored = int(BackgroundRead::minimumRecords) + 20;
    for (int i = 0; i < stored; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), day.addSecs(-3600LL * i), std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        meeting->setDecisions({decision(QStringLiteral("Decision %1").arg(i), day.addSecs(-3600LL * i))});
        fixture.context().insert(meeting);
    }
    fixture.context().save();
    return stored;
}

}  // namespace

TEST(DecisionLedgerPage, FirstRunLoadsThenShowsTheEmptyState)
{
    LedgerModelFixture fixture;
    auto& model = fixture.open();
    // Checked before anything is waited for: the run is under way as soon as the model exists, and
    // the page must say it is loading, not that there are no decisions.
    EXPECT_TRUE(model.isRecomputing());
    EXPECT_EQ(model.countLine(), QStringLiteral("Loading\u2026"));
    EXPECT_EQ(model.listState(), QStringLiteral("loading"));
    ASSERT_TRUE(fixture.settled());
    EXPECT_EQ(model.countLine(), QStringLiteral("No decisions yet"));
    EXPECT_EQ(model.listState(), QStringLiteral("empty"));
    EXPECT_EQ(model.emptyTitle(), QStringLiteral("No decisions yet"));
    EXPECT_EQ(model.emptyMessage(), QStringLiteral("Once meetings are analysed, decisions made during them appear here."));
}

TEST(DecisionLedgerPage, CountsAndNoMatches)
{
    LedgerModelFixture fixture;
    QList<Decision> decisions;
    // The first 3 of the 12 descriptions start with "Budget", which gives the "3 shown" below.
    for (int i = 0; i < 12; ++i)
        decisions.append(decision(i < 3 ? QStringLiteral("Budget %1").arg(i) : QStringLiteral("Other %1").arg(i), Dates::now()));
    fixture.addMeeting(QStringLiteral("Review"), Dates::now(), decisions);
    auto& model = fixture.open();
    ASSERT_TRUE(fixture.settled());
    model.setSearchText(QStringLiteral("budget"));
    ASSERT_TRUE(fixture.settled());
    EXPECT_EQ(model.countLine(), QStringLiteral("12 total \u00B7 3 shown"));
    model.setSearchText(QStringLiteral("nothing like it"));
    // While it runs the previous counts stay.
    EXPECT_EQ(model.countLine(), QStringLiteral("12 total \u00B7 3 shown"));
    ASSERT_TRUE(fixture.settled());
    EXPECT_EQ(model.countLine(), QStringLiteral("12 total \u00B7 0 shown"));
    EXPECT_EQ(model.listState(), QStringLiteral("empty"));
    // The list is empty here and in a store without decisions, but the wording differs: the total
    // is still 12, so the page blames the filters.
    EXPECT_EQ(model.emptyTitle(), QStringLiteral("No matches"));
    EXPECT_EQ(model.emptyMessage(), QStringLiteral("Try a different filter or search term."));
}

TEST(DecisionLedgerPage, WhatStartsARun)
{
    LedgerModelFixture fixture;
    const Decision original = decision(QStringLiteral("Go left"), Dates::now());
    auto meeting = fixture.addMeeting(QStringLiteral("Routes"), Dates::now(), {original});
    auto other = fixture.addMeeting(QStringLiteral("Other"), Dates::now().addDays(-1));
    auto& model = fixture.open();
    ASSERT_TRUE(fixture.settled());
    // The generation counter goes up when a run starts, so comparing it with this baseline shows
    // whether a change started one, even if that run has already ended.
    const int runs = model.recomputeGeneration();

    // Spaces and line breaks at the ends of the search text start nothing.
    model.setSearchText(QStringLiteral("  \n"));
    EXPECT_EQ(model.recomputeGeneration(), runs);
    // No check follows at once, but the one after the transcript's save still expects the
    // baseline, so going from blanks back to empty text must not start a run either.
    model.setSearchText(QString());
    // A save that changes nothing the ledger reads starts nothing.
    other->setTranscript(QStringLiteral("words"));
    fixture.context().save();
    EXPECT_EQ(model.recomputeGeneration(), runs);

    // An edit that keeps the stored text's length still shows: the key follows the content.
    Decision edited = original;
    edited.description = QStringLiteral("Go rift");
    // "Go left" and "Go rift" are both 7 characters long, and the copy keeps its id and date. The
    // assertion makes sure the sizes do match, since otherwise a change key built on length alone
    // could pass.
    ASSERT_EQ(encodeJsonList(QList<Decision>{edited})->toUtf8().size(), meeting->decisionsJSON().toUtf8().size());
    meeting->setDecisions({edited});
    fixture.context().save();
    // Read straight after the save, with no wait: the run has to start within the save, and one
    // save starts exactly one.
    EXPECT_EQ(model.recomputeGeneration(), runs + 1);
    ASSERT_TRUE(fixture.settled());
    ASSERT_EQ(model.groupedEntries().size(), 1);
    EXPECT_EQ(model.groupedEntries()[0].entries[0].decision.description, QStringLiteral("Go rift"));

    // So does renaming the meeting.
    meeting->setTitle(QStringLiteral("Roads"));
    fixture.context().save();
    ASSERT_TRUE(fixture.settled());
    EXPECT_EQ(model.groupedEntries()[0].entries[0].meeting->title, QStringLiteral("Roads"));

    // Three quick edits: only the last result stays.
    model.setSearchText(QStringLiteral("r"));
    model.setSearchText(QStringLiteral("ro"));
    model.setSearchText(QStringLiteral("zzz"));
    EXPECT_TRUE(model.isRecomputing());
    ASSERT_TRUE(fixture.settled());
    EXPECT_EQ(model.filteredCount(), 0);
    EXPECT_EQ(model.totalDecisionCount(), 1);
}

// Meetings go by start, latest first, and those without a start come last, whatever the order of
// insertion. One added while the page is open takes its place in that order, not at the end.
TEST(DecisionLedgerPage, MeetingOrderAndNewMeetingsFollowTheQuery)
{
    LedgerModelFixture fixture;
    const QDateTime day = Dates::now();
    fixture.addMeeting(QStringLiteral("No start"), std::nullopt, {decision(QStringLiteral("n"), day)});
    fixture.addMeeting(QStringLiteral("Older"), day.addDays(-2), {decision(QStringLiteral("o"), day)});
    auto& model = fixture.open();
    ASSERT_TRUE(fixture.settled());
    fixture.addMeeting(QStringLiteral("Newer"), day.addDays(-1), {decision(QStringLiteral("w"), day)});
    ASSERT_TRUE(fixture.settled());
    QStringList order;
    for (const auto& snapshot : model.snapshots())
        order.append(snapshot->title);
    EXPECT_EQ(order, (QStringList{"Newer", "Older", "No start"}));
    // Equal ledger dates keep the meeting order.
    QStringList shown;
    for (const auto& entry : model.groupedEntries()[0].entries)
        shown.append(entry.decision.description);
    EXPECT_EQ(shown, (QStringList{"w", "o", "n"}));
}

TEST(DecisionLedgerPage, ALargeStoreIsReadOnAWorkerAndKeepsTheSavesMadeMeanwhile)
{
    LedgerModelFixture fixture;
    // Meeting i starts i hours back and holds one decision; one more meeting starts later.
    const QDateTime day = Dates::now();
    const int stored = storeMeetingsOfADecisionEach(fixture, day);

    auto& model = fixture.open();
    EXPECT_TRUE(model.isLoading());
    // Being empty right after construction shows that the constructor did not read the store
    // itself.
    EXPECT_TRUE(model.snapshots().isEmpty()) << "the meetings were read on the main thread";
    EXPECT_EQ(model.countLine(), QStringLiteral("Loading\u2026"));
    EXPECT_EQ(model.listState(), QStringLiteral("loading"));
    // Saved while the worker reads: applied once its snapshots are in, each meeting as its last
    // save left it (one renamed after it was added, one deleted).
    fixture.addMeeting(QStringLiteral("Added"), day.addSecs(3600), {decision(QStringLiteral("Newest"), day.addSecs(3600))});
    fixture.addMeeting(QStringLiteral("Gone"), day.addSecs(1800), {decision(QStringLiteral("Dropped"), day.addSecs(1800))});
    // Both meetings change again before the waiting starts, so the ledger has to end up with their
    // last state. Had the deletion been lost, the total would be two above the stored number, not
    // one.
    for (const auto& meeting : fixture.context().fetch<Meeting>()) {
        if (meeting->title() == u"Added")
            meeting->setTitle(QStringLiteral("Latest"));
        else if (meeting->title() == u"Gone")
            fixture.context().remove(meeting);
    }
    fixture.context().save();
    ASSERT_TRUE(fixture.settled());

    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.totalDecisionCount(), stored + 1);
    // One arg() call fills both places, because QString::arg replaces each occurrence of the
    // lowest numbered marker.
    EXPECT_EQ(model.countLine(), QStringLiteral("%1 total \u00B7 %1 shown").arg(stored + 1));
    ASSERT_EQ(model.snapshots().size(), stored + 1);
    // The meeting query's order, the saved one first.
    EXPECT_EQ(model.snapshots().front()->title, QStringLiteral("Latest"));
    // Meeting 0 starts at the reference time, an hour after meeting 1 and an hour before the added
    // one. That puts it second, and the meeting with the highest number last.
    EXPECT_EQ(model.snapshots()[1]->title, QStringLiteral("Meeting 0"));
    EXPECT_EQ(model.snapshots().back()->title, QStringLiteral("Meeting %1").arg(stored - 1));
    EXPECT_EQ(model.groupedEntries().front().entries.front().decision.description, QStringLiteral("Newest"));
}

TEST(DecisionLedgerPage, ALedgerLeftWhileItsReadRunsLetsTheReadFinishOnItsOwn)
{
    LedgerModelFixture fixture;
    const int stored = storeMeetingsOfADecisionEach(fixture, Dates::now());
    // Left at once, again and again: the reads still running finish after their ledgers are gone
    // and touch nothing of them (a sanitizer build tells a read that does).
    for (int time = 0; time < 3; ++time) {
        auto left = std::make_unique<MacDecisionLedgerViewModel>(fixture.context(), fixture.center);
        // The model must still be loading at this point, or dropping it would not leave a read
        // running.
        ASSERT_TRUE(left->isLoading());
        left.reset();
    }
    auto& model = fixture.open();
    ASSERT_TRUE(fixture.settled());
    // The order matters: first the workers finish, then the event loop delivers whatever they
    // queued for this thread. The other way round, a late result could be queued after the events
    // had been handled and go unnoticed.
    WorkerPool::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.isLoading());
    // The total is that of one reading, so nothing from the three dropped ledgers was added to
    // this one.
    EXPECT_EQ(model.totalDecisionCount(), stored);
}

TEST(DecisionLedgerPage, SelectionDetailAndActions)
{
    LedgerModelFixture fixture;
    auto project = fixture.insert(newProject(QStringLiteral("Atlas")));
    auto client = fixture.insert(Client::create(QStringLiteral("Globex"), {}, {}, {}));
    fixture.context().save();
    const Decision chosen = decision(QStringLiteral("Adopt Rust"), utc(2025, 3, 3, 14, 5), QStringLiteral("Joanna"),
                                     QStringLiteral("Because"));
    auto meeting = fixture.addMeeting(QStringLiteral("Planning"), utc(2025, 3, 3), {chosen, decision(QStringLiteral("Other"), utc(2025, 3, 2))},
                                      [&](Meeting& m) {
                                          m.setProjectId(project->id());
                                          m.setProjectName(project->name());
                                          m.setClientId(client->id());
                                          m.setClientName(client->name());
                                      });
    auto& model = fixture.open();
    ASSERT_TRUE(fixture.settled());
    // The selection takes the entry id, the meeting's and the decision's ids joined by a colon. A
    // decision's id alone would not tell apart two meetings that hold the same decision.
    const QString id = uuidText(meeting->id()) + u':' + uuidText(chosen.id);
    model.select(id);
    ASSERT_TRUE(model.hasSelection());
    EXPECT_EQ(model.detailDescription(), QStringLiteral("Adopt Rust"));
    EXPECT_EQ(model.detailMadeBy(), QStringLiteral("Joanna"));
    EXPECT_TRUE(model.isMadeByClickable());
    EXPECT_TRUE(model.detailWhen().contains(QStringLiteral("2025")));
    EXPECT_TRUE(model.hasDetailProject());
    EXPECT_TRUE(model.hasDetailClient());
    EXPECT_EQ(model.detailContext(), QStringLiteral("Because"));

    // The maker becomes the person filter, the range goes back to all time, the rest stays.
    model.chooseProject(uuidText(project->id()));
    model.setSearchText(QStringLiteral("rust"));
    model.setRange(DecisionRange::thisWeek);
    model.showPerson();
    EXPECT_EQ(model.personFilterText(), QStringLiteral("Joanna"));
    EXPECT_EQ(model.range(), DecisionRange::all);
    EXPECT_TRUE(model.isProjectFilterActive());
    EXPECT_EQ(model.searchText(), QStringLiteral("rust"));
    EXPECT_EQ(model.selectedID(), id);
    model.clearPersonFilter();
    model.showClient();
    EXPECT_EQ(model.clientChipTitle(), QStringLiteral("Globex"));

    // Opening posts the meeting's upper-case id.
    QVariantMap posted;
    fixture.center.addObserver(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting), nullptr,
                               [&](const QVariantMap& info) { posted = info; });
    model.openSourceMeeting();
    // The map is compared with no wait, so the observer must have been called before
    // openSourceMeeting() returned. Comparing the whole map also means that an extra key would
    // fail.
    EXPECT_EQ(posted, (QVariantMap{{QStringLiteral("meetingID"), uuidText(meeting->id())}}));

    // A range that hides the selected decision keeps the selection.
    model.setRange(DecisionRange::thisWeek);
    ASSERT_TRUE(fixture.settled());
    EXPECT_TRUE(model.hasSelection());

    // Deleting the decision elsewhere drops the selection; so does deleting the meeting.
    meeting->setDecisions({decision(QStringLiteral("Other"), utc(2025, 3, 2))});
    fixture.context().save();
    EXPECT_FALSE(model.hasSelection());
    // Range and search must be cleared first, as the remaining decision is from March 2025 and
    // does not contain "rust". The project and client filters can stay, since its meeting has
    // both.
    model.setRange(DecisionRange::all);
    model.setSearchText(QString());
    ASSERT_TRUE(fixture.settled());
    ASSERT_EQ(model.filteredCount(), 1);
    // The id is read from the shown entry because the replacement decision was made in place and
    // no variable holds it.
    model.select(uuidText(meeting->id()) + u':' + uuidText(model.groupedEntries()[0].entries[0].decision.id));
    ASSERT_TRUE(model.hasSelection());
    fixture.context().remove(meeting);
    fixture.context().save();
    EXPECT_FALSE(model.hasSelection());
    ASSERT_TRUE(fixture.settled());
    EXPECT_EQ(model.totalDecisionCount(), 0);
}

TEST(DecisionLedgerPage, MenusAndChipTitles)
{
    LedgerModelFixture fixture;
    auto zeta = fixture.insert(newProject(QStringLiteral("zeta")));
    fixture.insert(newProject(QStringLiteral("Alpha 10")));
    fixture.insert(newProject(QStringLiteral("Alpha 9")));
    fixture.insert(Client::create(QString(), QStringLiteral("ops@x.io"), {}, {}));
    fixture.insert(Client::create(QString(), QString(), {}, {}));
    fixture.context().save();
    auto& model = fixture.open();
    QStringList names;
    for (const QVariant& option : model.projectOptions())
        names.append(option.toMap().value(QStringLiteral("name")).toString());
    // Numbers inside names compare by value. Plain character order would put "Alpha 10" first,
    // since 1 comes before 9, and the insertion order is different again. The options are read
    // without waiting for the first run.
    EXPECT_EQ(names, (QStringList{"Alpha 9", "Alpha 10", "zeta"}));
    QStringList clients;
    for (const QVariant& option : model.clientOptions())
        clients.append(option.toMap().value(QStringLiteral("name")).toString());
    EXPECT_EQ(clients.size(), 2);
    EXPECT_TRUE(clients.contains(QStringLiteral("ops@x.io")));
    EXPECT_TRUE(clients.contains(QStringLiteral("Unnamed Client")));

    EXPECT_EQ(model.projectChipTitle(), QStringLiteral("All projects"));
    model.chooseProject(uuidText(zeta->id()));
    EXPECT_EQ(model.projectChipTitle(), QStringLiteral("zeta"));
    // A deleted project: the chip falls back to its title but stays active.
    fixture.context().remove(zeta);
    fixture.context().save();
    // The chip finds its title among the existing projects, while the filter keeps the chosen id.
    // It therefore stays active until an empty id is passed to chooseProject().
    EXPECT_EQ(model.projectChipTitle(), QStringLiteral("All projects"));
    EXPECT_TRUE(model.isProjectFilterActive());
    model.chooseProject(QString());
    EXPECT_FALSE(model.isProjectFilterActive());
    model.setRangeRaw(QStringLiteral("nonsense"));
    EXPECT_EQ(model.rangeRaw(), QStringLiteral("all"));
}
