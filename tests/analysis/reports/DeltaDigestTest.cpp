// The week-over-week delta digest: scope keys, the stored form, fingerprints and counts, the
// report week, the snapshot built from meetings, commitments, projects and the store's earlier
// meetings, the fact sheet and the highlights against golden texts (en_US, UTC), and the
// service's generation through the scripted model.

#include "analysis/reports/DeltaDigestText.h"
#include "analysis/reports/DeltaSnapshotBuilder.h"
#include "analysis/reports/MacDeltaDigestService.h"
#include "analysis/reports/ReportCalendar.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Json.h"
#include "store/ActionItemsInbox.h"

#include "analysis/AnalysisTestSupport.h"
#include "analysis/reports/ReportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

using namespace tanvo;
using namespace tanvo::test;
using MeetingList = QList<std::shared_ptr<Meeting>>;

namespace {

// Each section is written even when it has nothing in it, so a snapshot without changes has a
// fixed, non-empty fingerprint. The five bars inside the brackets separate the six lists of
// project changes.
const QString emptyFingerprint = QStringLiteral("a:0:0:0:0:0|nc:|bc:|fc:|pr:[|||||]|sd:|rs:");

// By default the risk is open and was created on December 1, before the week these tests report
// on. A test that wants it to count as new passes a later creation date.
ProjectRisk risk(const QString& title, const QString& severity, const QString& status = QStringLiteral("open"),
                 const QDateTime& created = at(QStringLiteral("2026-12-01 09:00")),
                 std::optional<QDateTime> resolved = std::nullopt)
{
    ProjectRisk value;
    value.title = title;
    value.severityRaw = severity;
    value.statusRaw = status;
    value.createdAt = created;
    value.resolvedAt = resolved;
    return value;
}

// The title is fixed because the tests tell milestones apart by status and due date. The due date
// has to be given explicitly, even when there is none.
ProjectMilestone milestone(const QString& status, std::optional<QDateTime> due)
{
    ProjectMilestone value;
    value.title = QStringLiteral("M");
    value.statusRaw = status;
    value.dueDate = due;
    return value;
}

// Every call makes a new id. Two snapshots built from separate calls therefore have different
// fingerprints even when all their texts agree, and tests that need known ids set them afterwards.
CommitmentRef ref(const QString& text, const QString& from = {}, const QString& to = {})
{
    return {QUuid::createUuid(), text, from, to, std::nullopt, QString(), std::nullopt, QString()};
}

// A snapshot with something in every section, for the two writers.
DeltaSnapshot richSnapshot(const DeltaScope& scope)
{
    DeltaSnapshot s;
    s.scope = scope;
    s.weekStart = at(QStringLiteral("2026-12-14 00:00"));
    s.weekEnd = at(QStringLiteral("2026-12-21 00:00"));
    // In order: the change in meetings, the meetings this week, the change in decisions, the
    // change in added action items, and the items closed this week. The report below shows them as
    // 5 and +3, -2, 0 and 4.
    s.activity = {3, 5, -2, 0, 4};
    // Three shapes of commitment: with a giver and a receiver, with a receiver only, and with
    // neither. The writers have to leave out the dash and the arrow where the name is empty.
    s.newCommitments = {ref("Send deck", "Ann", "Bob"), ref("Call vendor", "", "Cleo"), ref("Plain")};
    s.brokenCommitments = {ref("Ship v2", "Dan", "Eve")};
    s.fulfilledCommitments = {ref("Paid invoice", "Fay", "Gus")};
    // The second severity is not a known one, and the report shows it as Medium.
    s.projectChanges.newRisks = {risk("Vendor slip", "critical"), risk("Odd", "weird")};
    // Four risks, one more than the report names, so the golden text shows the full count beside a
    // shortened list.
    s.projectChanges.criticalOpenRisks = {risk("R1", "high"), risk("R2", "critical"), risk("R3", "high"),
                                          risk("R4", "high")};
    s.projectChanges.resolvedRisks = {risk("Old risk", "low", "closed")};
    // An upcoming milestone gets no line of its own in the report. The completed ones are given as
    // a number, so they need neither distinct titles nor due dates.
    s.projectChanges.newMilestones = {milestone("upcoming", at(QStringLiteral("2026-12-30 00:00")))};
    s.projectChanges.completedMilestones = {milestone("completed", std::nullopt), milestone("completed", std::nullopt)};
    ProjectDecision decision;
    decision.summary = QStringLiteral("Go with plan B");
    s.projectChanges.newDecisions = {decision};
    SeriesDelta weekly;
    weekly.meetingId = QUuid::createUuid();
    weekly.title = QStringLiteral("Weekly sync");
    weekly.resolved = {"a", "b"};
    weekly.newItems = {"c"};
    weekly.joined = {"ann", "zed"};
    // This series has nothing but a person who dropped out. The report still lists its title with
    // nothing after the dash, and the highlights leave it out.
    SeriesDelta quiet;
    quiet.meetingId = QUuid::createUuid();
    quiet.title = QStringLiteral("Empty");
    quiet.dropped = {"old"};
    s.seriesDeltas = {weekly, quiet};
    // The first date is the new start, which the report prints. The second is the time of the
    // edit, which the fingerprint uses and the texts do not show.
    s.rescheduled = {{QUuid::createUuid(), QStringLiteral("Board prep"), at(QStringLiteral("2027-01-05 10:00")),
                      at(QStringLiteral("2026-12-15 10:00"))}};
    return s;
}

// The week ends at midnight on December 21, which is not part of it, so the window is printed up
// to December 20. A rise gets a plus sign and zero gets none. New commitments name both people,
// broken ones the giver, and fulfilled ones nobody.
const QString richReport = QStringLiteral(
    "Scope: the project \"Apollo\"\n"
    "Window: Dec 14, 2026 → Dec 20, 2026 vs. the prior 7 days\n"
    "\n"
    "## Activity (this week vs prior week)\n"
    "- Meetings: this week 5, change of +3\n"
    "- Decisions captured: change of -2\n"
    "- Action items added: change of 0\n"
    "- Action items closed this week: 4\n"
    "\n"
    "## New commitments this week (3)\n"
    "- Send deck — by Ann → Bob\n"
    "- Call vendor → Cleo\n"
    "- Plain\n"
    "\n"
    "## Broken commitments this week (1)\n"
    "- Ship v2 — Dan\n"
    "\n"
    "## Fulfilled commitments this week (1)\n"
    "- Paid invoice\n"
    "\n"
    "## Project state changes\n"
    "- New risks: \"Vendor slip\" (Critical); \"Odd\" (Medium)\n"
    "- High/critical open risks (4): \"R1\"; \"R2\"; \"R3\"\n"
    "- Risks resolved this week: \"Old risk\"\n"
    "- New decisions logged: \"Go with plan B\"\n"
    "- Completed milestones: 2\n"
    "\n"
    "## Recurring series movements\n"
    "- *Weekly sync* — 2 resolved; 1 new tasks; joined: ann, zed\n"
    "- *Empty* — \n"
    "\n"
    "## Rescheduled meetings (1)\n"
    "- *Board prep* — now Jan 5, 2027\n");

// The first four paragraphs are the lead: volume, broken commitments, the move and the new risks.
// The bullets follow. The risk paragraph counts the two new risks, not the four open critical
// ones, and the series bullet leaves out who joined.
const QString richHighlights = QStringLiteral(
    "Meeting volume moved versus last week: **3 more** (5 this week in scope).\n"
    "\n"
    "**1 commitment** marked broken — first: _Ship v2_.\n"
    "\n"
    "At least one **calendar move**: _Board prep_ is now scheduled for a new time.\n"
    "\n"
    "**2 new project risks** — lead item: _Vendor slip_.\n"
    "\n"
    "- **New promise** → Bob: Send deck\n"
    "- **New promise** → Cleo: Call vendor\n"
    "- **New promise**: Plain\n"
    "- **Fulfilled:** 1 commitment closed this week.\n"
    "- **Decision:** Go with plan B\n"
    "- **Action items closed this week:** 4\n"
    "- **Series** _Weekly sync_: 2 resolved, 1 new tasks.");

TEST(DeltaDigestRecords, ScopesKeysAndStoredForm)
{
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(DeltaScope::global().scopeKey(), QStringLiteral("global"));
    EXPECT_EQ(DeltaScope::project(id).scopeKey(), QStringLiteral("project-") + uuidText(id));
    // The stored form is an object whose single key names the kind of scope. A project keeps its
    // id one level deeper, while the global scope has an empty object as its value.
    EXPECT_EQ(Json::dump(toJson(DeltaScope::global())), QStringLiteral("{\"global\":{}}"));
    EXPECT_EQ(Json::dump(toJson(DeltaScope::project(id))),
              QStringLiteral("{\"project\":{\"_0\":\"") + uuidText(id) + QStringLiteral("\"}}"));
    EXPECT_EQ(deltaScopeFromJson(toJson(DeltaScope::project(id))), DeltaScope::project(id));
    // Keys that name no kind of scope are skipped and not counted, so an additional one does not
    // make the record unreadable.
    EXPECT_EQ(deltaScopeFromJson(*Json::parse(QStringLiteral("{\"global\":{},\"other\":1}"))), DeltaScope::global());
    // No known key and two known keys are refused with the same message, since exactly one has to
    // be present. Picking one of two would be a guess about which scope was meant.
    for (const char* bad : {"{}", "{\"global\":{},\"project\":{\"_0\":\"x\"}}"}) {
        SCOPED_TRACE(bad);
        try {
            deltaScopeFromJson(*Json::parse(QString::fromLatin1(bad)));
            // Reached only when the call returns without throwing, which must fail the test.
            ADD_FAILURE() << "read a scope";
        } catch (const Json::DecodeError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }

    DeltaDigest digest;
    digest.snapshot = richSnapshot(DeltaScope::project(id));
    digest.scope = digest.snapshot.scope;
    digest.weekStart = digest.snapshot.weekStart;
    digest.weekEnd = digest.snapshot.weekEnd;
    // The 123 milliseconds are there for the round trip: a stored form with whole seconds would
    // make the decoded digest differ from this one.
    digest.generatedAt = QDateTime::fromMSecsSinceEpoch(1797000000123, Qt::UTC);
    digest.fingerprint = digest.snapshot.fingerprint();
    digest.markdown = QStringLiteral("Narrative");
    // One series gets a value and the other stays without, so the round trip covers both states of
    // the optional field.
    digest.snapshot.seriesDeltas[0].daysSincePrevious = 7;
    const auto data = encodeDeltaDigest(digest);
    ASSERT_TRUE(data);
    EXPECT_EQ(decodeDeltaDigest(*data), digest);
    const Json::Value json = *Json::parse(*data);
    // An optional value that is not set is left out of the stored form and not written as null.
    EXPECT_FALSE(json["snapshot"]["newCommitments"][0].contains("projectId"));
    EXPECT_FALSE(json["snapshot"]["seriesDeltas"][1].contains("daysSincePrevious"));
    EXPECT_TRUE(json["snapshot"]["projectChanges"]["newRisks"][0]["createdAt"].is_number());

    Json::Value nullProject = json;
    // Reading is more lenient than writing: an explicit null is taken as no value, although the
    // encoder does not write one.
    nullProject["snapshot"]["newCommitments"][0]["projectId"] = nullptr;
    EXPECT_EQ(decodeDeltaDigest(Json::dumpUtf8(nullProject))->snapshot.newCommitments[0].projectId, std::nullopt);
    Json::Value textDate = json;
    // Dates are stored as numbers. A date given as text makes the whole digest unreadable, and the
    // decoder returns nothing instead of a digest with one field missing.
    textDate["weekStart"] = "2026-12-14T00:00:00Z";
    EXPECT_FALSE(decodeDeltaDigest(Json::dumpUtf8(textDate)));

    DeltaDigest global;
    // The id uses the exact instant of the week start in UTC and not a calendar day. A local
    // midnight one hour ahead of UTC therefore shows the evening of the day before.
    global.weekStart = QDateTime(QDate(2026, 12, 13), QTime(23, 0), Qt::UTC);
    EXPECT_EQ(global.id(), QStringLiteral("global-2026-12-13T23:00:00Z"));
}

TEST(DeltaDigestRecords, FingerprintIgnoresOrderAndTextsButNotEditTimes)
{
    EXPECT_EQ(DeltaSnapshot{}.fingerprint(), emptyFingerprint);

    DeltaSnapshot s;
    s.activity = {-3, 2, 1, -1, 0};
    s.newCommitments = {ref("b"), ref("a")};
    // The ids are given in falling order, and the expected text lists them in rising order. The
    // fingerprint sorts them, so the order in which records were read does not matter.
    s.newCommitments[0].id = fixedId(2);
    s.newCommitments[1].id = fixedId(1);
    ProjectRisk critical = risk("Crit", "critical");
    critical.id = fixedId(9);
    s.projectChanges.criticalOpenRisks = {critical};
    SeriesDelta series;
    series.meetingId = fixedId(5);
    series.resolved = {"x"};
    series.joined = {"ann", "bob"};
    series.newTopics = {"topic"};
    s.seriesDeltas = {series};
    // The edit time ends in 999 milliseconds, but the fingerprint has 1797000000: the fraction is
    // cut off and not rounded up.
    s.rescheduled = {{fixedId(7), QStringLiteral("Moved"), at(QStringLiteral("2027-01-01 10:00")),
                      QDateTime::fromMSecsSinceEpoch(1797000000999, Qt::UTC)}};
    // The critical risk is written with its severity, so a change from high to critical would
    // show. The series part holds counts: 1 for the resolved item and 2 for those who joined. Its
    // new topic leaves no trace.
    EXPECT_EQ(s.fingerprint(),
              QStringLiteral("a:-3:2:1:-1:0|nc:00000000-0000-0000-0000-000000000001,00000000-0000-0000-0000-000000000002"
                             "|bc:|fc:|pr:[|00000000-0000-0000-0000-000000000009:critical||||]"
                             "|sd:00000000-0000-0000-0000-000000000005:1:0:0:0:2:0"
                             "|rs:00000000-0000-0000-0000-000000000007:1797000000"));

    DeltaSnapshot reordered = s;
    std::swap(reordered.newCommitments[0], reordered.newCommitments[1]);
    reordered.newCommitments[0].text = QStringLiteral("changed text");
    reordered.seriesDeltas[0].newTopics = {"other"};
    reordered.rescheduled[0].newStart = at(QStringLiteral("2027-02-01 10:00"));
    // The two snapshots really do differ, in order, text, topic and new start. Without this check
    // the equal fingerprints below could simply mean that nothing had been changed.
    EXPECT_NE(reordered, s);
    EXPECT_EQ(reordered.fingerprint(), s.fingerprint());
    // The edit time stands for the move, not the new start. One second more gives 1797000001 and
    // with it another fingerprint.
    reordered.rescheduled[0].editedAt = reordered.rescheduled[0].editedAt.addSecs(1);
    EXPECT_NE(reordered.fingerprint(), s.fingerprint());
}

TEST(DeltaDigestRecords, EmptinessAndChangeCount)
{
    // Emptiness and the change count answer different questions. An open critical risk, an
    // upcoming milestone or closed items make a snapshot worth reporting but add nothing to the
    // count. A count of zero therefore does not mean that the snapshot is empty.
    const struct {
        const char* name;
        std::function<void(DeltaSnapshot&)> change;
        bool empty;
        qint64 count;
    } cases[] = {
        {"same volume as last week", [](DeltaSnapshot& s) { s.activity.meetingsThisWeek = 5; }, true, 0},
        {"three fewer and one promise",
         [](DeltaSnapshot& s) {
             // The count takes the size of the change without its sign: three meetings fewer and
             // one promise make 3 + 1 = 4, not -2.
             s.activity.meetings = -3;
             s.newCommitments = {ref("p")};
         },
         false, 4},
        {"one critical open risk", [](DeltaSnapshot& s) { s.projectChanges.criticalOpenRisks = {risk("r", "high")}; },
         false, 0},
        {"one upcoming milestone", [](DeltaSnapshot& s) { s.projectChanges.newMilestones = {milestone("upcoming", {})}; },
         false, 0},
        {"closed items only", [](DeltaSnapshot& s) { s.activity.actionItemsClosedThisWeek = 2; }, false, 0},
        {"completed milestone", [](DeltaSnapshot& s) { s.projectChanges.completedMilestones = {milestone("completed", {})}; },
         false, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new snapshot for each row, so that no change carries over into the next one.
        DeltaSnapshot s;
        row.change(s);
        EXPECT_EQ(s.isEmpty(), row.empty);
        EXPECT_EQ(s.changeCount(), row.count);
    }
}

// Fixes the clock to a Thursday noon in the week from December 14 to 21, so that "this week" is
// the same on every run. The service gets its settings, its model and its data context from one
// model fixture.
class DeltaDigestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dates::setNowForTesting(at(QStringLiteral("2026-12-17 12:00")));
        service.setModelContext(&model.context());
    }
    // The clock override is global, so it has to be cleared here or tests outside this fixture
    // would keep running in December 2026.
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }

