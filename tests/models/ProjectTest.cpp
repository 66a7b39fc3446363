// The project record: defaults of a new project, the typed status and health with their
// fallbacks, the JSON lists (stored form, strict reading, refusal to overwrite unreadable text),
// tags, days to the target date, overdue and progress. The clock is pinned for each test.
#include "models/Project.h"

#include "platform/Dates.h"
#include "platform/Log.h"


#include <gtest/gtest.h>

#include <ctime>
#include <thread>

using namespace tanvo;

namespace {

// Whole seconds matter here: the project lists store dates without fractions, and tests that
// compare dates read back from them rely on that.
const QDateTime fixedNow(QDate(2026, 3, 10), QTime(10, 0, 0), Qt::UTC);

// Each test starts with a project created at the pinned time. Its `updatedAt` then equals
// `fixedNow`, so a test has to move the clock before it can tell a write that stamps the record
// from one that doesn't.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dates::setNowForTesting(fixedNow);
        project = Project::make(QUuid::createUuid(), QStringLiteral("Alpha"), std::nullopt, QString(),
                                QStringLiteral("5856D6"), QStringLiteral("folder.fill"));
    }
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }

    std::shared_ptr<Project> project;

    // Moves the clock on, so a write that sets `updatedAt` is visible.
    void advanceClock(int seconds) { Dates::setNowForTesting(fixedNow.addSecs(seconds)); }
};

}  // namespace

TEST_F(ProjectTest, NewProjectTakesTheDeclaredDefaults)
{
    EXPECT_EQ(project->status(), ProjectStatus::active);
    EXPECT_EQ(project->health(), ProjectHealth::green);
    EXPECT_EQ(project->progress(), 0.0);
    EXPECT_EQ(project->budgetCurrencyCode(), u"USD");
    EXPECT_EQ(project->colorHex(), u"5856D6");
    EXPECT_TRUE(project->tagsString().isEmpty());
    EXPECT_TRUE(project->aiSummary().isEmpty());
    // The list fields start as "[]" and not as empty text, so a new project already holds valid
    // JSON.
    for (const QString& list : {project->teamMemberIDsJSON(), project->milestonesJSON(), project->risksJSON(),
                                project->manualDecisionsJSON(), project->documentsJSON(),
                                project->standaloneActionItemsJSON()})
        EXPECT_EQ(list, u"[]");
    EXPECT_FALSE(project->startDate() || project->targetEndDate() || project->actualEndDate());
    EXPECT_FALSE(project->clientId());
    EXPECT_EQ(project->createdAt(), fixedNow);
    EXPECT_EQ(project->updatedAt(), fixedNow);

    // A default-constructed project shows the declared field defaults, such as its own colour,
    // which `make` replaces with the caller's values.
    const auto bare = std::make_shared<Project>();
    EXPECT_EQ(bare->statusRaw(), u"active");
    EXPECT_EQ(bare->healthRaw(), u"green");
    EXPECT_EQ(bare->colorHex(), u"0EA5E9");
    EXPECT_EQ(bare->iconName(), u"folder.fill");
    EXPECT_EQ(bare->budgetCurrencyCode(), u"USD");
}

TEST_F(ProjectTest, SchemaListsThirtyTwoFieldsWithoutRelationships)
{
    const RecordType& type = Project::schema();
    EXPECT_EQ(type.name, u"Project");
    // Checked with ASSERT because the lines below index into the list. The field constants serve
    // as positions, so the order of the schema and of the constants has to change together.
    ASSERT_EQ(type.fields.size(), 32);
    EXPECT_EQ(type.fields[Project::TeamMemberIDsJSON].name, u"teamMemberIDsJSON");
    EXPECT_EQ(type.fields[Project::UpdatedAt].name, u"updatedAt");
    EXPECT_TRUE(type.fields[Project::BudgetHours].isOptional);
    EXPECT_TRUE(type.relationships.isEmpty());
    for (const FieldSpec& field : type.fields)
        EXPECT_EQ(field.options, NoFieldOptions) << field.name.toStdString();
}

TEST_F(ProjectTest, UnknownRawTextReadsAsTheFallbackCase)
{
    const struct {
        const char16_t* raw;
        ProjectStatus expected;
    } statuses[] = {{u"On Hold", ProjectStatus::active}, {u"on-hold", ProjectStatus::active},
                    {u"", ProjectStatus::active}, {u"on_hold", ProjectStatus::onHold},
                    {u"cancelled", ProjectStatus::cancelled}};
    // The fallback applies only on reading. The unknown raw text itself stays stored, so merely
    // looking at a project's status never loses what was written.
    for (const auto& row : statuses) {
        SCOPED_TRACE(QString::fromUtf16(row.raw).toStdString());
        project->setStatusRaw(QString::fromUtf16(row.raw));
        EXPECT_EQ(project->status(), row.expected);
        EXPECT_EQ(project->statusRaw(), QString::fromUtf16(row.raw));
    }
    project->setHealthRaw(QStringLiteral("yellow"));
    EXPECT_EQ(project->health(), ProjectHealth::green);
    // For health, "unknown" is a case of its own and does not go through the fallback to green.
    project->setHealthRaw(QStringLiteral("unknown"));
    EXPECT_EQ(project->health(), ProjectHealth::unknown);
    // The parser reports unmatched text as no value; falling back to active is the work of
    // `status()`.
    EXPECT_FALSE(projectStatusFromRaw(u"Active"));
    EXPECT_EQ(allProjectStatuses().size(), 6);
}

// Typed setters count as edits and stamp `updatedAt`, while raw setters write the text and nothing
// else.
TEST_F(ProjectTest, TypedStatusMovesUpdatedAtButRawWriteDoesNot)
{
    advanceClock(60);
    project->setStatusRaw(QStringLiteral("completed"));
    EXPECT_EQ(project->updatedAt(), fixedNow);
    project->setStatus(ProjectStatus::archived);
    EXPECT_EQ(project->statusRaw(), u"archived");
    EXPECT_EQ(project->updatedAt(), fixedNow.addSecs(60));
    advanceClock(120);
    project->setHealth(ProjectHealth::red);
    EXPECT_EQ(project->healthRaw(), u"red");
    EXPECT_EQ(project->updatedAt(), fixedNow.addSecs(120));
}

TEST_F(ProjectTest, MilestonesRoundTripInTheStoredForm)
{
    ProjectMilestone first;
    first.title = QStringLiteral("Design");
    first.owner = QStringLiteral("Ana");
    first.dueDate = QDateTime(QDate(2026, 4, 1), QTime(9, 30, 15), Qt::UTC);
    ProjectMilestone second;
    second.title = QStringLiteral("Launch");
    // A null string comes back from JSON as an empty one. Qt treats the two as equal, so the
    // comparison of the whole list below still holds.
    second.owner = QString();

    advanceClock(30);
    ASSERT_TRUE(project->setMilestones({first, second}));
    EXPECT_EQ(project->updatedAt(), fixedNow.addSecs(30));
    // Project lists store dates as ISO 8601 text in UTC, to the second, and not as numbers.
    EXPECT_TRUE(project->milestonesJSON().contains(u"\"dueDate\":\"2026-04-01T09:30:15Z\""));
    EXPECT_TRUE(project->milestonesJSON().contains(first.id.toString(QUuid::WithoutBraces).toUpper()));
    // Neither milestone is completed, and an optional date without a value is left out, not
    // written as null.
    EXPECT_FALSE(project->milestonesJSON().contains(u"completedAt"));
    EXPECT_EQ(project->milestones(), (QList<ProjectMilestone>{first, second}));
}

TEST_F(ProjectTest, FractionalSecondsAreDroppedOnWrite)
{
    ProjectDecision decision;
    decision.summary = QStringLiteral("Ship it");
    // The extra 250 ms can't be stored, so 10:00:00.250 reads back as 10:00:00. The decision read
    // is therefore not equal to the one written, which matters to code that compares the two.
    decision.madeAt = fixedNow.addMSecs(250);
    project->setManualDecisions({decision});
    const auto read = project->manualDecisions();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].madeAt, fixedNow);
    EXPECT_FALSE(read[0] == decision);
}