    // Declared before the service, which is constructed from what this member owns. Members are
    // destroyed in reverse order, so the service goes first.
    ModelFixture model;
    MacDeltaDigestService service{*model.defaults, *model.mlx};
};

TEST_F(DeltaDigestTest, ReportWeekAndStorageKeys)
{
    // January 1, 2027 is a Friday, and its week began in the old year. The other two rows are the
    // edges: the last minute of a Sunday still belongs to the week, and a Monday midnight already
    // begins its own.
    const struct {
        const char* when;
        const char* start;
    } cases[] = {
        {"2027-01-01 10:00", "2026-12-28 00:00"},
        {"2026-12-20 23:59", "2026-12-14 00:00"},
        {"2026-12-14 00:00", "2026-12-14 00:00"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.when);
        EXPECT_EQ(reports::isoWeekStart(at(QString::fromLatin1(row.when))), at(QString::fromLatin1(row.start)));
    }
    const QDateTime start = reports::isoWeekStart(at(QStringLiteral("2027-01-01 10:00")));
    // The day in the key is the start of the week, not the day of the report. All reports made for
    // one scope within a week therefore share one entry.
    EXPECT_EQ(service.cacheKey(start, DeltaScope::global()), QStringLiteral("macDeltaDigest.v1.global.2026-12-28"));
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(service.cacheKey(start, DeltaScope::project(id)),
              QStringLiteral("macDeltaDigest.v1.project-") + uuidText(id) + QStringLiteral(".2026-12-28"));
    EXPECT_EQ(reports::isoWeekEnd(start), at(QStringLiteral("2027-01-04 00:00")));
}

TEST(DeltaDigestWeek, WeekWithAClockChangeEndsAtTheNextLocalMonday)
{
    const QByteArray saved = qgetenv("TZ");
    // The zone has to be changed for the whole process, followed by tzset, because local dates are
    // resolved through the C library's zone data.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QDateTime start = reports::isoWeekStart(QDateTime(QDate(2026, 3, 26), QTime(12, 0), Qt::LocalTime));
    EXPECT_EQ(start, QDateTime(QDate(2026, 3, 23), QTime(0, 0), Qt::LocalTime).toUTC());
    // The clocks go forward on Sunday, March 29, so this week has 7 * 24 - 1 = 167 hours. An end
    // computed by adding a fixed 168 hours would fall at one o'clock on Monday.
    EXPECT_EQ(start.secsTo(reports::isoWeekEnd(start)), 167 * 3600);
    const QDateTime autumn = reports::isoWeekStart(QDateTime(QDate(2026, 10, 25), QTime(12, 0), Qt::LocalTime));
    // In autumn the clocks go back on the Sunday itself, which adds an hour and gives 169.
    EXPECT_EQ(autumn.secsTo(reports::isoWeekEnd(autumn)), 169 * 3600);
    // In UTC this instant is 23:00 on March 22. The day key has to come from the local date, or
    // the week would be filed under a Sunday.
    EXPECT_EQ(reports::dayKeyText(start), QStringLiteral("2026-03-23"));
    // Puts the saved zone back for the tests that follow. The checks above are the non-fatal kind,
    // so this line is reached even when one of them fails.
    qputenv("TZ", saved);
    tzset();
}