// Reading is all or nothing: one element without a required member, or with a date given as a
// number, empties the whole list. The raw setter accepts each of these texts unchecked.
TEST_F(ProjectTest, UnreadableListTextReadsAsEmpty)
{
    const struct {
        const char* label;
        const char16_t* text;
    } cases[] = {
        {"empty text", u""},
        {"JSON null", u"null"},
        {"not JSON", u"[{"},
        {"an object", uR"({"id":"x"})"},
        {"element without title",
         uR"([{"id":"7B6E3F51-5E55-4A43-9E0B-3D3C1C8F1A10","details":"","statusRaw":"upcoming","owner":""}])"},
        {"number timestamp",
         uR"([{"id":"7B6E3F51-5E55-4A43-9E0B-3D3C1C8F1A10","title":"A","details":"","statusRaw":"upcoming","owner":"","dueDate":700000000}])"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        project->setMilestonesJSON(QString::fromUtf16(row.text));
        EXPECT_TRUE(project->milestones().isEmpty());
    }
}

TEST_F(ProjectTest, OptionalKeysMayBeMissingOrNullAndLowerCaseIdsRead)
{
    // One element combines a null optional, a lower-case id and an unknown member, all of which
    // are accepted. The two adjacent raw literals form a single text.
    project->setStandaloneActionItemsJSON(QStringLiteral(
        R"([{"id":"7b6e3f51-5e55-4a43-9e0b-3d3c1c8f1a10","title":"Call","assignee":"","dueDate":null,)"
        R"("isCompleted":false,"priorityRaw":"high","notes":"","createdAt":"2026-03-01T08:00:00Z","extra":1}])"));
    const auto items = project->standaloneActionItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0].dueDate);
    EXPECT_EQ(items[0].priorityRaw, u"high");
    EXPECT_EQ(items[0].id, QUuid(QStringLiteral("7B6E3F51-5E55-4A43-9E0B-3D3C1C8F1A10")));

    // Writing back what was read brings the text into the stored form: the null date disappears
    // and the id becomes upper case.
    project->setStandaloneActionItems(items);
    EXPECT_FALSE(project->standaloneActionItemsJSON().contains(u"dueDate"));
    EXPECT_TRUE(project->standaloneActionItemsJSON().contains(u"7B6E3F51-5E55-4A43-9E0B-3D3C1C8F1A10"));
}

TEST_F(ProjectTest, WritingAnEmptyListStillMovesUpdatedAt)
{
    // Without the moved clock the last check would pass even if writing an unchanged list did
    // nothing.
    advanceClock(5);
    EXPECT_TRUE(project->setRisks({}));
    EXPECT_EQ(project->risksJSON(), u"[]");
    EXPECT_EQ(project->updatedAt(), fixedNow.addSecs(5));
}

TEST_F(ProjectTest, TeamMemberIdsRoundTripInOrderAsUpperCaseText)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    project->setTeamMemberIDs({first, second});
    EXPECT_EQ(project->teamMemberIDs(), (QList<QUuid>{first, second}));
    // Apart from the ids this text holds only brackets, quotation marks and commas, so comparing
    // it with its own upper-case form checks just the ids.
    EXPECT_EQ(project->teamMemberIDsJSON(), project->teamMemberIDsJSON().toUpper());
    // As with the other lists, one entry that is not an id makes the whole list read as empty.
    project->setTeamMemberIDsJSON(QStringLiteral("[\"not-a-uuid\"]"));
    EXPECT_TRUE(project->teamMemberIDs().isEmpty());
}