TEST_F(DeltaDigestTest, MilestoneIsOpenAndDueOnlyStrictlyInsideTheSpan)
{
    const QDateTime after = at(QStringLiteral("2026-12-14 00:00")), before = at(QStringLiteral("2027-01-13 00:00"));
    const QDateTime inside = at(QStringLiteral("2026-12-20 00:00"));
    // Both ends of the span are outside it. Apart from that, a milestone is open unless its status
    // is exactly "completed": a missed one still counts, and so does "Completed" with a capital
    // letter, which is not recognised as that status.
    const struct {
        const char* name;
        ProjectMilestone milestone;
        bool expected;
    } cases[] = {
        {"due at the start", milestone("upcoming", after), false},
        {"due at the end", milestone("upcoming", before), false},
        {"no due date", milestone("upcoming", std::nullopt), false},
        {"completed", milestone("completed", inside), false},
        {"missed", milestone("missed", inside), true},
        {"upcoming", milestone("upcoming", inside), true},
        {"in progress", milestone("in_progress", inside), true},
        {"unknown status", milestone("Completed", inside), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isOpenAndDue(row.milestone, after, before), row.expected);
    }
}

TEST_F(DeltaDigestTest, SnapshotCountsTheScopedWeekAgainstThePriorWeek)
{
    const QUuid inboxId = QUuid::createUuid();
    // The settings name the meeting that serves as the inbox for loose action items. One of the
    // meetings below gets this id and has to be left out of the counts.
    model.defaults->setValue(QString::fromLatin1(ActionItemsInbox::settingsKey), uuidText(inboxId));
    MeetingList meetings;
    auto add = [&](MeetingSpec spec) {
        meetings.append(makeMeeting(spec));
        return meetings.last();
    };
    MeetingSpec thisWeek;
    // The very first instant of the week, which belongs to it.
    thisWeek.start = at(QStringLiteral("2026-12-14 00:00"));
    thisWeek.decisions = {"d1", "d2"};
    thisWeek.actionItems = {{"open", false}, {"done", true}};
    add(thisWeek);
    MeetingSpec byCreation;  // no start: dated by creation, in this week
    byCreation.created = at(QStringLiteral("2026-12-16 09:00"));
    byCreation.actionItems = {{"done too", true}};
    add(byCreation);
    // Midnight at the end of the week belongs to the next one, so neither this meeting nor its
    // decision is counted.
    MeetingSpec atEnd;
    atEnd.start = at(QStringLiteral("2026-12-21 00:00"));
    atEnd.decisions = {"later"};
    add(atEnd);
    // Three meetings of the prior week, including its first instant and its last minute. Together
    // they bring three decisions and nine action items. Their completed items do not enter the
    // number closed this week.
    for (const char* prior : {"2026-12-07 00:00", "2026-12-08 10:00", "2026-12-13 23:59"}) {
        MeetingSpec spec;
        spec.start = at(QString::fromLatin1(prior));
        spec.decisions = {"p"};
        spec.actionItems = {{"old done", true}, {"x", false}, {"y", false}};
        add(spec);
    }
    // The inbox is recognised in two ways, by this location and by the id in the settings. Both
    // copies would otherwise fall into this week and raise its meetings from 2 to 4.
    MeetingSpec inboxByLocation = thisWeek;
    inboxByLocation.location = QStringLiteral("__parlwise.inbox__");
    add(inboxByLocation);
    MeetingSpec inboxById = thisWeek;
    inboxById.id = inboxId;
    add(inboxById);

    const DeltaSnapshot s = service.buildSnapshot(Dates::now(), DeltaScope::global(), meetings, {}, nullptr, {});
    EXPECT_EQ(s.weekStart, at(QStringLiteral("2026-12-14 00:00")));
    EXPECT_EQ(s.weekEnd, at(QStringLiteral("2026-12-21 00:00")));
    // Two meetings against three give -1, two decisions against three give -1, and 2 + 1 added
    // items against nine give -6. The last value is the two completed items of this week.
    EXPECT_EQ(s.activity, (ActivityDelta{-1, 2, -1, -6, 2}));

    const QUuid projectId = QUuid::createUuid();
    // Only the first meeting is in the project, so the prior week is empty in that scope and each
    // change equals this week's own number.
    meetings[0]->setProjectId(projectId);
    const DeltaSnapshot scoped =
        service.buildSnapshot(Dates::now(), DeltaScope::project(projectId), meetings, {}, nullptr, {});
    EXPECT_EQ(scoped.activity, (ActivityDelta{1, 1, 2, 2, 1}));
    EXPECT_EQ(DeltaSnapshot{}.fingerprint(), emptyFingerprint);
    // Building from no data gives the same fingerprint as a default snapshot, although the built
    // one has its week dates set. The dates are not part of the fingerprint.
    EXPECT_EQ(service.buildSnapshot(Dates::now(), DeltaScope::global(), {}, {}, nullptr, {}).fingerprint(),
              emptyFingerprint);
}

TEST_F(DeltaDigestTest, SnapshotPicksCommitmentsAndProjectChanges)
{
    const QDateTime weekStart = at(QStringLiteral("2026-12-14 00:00"));
    const QUuid projectId = QUuid::createUuid();
    // The three dates are when the commitment was uttered, when it was resolved and when it was
    // last updated. The first decides whether it is new, and the others when it was broken or
    // fulfilled.
    auto commitment = [&](const QString& text, const QString& status, const QDateTime& uttered,
                          std::optional<QDateTime> resolved, const QDateTime& updated) {
        auto record = Commitment::make(QUuid::createUuid(), text, QStringLiteral("Ann"), QStringLiteral("Bob"),
                                       std::nullopt, {}, std::nullopt, {}, projectId, QStringLiteral("Apollo"), uttered);
        record->setStatusRaw(status);
        record->setResolvedAt(resolved);
        record->setUpdatedAt(updated);
        return record;
    };
    // A commitment can be in two lists, as the first one is. The resolution date decides, and the
    // update time steps in when there is none, with the week's first instant included. A
    // resolution on December 13 therefore outweighs a later update. One on December 22 is still
    // listed, "Broken" with a capital is not matched, and an utterance at the week's end is not
    // new.
    const QList<std::shared_ptr<Commitment>> commitments{
        commitment("new and broken", "broken", at("2026-12-15 10:00"), at("2026-12-16 10:00"), at("2026-12-16 10:00")),
        commitment("old, broken by update", "broken", at("2026-11-01 10:00"), std::nullopt, weekStart),
        commitment("fulfilled next week", "fulfilled", at("2026-11-01 10:00"), at("2026-12-22 10:00"), at("2026-12-22 10:00")),
        commitment("wrong case", "Broken", at("2026-11-01 10:00"), at("2026-12-16 10:00"), at("2026-12-16 10:00")),
        commitment("broken long ago", "broken", at("2026-11-01 10:00"), at("2026-12-13 23:59"), at("2026-12-16 10:00")),
        commitment("uttered at the end", "pending", at("2026-12-21 00:00"), std::nullopt, at("2026-12-16 10:00")),
    };
    auto project = Project::make(projectId, QStringLiteral("Apollo"), std::nullopt, {}, QStringLiteral("0EA5E9"),
                                 QStringLiteral("folder"));
    // The lists do not exclude each other: the first risk is in all three, because its resolution
    // date counts although its status is open. A risk that is already closed is not listed as new.
    // The unknown status "watching" is treated as open.
    project->setRisks({
        risk("all three", "high", "open", at("2026-12-15 09:00"), at("2026-12-16 09:00")),
        risk("closed new", "low", "closed", at("2026-12-15 09:00"), at("2026-12-15 10:00")),
        risk("odd status", "critical", "watching", at("2026-12-15 09:00")),
        risk("old medium", "medium", "open", at("2026-10-01 09:00")),
    });
    // The first and third are due exactly at the ends of the 30-day span and drop out, so the one
    // of December 20 remains. The completed milestone is counted although it was due in October.
    project->setMilestones({milestone("upcoming", weekStart), milestone("upcoming", at("2026-12-20 09:00")),
                            milestone("upcoming", reports::addCalendarDays(weekStart, 30)),
                            milestone("completed", at("2026-10-01 09:00"))});
    ProjectDecision inWeek, before;
    inWeek.summary = QStringLiteral("in week");
    inWeek.madeAt = at("2026-12-18 09:00");
    before.summary = QStringLiteral("before");
    before.madeAt = at("2026-12-13 09:00");
    project->setManualDecisions({inWeek, before});
    project->setRisksJSON(project->risksJSON());

    // Takes lists of different record types. The branch is chosen at compile time because
    // commitments have a text where the other types have a title, and a plain condition would not
    // compile for either.
    auto titles = [](const auto& list) {
        QStringList texts;
        for (const auto& item : list) {
            if constexpr (std::is_same_v<std::decay_t<decltype(item)>, CommitmentRef>)
                texts << item.text;
            else
                texts << item.title;
        }
        return texts;
    };
    const DeltaSnapshot s =
        service.buildSnapshot(Dates::now(), DeltaScope::project(projectId), {}, commitments, project, {project});
    EXPECT_EQ(titles(s.newCommitments), QStringList{"new and broken"});
    EXPECT_EQ(titles(s.brokenCommitments), (QStringList{"new and broken", "old, broken by update"}));
    EXPECT_EQ(titles(s.fulfilledCommitments), QStringList{"fulfilled next week"});
    EXPECT_EQ(s.newCommitments[0].projectName, QStringLiteral("Apollo"));
    EXPECT_EQ(titles(s.projectChanges.newRisks), (QStringList{"all three", "odd status"}));
    EXPECT_EQ(titles(s.projectChanges.criticalOpenRisks), (QStringList{"all three", "odd status"}));
    EXPECT_EQ(titles(s.projectChanges.resolvedRisks), (QStringList{"all three", "closed new"}));
    ASSERT_EQ(s.projectChanges.newMilestones.size(), 1);
    EXPECT_EQ(s.projectChanges.newMilestones[0].dueDate, at("2026-12-20 09:00"));
    EXPECT_EQ(s.projectChanges.completedMilestones.size(), 1);
    ASSERT_EQ(s.projectChanges.newDecisions.size(), 1);
    EXPECT_EQ(s.projectChanges.newDecisions[0].summary, QStringLiteral("in week"));

    // A project scope without its record reports no project changes, whatever `projects` holds.
    const DeltaSnapshot missing =
        service.buildSnapshot(Dates::now(), DeltaScope::project(projectId), {}, {}, nullptr, {project});
    EXPECT_EQ(missing.projectChanges, ProjectDelta{});
}