TEST_F(ProjectTest, EditOverUnreadableListTextIsRefusedAndKeepsTheText)
{
    // A risk list with one element the reader cannot take: the view shows no risks, and a
    // write of its (empty-based) edit would lose the stored one.
    const QString damaged = QStringLiteral(R"([{"id":"7B6E3F51-5E55-4A43-9E0B-3D3C1C8F1A10","title":"Vendor"}])");
    project->setRisksJSON(damaged);
    // Establishes the dangerous state: the list reads as empty although its text still holds an
    // item.
    ASSERT_TRUE(project->risks().isEmpty());

    // Created before the refused write so that it catches the message that write logs.
    LogCapture log;
    advanceClock(10);
    ProjectRisk added;
    added.title = QStringLiteral("New risk");
    // A refused write has to leave no trace except the log entry: the text and `updatedAt` both
    // stay. The clock was moved just before so that a wrong stamp would show.
    EXPECT_FALSE(project->setRisks({added}));
    EXPECT_EQ(project->risksJSON(), damaged);
    EXPECT_EQ(project->updatedAt(), fixedNow);
    EXPECT_TRUE(log.contains(QStringLiteral("risksJSON")));

    // The id list goes through the same guard although its elements are plain texts and not
    // objects.
    project->setTeamMemberIDsJSON(QStringLiteral("[\"x\"]"));
    EXPECT_FALSE(project->setTeamMemberIDs({QUuid::createUuid()}));
    EXPECT_EQ(project->teamMemberIDsJSON(), u"[\"x\"]");

    // Text that holds no items (blank, JSON null) may be replaced.
    project->setDocumentsJSON(QStringLiteral("  "));
    EXPECT_TRUE(project->setDocuments({}));
    project->setDocumentsJSON(QStringLiteral("null"));
    EXPECT_TRUE(project->setDocuments({}));
    EXPECT_EQ(project->documentsJSON(), u"[]");
}

TEST_F(ProjectTest, TagsDropEmptyPiecesAndTrimSpacesAndTabsOnly)
{
    // Empty pieces are dropped, so " design , ops,," gives two tags at that point, but duplicates
    // are kept in order. A no-break space is trimmed as well, while a line break stays in its tag.
    const struct {
        const char16_t* text;
        QStringList expected;
    } cases[] = {
        {u" design , ops,,\tq3\u00A0,", {QStringLiteral("design"), QStringLiteral("ops"), QStringLiteral("q3")}},
        {u"   ", {}},
        {u"", {}},
        {u"a,a", {QStringLiteral("a"), QStringLiteral("a")}},
        {u" x\n ,y", {QStringLiteral("x\n"), QStringLiteral("y")}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString());
        project->setTagsString(QString::fromUtf16(row.text));
        EXPECT_EQ(project->tags(), row.expected);
    }
}

TEST_F(ProjectTest, DaysUntilTargetEndAndOverdue)
{
    // Without a target date there is no day count, and such a project can't be overdue.
    EXPECT_FALSE(project->daysUntilTargetEnd());
    EXPECT_FALSE(project->isOverdue());

    const struct {
        int hours;
        qint64 days;
        bool overdueWhenActive;
    } cases[] = {{36, 1, false}, {12, 0, false}, {-12, 0, false}, {-30, -1, true}, {-24, -1, true}, {-72, -3, true}};
    // Only complete days count, cut toward zero: 36 hours ahead gives 1, and 12 hours either way
    // gives 0. A project is overdue only once the count is negative, so 12 hours late is not yet
    // overdue, while exactly 24 hours late is -1 and is.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.hours);
        project->setTargetEndDate(fixedNow.addSecs(row.hours * 3600));
        EXPECT_EQ(project->daysUntilTargetEnd(), row.days);
        for (const auto status : {ProjectStatus::active, ProjectStatus::planning, ProjectStatus::onHold}) {
            project->setStatus(status);
            EXPECT_EQ(project->isOverdue(), row.overdueWhenActive);
        }
        // Finished, archived and cancelled projects are not overdue, however far back the target
        // date lies.
        for (const auto status : {ProjectStatus::completed, ProjectStatus::archived, ProjectStatus::cancelled}) {
            project->setStatus(status);
            EXPECT_FALSE(project->isOverdue());
        }
        // Unknown status text reads as active, so such a project can become overdue like an active
        // one.
        project->setStatusRaw(QStringLiteral("On Hold"));
        EXPECT_EQ(project->isOverdue(), row.overdueWhenActive);
    }
}