TEST_F(DeltaDigestTest, SnapshotFollowsRecurringSeriesAndMovedMeetings)
{
    const QUuid series = QUuid::createUuid();
    MeetingSpec previous;
    previous.title = QStringLiteral("Weekly sync");
    previous.recurringGroupId = series;
    previous.start = at("2026-12-08 10:00");
    previous.participants = QStringLiteral("Ann, Bob");
    previous.actionItems = {{"Draft spec", false}, {"Book venue", false}};
    previous.topics = {"Budget"};
    // The copy keeps the group id but loses its title, so the link to the previous meeting has to
    // come through the group. The empty title also brings out the replacement text checked below.
    MeetingSpec current = previous;
    current.title = QString();
    current.start = at("2026-12-15 10:00");
    current.participants = QStringLiteral("ann, Cleo");
    current.actionItems = {{"draft SPEC", true}, {"Book venue", false}, {"New thing", false}};
    current.decisions = {"Go"};
    current.topics = {"budget", "Hiring"};
    // This pair has no group id and is alike in title and participants. The later meeting brings
    // nothing new, so no delta may be reported for it.
    MeetingSpec unchangedPrevious;
    unchangedPrevious.title = QStringLiteral("Design review");
    unchangedPrevious.participants = QStringLiteral("Dora");
    unchangedPrevious.start = at("2026-12-09 10:00");
    MeetingSpec unchanged = unchangedPrevious;
    unchanged.start = at("2026-12-16 10:00");
    // Created last week, edited this week, starting next month: moved.
    MeetingSpec moved;
    moved.title = QStringLiteral("Board prep");
    moved.created = at("2026-12-10 10:00");
    moved.updated = at("2026-12-15 09:00");
    moved.start = at("2027-01-20 10:00");
    // Edited one minute after it was created, as happens while a meeting is still being entered.
    // This must not be reported as a move.
    MeetingSpec quickEdit = moved;
    quickEdit.title = QStringLiteral("Quick");
    quickEdit.created = at("2026-12-15 09:00");
    quickEdit.updated = at("2026-12-15 09:01");
    MeetingSpec pastStart = moved;
    pastStart.title = QStringLiteral("Past");
    // One hour before the fixed noon. The meeting has the same edit as the moved one, but its
    // start already lies in the past.
    pastStart.start = at("2026-12-17 11:00");

    MeetingList meetings;
    // The order matters for the checks below, which take the current instance from index 1. The
    // meetings also go into the store, because the previous instance of a series is looked up
    // there and not in the list passed in.
    for (const MeetingSpec& spec : {previous, current, unchangedPrevious, unchanged, moved, quickEdit, pastStart}) {
        meetings.append(makeMeeting(spec));
        model.context().insert(meetings.last());
    }
    model.context().save();

    const DeltaSnapshot s = service.buildSnapshot(Dates::now(), DeltaScope::global(), meetings, {}, nullptr, {});
    ASSERT_EQ(s.seriesDeltas.size(), 1);
    const SeriesDelta& delta = s.seriesDeltas[0];
    EXPECT_EQ(delta.meetingId, meetings[1]->id());
    EXPECT_EQ(delta.title, QStringLiteral("Untitled meeting"));
    EXPECT_EQ(delta.daysSincePrevious, 7);
    // The previous item "Draft spec" and the completed "draft SPEC" are matched without regard to
    // case. The text reported is the spelling of the earlier meeting.
    EXPECT_EQ(delta.resolved, QStringList{"Draft spec"});
    EXPECT_EQ(delta.stillOpen, QStringList{"Book venue"});
    EXPECT_EQ(delta.newItems, QStringList{"New thing"});
    EXPECT_EQ(delta.newDecisions, QStringList{"Go"});
    // Names are compared and returned in lower case. Ann is on both meetings in different
    // spellings and therefore neither joined nor dropped out.
    EXPECT_EQ(delta.joined, QStringList{"cleo"});
    EXPECT_EQ(delta.dropped, QStringList{"bob"});
    // "budget" was already a topic last time as "Budget", so Hiring is the one that is new.
    EXPECT_EQ(delta.newTopics, QStringList{"Hiring"});

    ASSERT_EQ(s.rescheduled.size(), 1);
    EXPECT_EQ(s.rescheduled[0].title, QStringLiteral("Board prep"));
    EXPECT_EQ(s.rescheduled[0].newStart, at("2027-01-20 10:00"));
    EXPECT_EQ(s.rescheduled[0].editedAt, at("2026-12-15 09:00"));

    // Without a store context no meeting has a previous instance.
    service.setModelContext(nullptr);
    EXPECT_TRUE(service.buildSnapshot(Dates::now(), DeltaScope::global(), meetings, {}, nullptr, {}).seriesDeltas.isEmpty());
}

// The same time slot reaches 120.0 seconds and no further: a related meeting half a second
// beyond it is the previous instance, so the week's meeting gets its series delta.
TEST_F(DeltaDigestTest, SeriesPreviousInstanceSameSlotBoundary)
{
    // The title and participants agree within each pair, so the distance in time is what decides.
    // At 120 seconds or less the two count as the same slot, and the earlier one is not taken as a
    // previous instance.
    const struct {
        const char* title;
        qint64 millisecondsApart;
        bool hasDelta;
    } cases[] = {
        {"Slot ninety", 90'000, false},
        {"Slot edge", 120'000, false},
        {"Slot just over", 120'500, true},
        {"Slot beyond", 121'000, true},
    };
    MeetingList thisWeek;
    for (const auto& row : cases) {
        MeetingSpec earlier;
        earlier.title = QString::fromLatin1(row.title);
        earlier.participants = QStringLiteral("Ann");
        earlier.start = at("2026-12-15 10:00");
        MeetingSpec later = earlier;
        later.start = earlier.start->addMSecs(row.millisecondsApart);
        // Gives the later meeting something new. If a previous instance is found, the delta has
        // content and is reported, so a missing delta means that none was found.
        later.actionItems = {{"Follow up", false}};
        // The earlier meeting goes only into the store and not into the list of the week's
        // meetings, so the deltas found below belong to the later ones.
        model.context().insert(makeMeeting(earlier));
        thisWeek.append(makeMeeting(later));
        model.context().insert(thisWeek.last());
    }
    model.context().save();

    const DeltaSnapshot s = service.buildSnapshot(Dates::now(), DeltaScope::global(), thisWeek, {}, nullptr, {});
    for (const auto& row : cases) {
        SCOPED_TRACE(row.title);
        const auto found = std::find_if(s.seriesDeltas.begin(), s.seriesDeltas.end(), [&](const SeriesDelta& delta) {
            return delta.title == QString::fromLatin1(row.title);
        });
        EXPECT_EQ(found != s.seriesDeltas.end(), row.hasDelta);
        // The expectation above is not fatal, so the iterator must be checked again before it is
        // used.
        if (found != s.seriesDeltas.end()) {
            EXPECT_EQ(found->newItems, QStringList{"Follow up"});
        }
    }
}

TEST_F(DeltaDigestTest, ReportAndHighlightsMatchGoldenTexts)
{
    auto apollo = Project::make(QUuid::createUuid(), QStringLiteral("Apollo"), std::nullopt, {}, {}, {});
    const DeltaScope scope = DeltaScope::project(apollo->id());
    const DeltaSnapshot s = richSnapshot(scope);
    EXPECT_EQ(deltaReport(s, scope, apollo.get()), richReport);
    EXPECT_EQ(deltaHighlights(s, scope), richHighlights);

    DeltaSnapshot empty;
    empty.weekStart = s.weekStart;
    empty.weekEnd = s.weekEnd;
    // Without changes the report consists of the scope, the window and the activity section. The
    // activity is written even when all its numbers are zero, and the other headings are left out.
    EXPECT_EQ(deltaReport(empty, DeltaScope::global(), nullptr),
              QStringLiteral("Scope: your entire workspace\n"
                             "Window: Dec 14, 2026 → Dec 20, 2026 vs. the prior 7 days\n"
                             "\n"
                             "## Activity (this week vs prior week)\n"
                             "- Meetings: this week 0, change of 0\n"
                             "- Decisions captured: change of 0\n"
                             "- Action items added: change of 0\n"
                             "- Action items closed this week: 0\n"));
    // An upcoming milestone counts as a project change and brings in the section heading, but
    // there is no line for it, so the report ends right after the heading. Without the project
    // record the scope line cannot give a name.
    DeltaSnapshot milestonesOnly = empty;
    milestonesOnly.projectChanges.newMilestones = s.projectChanges.newMilestones;
    EXPECT_TRUE(deltaReport(milestonesOnly, scope, nullptr)
                    .startsWith(QStringLiteral("Scope: this project\n")));
    EXPECT_TRUE(deltaReport(milestonesOnly, scope, nullptr).endsWith(QStringLiteral("this week: 0\n\n## Project state changes\n")));
}

TEST_F(DeltaDigestTest, ReportCapsListsButCountsThemAll)
{
    DeltaSnapshot s;
    s.weekStart = at("2026-12-14 00:00");
    s.weekEnd = at("2026-12-21 00:00");
    s.activity.meetings = -2;
    // Twelve new commitments are more than the eight that are listed, numbers 0 to 7, and six
    // broken ones are more than the five listed. The headings still give the full counts, so a
    // reader can tell that the list was cut.
    for (int n = 0; n < 12; ++n)
        s.newCommitments.append(ref(QStringLiteral("new %1").arg(n)));
    for (int n = 0; n < 6; ++n)
        s.brokenCommitments.append(ref(QStringLiteral("broken %1").arg(n)));
    const QString text = deltaReport(s, DeltaScope::global(), nullptr);
    EXPECT_TRUE(text.contains(QStringLiteral("change of -2\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("## New commitments this week (12)\n")));
    // The blank line right after number 7 shows that the section ends there, with no remark about
    // the ones left out.
    EXPECT_TRUE(text.contains(QStringLiteral("- new 7\n\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("new 8")));
    EXPECT_TRUE(text.contains(QStringLiteral("## Broken commitments this week (6)\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("broken 5")));
}

TEST_F(DeltaDigestTest, HighlightsEdgeCases)
{
    // Each row shows what the highlights select, which is less than the report contains. Changes
    // in decisions, open critical risks and resolved risks produce no line, so a snapshot that is
    // not empty can still give the quiet sentence.
    const struct {
        const char* name;
        std::function<void(DeltaSnapshot&)> change;
        DeltaScope scope;
        const char* expected;
    } cases[] = {
        {"fewer meetings",
         [](DeltaSnapshot& s) {
             s.activity.meetings = -3;
             s.activity.meetingsThisWeek = 4;
         },
         DeltaScope::global(), "Meeting volume moved versus last week: **3 fewer** (4 this week in scope)."},
        {"uncounted changes only",
         [](DeltaSnapshot& s) {
             s.activity.decisionsAdded = 3;
             s.projectChanges.criticalOpenRisks = {risk("r", "high")};
             s.projectChanges.resolvedRisks = {risk("r", "high")};
         },
         DeltaScope::global(),
         "_Quiet week — nothing has materially changed across your meetings, commitments, or projects since last Monday._"},
        {"project scope with nothing", [](DeltaSnapshot&) {}, DeltaScope::project(QUuid::createUuid()),
         "_No movement on this project in the past 7 days._"},
        {"one closed item", [](DeltaSnapshot& s) { s.activity.actionItemsClosedThisWeek = 1; }, DeltaScope::global(),
         "- **Action items closed this week:** 1"},
        {"six moves",
         [](DeltaSnapshot& s) {
             // Six moves produce three mentions: the first in the lead paragraph and the next two
             // as bullets. The start times can stay invalid because this text does not print them.
             for (int n = 1; n <= 6; ++n)
                 s.rescheduled.append({QUuid::createUuid(), QStringLiteral("M%1").arg(n), QDateTime(), QDateTime()});
         },
         DeltaScope::global(),
         "At least one **calendar move**: _M1_ is now scheduled for a new time.\n\n"
         "- **Rescheduled:** _M2_\n- **Rescheduled:** _M3_"},
        {"series beyond the first three",
         [](DeltaSnapshot& s) {
             // Just the first three series are looked at. They have people who joined, which gives
             // no bullet, and the fourth has a resolved item but comes too late, so the result is
             // the quiet sentence.
             for (int n = 1; n <= 4; ++n) {
                 SeriesDelta d;
                 d.title = QStringLiteral("S%1").arg(n);
                 if (n == 4)
                     d.resolved = {"x"};
                 else
                     d.joined = {"y"};
                 s.seriesDeltas.append(d);
             }
         },
         DeltaScope::global(),
         "_Quiet week — nothing has materially changed across your meetings, commitments, or projects since last Monday._"},
        {"volume and a fulfilled commitment",
         [](DeltaSnapshot& s) {
             s.activity.meetings = 1;
             s.activity.meetingsThisWeek = 1;
             s.fulfilledCommitments = {ref("x")};
         },
         DeltaScope::global(),
         "Meeting volume moved versus last week: **1 more** (1 this week in scope).\n\n"
         "- **Fulfilled:** 1 commitment closed this week."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        DeltaSnapshot s;
        row.change(s);
        EXPECT_EQ(deltaHighlights(s, row.scope), QString::fromUtf8(row.expected));
    }
    // Seven promises, of which four are written.
    DeltaSnapshot seven;
    for (int n = 0; n < 7; ++n)
        seven.newCommitments.append(ref(QStringLiteral("p%1").arg(n)));
    EXPECT_EQ(deltaHighlights(seven, DeltaScope::global()).count(QStringLiteral("**New promise**")), 4);
}

TEST_F(DeltaDigestTest, GenerationStoresTheScopeDigestAndTagsTheStream)
{
    const QUuid projectId = QUuid::createUuid();
    const DeltaScope scope = DeltaScope::project(projectId);
    DeltaSnapshot snapshot = richSnapshot(scope);
    QStringList keysSeen;
    // Collects the scope key at each change of the streamed text. Changes that arrive when no
    // generation is running are skipped, because the key is checked for the time of streaming
    // only.
    QObject::connect(&service, &ReportStreamingService::streamingMarkdownChanged, [&] {
        if (service.isGenerating())
            keysSeen << service.streamingScopeKeyText();
    });
    // The answer contains maths in two notations. The stored text must no longer have the dollar
    // signs, which shows that the model's answer is tidied before it is kept.
    model.script->push(QStringLiteral("Narrative with $x^2$ maths \\(a\\)\n"));
    DeltaDigest digest;
    // The coroutine reaches the test's variables through the lambda object, which is a temporary.
    // It lives until the end of this full expression, and runToEnd finishes the task before that.
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> {
        digest = co_await service.generate(snapshot, nullptr, QStringLiteral("You are Tanvo's change-tracker."));
    }()));
    ASSERT_FALSE(keysSeen.isEmpty());
    EXPECT_EQ(keysSeen.removeDuplicates(), keysSeen.size() - 1);
    EXPECT_EQ(keysSeen.first(), scope.scopeKey());
    EXPECT_FALSE(digest.markdown.contains(u'$'));
    EXPECT_EQ(digest.fingerprint, snapshot.fingerprint());
    EXPECT_EQ(digest.generatedAt, Dates::now());
    EXPECT_FALSE(service.isGenerating());
    EXPECT_FALSE(service.streamingScopeKey());

    const auto calls = model.script->calls();
    ASSERT_EQ(calls.size(), 1);
    // The caller's prompt is the first message and the fact sheet the second, so the model gets
    // its figures from the same text that the golden test covers.
    EXPECT_EQ(calls[0][0].content, QStringLiteral("You are Tanvo's change-tracker."));
    EXPECT_EQ(calls[0][1].content, deltaReport(snapshot, scope, nullptr));
    ASSERT_FALSE(model.script->settings.isEmpty());

    EXPECT_EQ(service.currentDigest(snapshot), digest);
    // One meeting more changes the activity part of the fingerprint. The stored digest is then no
    // longer current, although its scope and week are the same.
    DeltaSnapshot fresh = snapshot;
    fresh.activity.meetings += 1;
    EXPECT_FALSE(service.currentDigest(fresh));
    EXPECT_FALSE(service.currentDigest(richSnapshot(DeltaScope::global())));
}

TEST_F(DeltaDigestTest, EmptySnapshotNoModelAndEmptyAnswerUseTheFixedTexts)
{
    // With no data at all there is nothing to narrate. The quiet sentence is used without asking
    // the model, and the digest is stored like any other.
    DeltaSnapshot empty = service.buildSnapshot(Dates::now(), DeltaScope::global(), {}, {}, nullptr, {});
    DeltaDigest digest;
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { digest = co_await service.generate(empty, nullptr, "p"); }()));
    EXPECT_EQ(digest.markdown, deltaQuietSentence(DeltaScope::global()));
    EXPECT_TRUE(model.script->calls().isEmpty());
    const QString key = QStringLiteral("macDeltaDigest.v1.global.2026-12-14");
    EXPECT_EQ(service.cachedDigest(key), digest);

    const DeltaSnapshot rich = richSnapshot(DeltaScope::global());
    // Once the reasoning part and the spaces are removed, nothing is left of this answer. An empty
    // narrative is replaced by the highlights built from the snapshot.
    model.script->push(QStringLiteral("<think>only reasoning</think>   "));
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { digest = co_await service.generate(rich, nullptr, "p"); }()));
    EXPECT_EQ(digest.markdown, deltaHighlights(rich, DeltaScope::global()));

    // A second fixture without a model. Here the same highlights are used because there is nobody
    // to ask, and the call still succeeds.
    ModelFixture bare(false);
    MacDeltaDigestService offline(*bare.defaults, *bare.mlx);
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { digest = co_await offline.generate(rich, nullptr, "p"); }()));
    EXPECT_EQ(digest.markdown, deltaHighlights(rich, DeltaScope::global()));

    // Valid JSON, but an array and not a digest. Reading it gives nothing, and the entry stays in
    // the settings: a lookup does not delete what it cannot read.
    bare.defaults->setValue(key, QByteArray("[1,2]"));
    EXPECT_FALSE(offline.cachedDigest(key));
    EXPECT_TRUE(bare.defaults->contains(key));
}

TEST_F(DeltaDigestTest, OneScopeAtATimeAndFailuresStoreNothing)
{
    const DeltaSnapshot global = richSnapshot(DeltaScope::global());
    const DeltaSnapshot project = richSnapshot(DeltaScope::project(QUuid::createUuid()));
    model.script->push(QStringLiteral("Global narrative, streamed in pieces"));
    // The task starts running when it is created and stops at its first wait. The service is
    // therefore already busy with the global scope before anything awaits the result.
    auto first = service.generate(global, nullptr, "p");
    ASSERT_TRUE(service.isGenerating(DeltaScope::global().scopeKey()));
    EXPECT_FALSE(service.isGenerating(project.scope.scopeKey()));
    const auto refused = runToEnd(service.generate(project, nullptr, "p"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description(), ReportStreamingService::alreadyGeneratingError().description());
    // The refused call must leave the running one alone. If it had put its own key here, the text
    // still being streamed would be shown under the wrong scope.
    EXPECT_EQ(service.streamingScopeKey(), DeltaScope::global().scopeKey());
    // The task can be moved but not copied. The first generation has to finish here, because the
    // next call would otherwise be refused as well and never reach its queued error.
    EXPECT_FALSE(runToEnd(std::move(first)));
    EXPECT_FALSE(service.cachedDigest(service.cacheKey(project.weekStart, project.scope)));

    model.script->push(QStringLiteral("!error:cloud said no"));
    // The same scope that was refused before is now let in and fails in the model instead. Neither
    // failure stores a digest, and afterwards the service is free again with no scope key left
    // behind.
    const auto failure = runToEnd(service.generate(project, nullptr, "p"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), QStringLiteral("cloud said no"));
    EXPECT_FALSE(service.cachedDigest(service.cacheKey(project.weekStart, project.scope)));
    EXPECT_FALSE(service.isGenerating());
    EXPECT_FALSE(service.streamingScopeKey());
}

}  // namespace