TEST_F(ProjectTest, RecalculateProgressCountsExactCompletedText)
{
    // Three default milestones. Only the first has the exact text "completed"; the capital in the
    // second keeps it from counting, so the result is 1 of 3.
    QList<ProjectMilestone> milestones(3);
    milestones[0].statusRaw = QStringLiteral("completed");
    milestones[1].statusRaw = QStringLiteral("Completed");
    for (ProjectMilestone& milestone : milestones)
        milestone.title = QStringLiteral("M");
    project->setMilestones(milestones);
    advanceClock(7);
    project->recalculateProgress();
    EXPECT_DOUBLE_EQ(project->progress(), 1.0 / 3.0);
    EXPECT_EQ(project->updatedAt(), fixedNow.addSecs(7));

    // Without milestones the progress is 0; dividing by the empty count would give NaN.
    project->setMilestones({});
    project->recalculateProgress();
    EXPECT_EQ(project->progress(), 0.0);
}

TEST_F(ProjectTest, StatusChangesStampCompletionOnce)
{
    ProjectMilestone milestone;
    milestone.setStatus(MilestoneStatus::completed);
    EXPECT_EQ(milestone.statusRaw, u"completed");
    EXPECT_EQ(milestone.completedAt, fixedNow);
    advanceClock(100);
    // Setting the same status again 100 seconds later must keep the first completion time. Leaving
    // the status clears it.
    milestone.setStatus(MilestoneStatus::completed);
    EXPECT_EQ(milestone.completedAt, fixedNow);
    milestone.setStatus(MilestoneStatus::missed);
    EXPECT_FALSE(milestone.completedAt);

    // A risk follows the same pattern with `resolvedAt`: closing stamps the current time and
    // reopening removes it.
    ProjectRisk risk;
    risk.setStatus(RiskStatus::closed);
    EXPECT_EQ(risk.resolvedAt, fixedNow.addSecs(100));
    risk.setStatus(RiskStatus::open);
    EXPECT_FALSE(risk.resolvedAt);
    EXPECT_EQ(risk.statusRaw, u"open");
}

TEST_F(ProjectTest, ValueEqualityAndHashCoverEveryField)
{
    ProjectDocumentRef document;
    document.title = QStringLiteral("Spec");
    ProjectDocumentRef copy = document;
    EXPECT_EQ(document, copy);
    EXPECT_EQ(qHash(document), qHash(copy));
    // The copy shares its id with the original and differs only in this optional field, so
    // equality can't rest on the id alone, and the hash has to include the field.
    copy.pdfDocumentID = QUuid::createUuid();
    EXPECT_NE(document, copy);
    EXPECT_NE(qHash(document), qHash(copy));
    EXPECT_FALSE(riskSeverityFromRaw(u"Critical"));
    EXPECT_EQ(rawValue(MilestoneStatus::inProgress), u"in_progress");
}

TEST_F(ProjectTest, TwoProjectsWithTheSameIdAreDifferentRecords)
{
    const auto twin = Project::make(project->id(), project->name(), std::nullopt, QString(), QString(), QString());
    // This compares shared pointers, that is, which object each refers to. Two projects with one
    // id remain separate objects, whereas notes compare equal by id.
    EXPECT_NE(twin, project);
    EXPECT_EQ(twin->id(), project->id());
}

TEST_F(ProjectTest, DaysCountCalendarDaysAcrossADaylightSavingChange)
{
    // Berlin moves its clocks forward on 29 March 2026: noon to noon is one calendar day though
    // only 23 hours pass. The zone is switched for this test only.
    const QByteArray previous = qgetenv("TZ");
    // The zone belongs to the whole process. tzset makes the C library read the changed variable
    // again, both here and after the old value is put back.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // Berlin is one hour ahead of UTC on this day and two hours ahead on the next, which is why
    // 11:00 and 10:00 UTC are both noon there. Counting in blocks of 24 hours would give 0 days
    // for these 23 hours.
    Dates::setNowForTesting(QDateTime(QDate(2026, 3, 28), QTime(11, 0, 0), Qt::UTC));  // 12:00 local
    project->setTargetEndDate(QDateTime(QDate(2026, 3, 29), QTime(10, 0, 0), Qt::UTC));  // 12:00 local
    const auto days = project->daysUntilTargetEnd();
    // One minute before noon, local time, the calendar day is not complete, so the count drops
    // back to 0.
    project->setTargetEndDate(QDateTime(QDate(2026, 3, 29), QTime(9, 59, 0), Qt::UTC));
    const auto justShort = project->daysUntilTargetEnd();
    // Both results are already held in variables, so the zone is restored before anything is
    // checked.
    qputenv("TZ", previous);
    tzset();
    EXPECT_EQ(days, 1);
    EXPECT_EQ(justShort, 0);
}

// Lists of thousands are decoded once and kept: every read still gives the list of the text as
// it is now, whether it changed through a typed write, a raw write or was decoded on a worker,
// and a long text that cannot be read still refuses the write that would lose it.
TEST_F(ProjectTest, ALongListReadsAsItsTextIsNowAndAnUnreadableOneStaysGuarded)
{
    QList<ProjectRisk> risks(2000);
    for (int i = 0; i < risks.size(); ++i) {
        risks[i].id = QUuid::createUuid();
        risks[i].title = QStringLiteral("Risk %1 of the vendor slipping").arg(i);
    }
    ASSERT_TRUE(project->setRisks(risks));
    // Makes sure the text is long enough for the kept decoding. With shorter titles or fewer items
    // the rest of the test would no longer exercise it.
    ASSERT_GE(project->risksJSON().size(), Project::longListTextLength);
    EXPECT_EQ(project->risks(), risks);
    EXPECT_EQ(project->risks(), risks) << "read again from what was kept";

    // A typed write has to replace the kept list; otherwise the next read would still show the old
    // title.
    risks[7].title = QStringLiteral("Renamed");
    ASSERT_TRUE(project->setRisks(risks));
    EXPECT_EQ(project->risks().at(7).title, QStringLiteral("Renamed"));

    // The replacement works on a returned copy, so the project changes only with the raw write
    // below, which must also make the kept list outdated.
    const QString other = project->risksJSON().replace(QStringLiteral("Renamed"), QStringLiteral("Raw"));
    project->setRisksJSON(other);
    EXPECT_EQ(project->risks().at(7).title, QStringLiteral("Raw"));

    // Decoded on a worker, read here.
    risks[8].title = QStringLiteral("On a worker");
    // Encoding outside the project and writing the text raw leaves it undecoded, which a read of
    // the list beforehand would spoil.
    project->setRisksJSON(encodeProjectRisks(risks));
    const Project::UndecodedLists lists = project->undecodedLongLists();
    // Only the risks are long enough to be listed; the other lists of this project are still "[]".
    ASSERT_EQ(lists.texts.size(), 1);
    // The worker uses `lists` and the project by reference, so both have to outlive it, and the
    // join comes before the project is read again.
    std::thread worker([&] { project->decodeLongLists(lists); });
    worker.join();
    EXPECT_TRUE(project->undecodedLongLists().isEmpty());
    EXPECT_EQ(project->risks().at(8).title, QStringLiteral("On a worker"));

    // A long text with one item the reader cannot take reads as empty and is not overwritten.
    const QString damaged = project->risksJSON().replace(QStringLiteral("\"title\":\"On a worker\""), QStringLiteral("\"title\":7"));
    project->setRisksJSON(damaged);
    ASSERT_TRUE(project->risks().isEmpty());
    // A failed decode counts as done: the text is not offered for decoding again, even though it
    // gave no list.
    ASSERT_TRUE(project->undecodedLongLists().isEmpty());
    LogCapture log;
    // The guard must tell a long text that failed to decode from a list that is really empty,
    // although both read as empty.
    EXPECT_FALSE(project->setRisks({risks.first()}));
    EXPECT_EQ(project->risksJSON(), damaged);
}
