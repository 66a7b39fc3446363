// The project status report: the project's numbers and the context given to the model against a
// golden text (en_US, UTC, fixed clock), the stored form, the fingerprint, and the service's
// generation paths over a real store and the scripted model.

#include "analysis/reports/MacProjectIntelligenceService.h"
#include "analysis/reports/ProjectStatusText.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Json.h"
#include "store/ProjectService.h"

#include "analysis/AnalysisTestSupport.h"
#include "analysis/reports/ReportTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Severity and status are stored as raw strings with no check here, so a test can pass a word such
// as "bogus" and see how the report code copes with it.
ProjectRisk risk(const QString& title, const QString& severity, const QString& status)
{
    ProjectRisk value;
    value.title = title;
    value.severityRaw = severity;
    value.statusRaw = status;
    return value;
}

// A null due date is allowed on purpose: the fixture uses it for a milestone that has to stay out
// of the dated list.
ProjectMilestone milestone(const QString& title, const QString& status, std::optional<QDateTime> due)
{
    ProjectMilestone value;
    value.title = title;
    value.statusRaw = status;
    value.dueDate = due;
    return value;
}

// Expected context for the fixture in SetUp, compared character by character, so spacing, blank
// lines and the final newline all count. Progress 0.456 is 45.6 percent and prints as 45%, cut
// rather than rounded. The unrecognised severity "bogus" prints as Medium, and the "monitoring"
// risk counts as open beside the "open" one, while the closed risk is dropped. Any change to the
// fixture data has to be carried over here, and to the first meeting's and the project's figures
// in the other tests.
const QString goldenContext = QStringLiteral(
    "Project: Apollo\n"
    "Status: On Hold · Health: At Risk · Progress: 45%\n"
    "Description: Launch the rocket\n"
    "Tags: space, launch\n"
    "Stats: 2 total meetings · 1 in the last 2 weeks · 2 open / 1 done · 2 open risks\n"
    "\n"
    "## Open risks\n"
    "- [Critical] Vendor slip\n"
    "- [Medium] Weird\n"
    "\n"
    "## Upcoming milestones (next 60 days)\n"
    "- Dec 7, 2026 — Alpha (Missed)\n"
    "- Dec 27, 2026 — Beta (Upcoming)\n"
    "- Jan 31, 2027 — GA (In Progress)\n"
    "\n"
    "### Kickoff — Dec 3, 2026\n"
    "Summary: Agreed scope.\n"
    "Decisions:\n"
    "- Use vendor A\n"
    "Open commitments:\n"
    "- Write spec — @Ann — (due Dec 20, 2026)\n"
    "\n"
    "### Untitled meeting — Nov 20, 2026\n"
    "Open commitments:\n"
    "- Call\n");

// Builds one project with two linked meetings in a model context, under a pinned clock. The data
// is chosen so that each filter, fallback and sort in the context text has at least one entry to
// act on.
class ProjectStatusReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is pinned before any data is made, because the two-week meeting count, the
        // 60-day milestone window and the printed dates are all judged against this moment.
        Dates::setNowForTesting(at(QStringLiteral("2026-12-17 12:00")));
        project = Project::make(QUuid::createUuid(), QStringLiteral("Apollo"), std::nullopt, {},
                                QStringLiteral("0EA5E9"), QStringLiteral("folder"));
        project->setProjectDescription(QStringLiteral("Launch the rocket"));
        project->setStatusRaw(QStringLiteral("on_hold"));
        project->setHealthRaw(QStringLiteral("amber"));
        project->setProgress(0.456);
        project->setTagsString(QStringLiteral("space, launch"));
        // Three risks cover three outcomes: "critical" is listed first, "closed" is left out, and
        // "bogus" with status "monitoring" is kept under a fallback severity.
        project->setRisks({risk("Vendor slip", "critical", "open"), risk("Old", "high", "closed"),
                           risk("Weird", "bogus", "monitoring")});
        // Given out of date order so that the sort shows. With the clock at Dec 17, GA is 45 days
        // ahead and inside the 60-day window, and Alpha is ten days past but still listed as
        // missed. Done falls inside the window yet is left out because it is completed, and
        // Someday is left out because it has no date.
        project->setMilestones({milestone("Beta", "upcoming", at("2026-12-27 09:00")),
                                milestone("Alpha", "missed", at("2026-12-07 09:00")),
                                milestone("GA", "in_progress", at("2027-01-31 09:00")),
                                milestone("Done", "completed", at("2026-12-20 09:00")),
                                milestone("Someday", "upcoming", std::nullopt)});
        model.context().insert(project);

        MeetingSpec kickoff;
        kickoff.title = QStringLiteral("Kickoff");
        // The two-week window includes its far edge, so this meeting supplies the "1 in the last 2
        // weeks" of the golden text.
        kickoff.start = at("2026-12-03 12:00");  // exactly 14 days ago: recent
        kickoff.summary = QStringLiteral("  Agreed scope.  ");
        kickoff.decisions = {"Use vendor A"};
        kickoff.actionItems = {{"Write spec", false}, {"Book hall", true}};
        kickoff.assignees = {QStringLiteral("Ann"), std::nullopt};
        kickoff.projectId = project->id();
        auto first = makeMeeting(kickoff);
        // This is a local copy of the list, so the due date reaches the meeting only through the
        // setActionItems call that follows.
        auto items = first->actionItems();
        items[0].dueDate = at("2026-12-20 09:00");
        first->setActionItems(items);
        first->setUpdatedAt(kickoff.created);
        MeetingSpec untitled;
        // A null title yields the heading "Untitled meeting". With no start set, the heading date
        // comes from the created time, Nov 20. The empty assignee below prints no "@" part, just
        // as a missing one would not.
        untitled.title = QString();
        untitled.created = at("2026-11-20 09:00");
        untitled.actionItems = {{"Call", false}};
        untitled.assignees = {QString()};
        untitled.projectId = project->id();
        meetings = {first, makeMeeting(untitled)};
        for (const auto& meeting : meetings)
            model.context().insert(meeting);
        model.context().save();
    }
    // The override is shared state outside the fixture, so it is cleared here to keep the pinned
    // time from leaking into later tests.
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }

    ModelFixture model;
    ProjectService projects;
    // Declared after model and projects because its initialiser uses both. Members are built in
    // declaration order and destroyed in reverse, so the service also goes away before the objects
    // it was given.
    MacProjectIntelligenceService service{*model.defaults, *model.mlx, projects};
    std::shared_ptr<Project> project;
    QList<std::shared_ptr<Meeting>> meetings;
};

TEST_F(ProjectStatusReportTest, StatsAndContextMatchGoldenText)
{
    const ProjectStats stats = projectstatus::computeStats(*project, meetings, Dates::now());
    EXPECT_EQ(stats, (ProjectStats{2, 1, 2, 1, 2, 2, 0.456}));
    EXPECT_EQ(projectstatus::buildProjectContext(*project, meetings, stats, Dates::now()), goldenContext);
    // The same meetings in reverse order must give the same text, so the builder does its own
    // ordering, newest first, and does not lean on the caller's.
    EXPECT_EQ(projectstatus::buildProjectContext(*project, {meetings[1], meetings[0]}, stats, Dates::now()),
              goldenContext);
}

TEST_F(ProjectStatusReportTest, StatusWordsAndCaps)
{
    // The last row holds two unrecognised words and shows the fallbacks, Active and On Track.
    // "unknown" is different: it is a recognised health value with its own wording, Not Set.
    const struct {
        const char* status;
        const char* health;
        const char* line;
    } cases[] = {
        {"planning", "green", "Status: Planning · Health: On Track"},
        {"cancelled", "red", "Status: Cancelled · Health: Off Track"},
        {"Active", "unknown", "Status: Active · Health: Not Set"},
        {"paused", "purple", "Status: Active · Health: On Track"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(QStringLiteral("Status: ") + projectstatus::statusWord(QString::fromLatin1(row.status)) +
                      QStringLiteral(" · Health: ") + projectstatus::healthWord(QString::fromLatin1(row.health)),
                  QString::fromUtf8(row.line));
    }

    // One character over the limit: 601 characters become 600 plus an ellipsis.
    project->setProjectDescription(QString(601, u'd'));
    project->setTagsString(QString());
    QList<ProjectRisk> nine;
    for (int n = 1; n <= 9; ++n)
        nine.append(risk(QStringLiteral("R%1").arg(n), "high", "open"));
    project->setRisks(nine);
    QList<std::shared_ptr<Meeting>> twelve;
    for (int n = 1; n <= 12; ++n) {
        MeetingSpec spec;
        // Number and day are padded to two digits, giving M01 on 2026-11-01 up to M12 on
        // 2026-11-12. The padding keeps the date text valid and makes each title distinct when
        // searched for.
        spec.title = QStringLiteral("M%1").arg(n, 2, 10, QLatin1Char('0'));
        spec.start = at(QStringLiteral("2026-11-%1 09:00").arg(n, 2, 10, QLatin1Char('0')));
        spec.decisions = {"d1", "d2", "d3", "d4", "d5", "d6"};
        twelve.append(makeMeeting(spec));
    }
    const QString text = projectstatus::buildProjectContext(
        *project, twelve, projectstatus::computeStats(*project, twelve, Dates::now()), Dates::now());
    EXPECT_TRUE(text.contains(QStringLiteral("Description: ") + QString(600, u'd') + QStringLiteral("…\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("Tags: ")));
    // The total counts all twelve meetings although the sections below stop at ten, so the cap
    // applies to the text and not to the statistics.
    EXPECT_TRUE(text.contains(QStringLiteral("Stats: 12 total meetings")));
    // The blank line straight after R8 shows that the list ends there, at eight of the nine risks.
    EXPECT_TRUE(text.contains(QStringLiteral("- [High] R8\n\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("R9")));
    EXPECT_TRUE(text.contains(QStringLiteral("### M12 —")));
    // The ten newest meetings are M12 down to M03, so M02 is the first one cut.
    EXPECT_TRUE(text.contains(QStringLiteral("### M03 —")));
    EXPECT_FALSE(text.contains(QStringLiteral("### M02 —")));
    EXPECT_FALSE(text.contains(QStringLiteral("- d5")));
}

TEST_F(ProjectStatusReportTest, FingerprintFollowsProjectAndMeetings)
{
    // Half a second past the whole second: 1797000000.5 is expected as 1797000001.0, so the time
    // is rounded and not cut. The progress is set afterwards, and the expected text holds because
    // that setter leaves this time alone.
    project->setUpdatedAt(QDateTime::fromMSecsSinceEpoch(1797000000500, Qt::UTC));
    project->setProgress(0.5);
    const QString id = uuidText(project->id());
    QString text = MacProjectIntelligenceService::fingerprint(*project, {});
    EXPECT_EQ(text, id + QStringLiteral(":1797000001.0:on_hold:amber:0.5##"));
    // Whole numbers keep one decimal, 1.0 and 0.0, so the fingerprint text has one fixed form for
    // them. A different number format would make reports already stored look stale.
    project->setProgress(1);
    EXPECT_TRUE(MacProjectIntelligenceService::fingerprint(*project, {}).endsWith(QStringLiteral(":1.0##")));
    project->setProgress(0);
    EXPECT_TRUE(MacProjectIntelligenceService::fingerprint(*project, {}).endsWith(QStringLiteral(":0.0##")));

    const QString forward = MacProjectIntelligenceService::fingerprint(*project, meetings);
    EXPECT_EQ(forward, MacProjectIntelligenceService::fingerprint(*project, {meetings[1], meetings[0]}));
    // The ids are random, so the test works out at run time which sorts first. That meeting must
    // follow the "##" directly, which is what makes the fingerprint independent of input order.
    const auto& first = uuidText(meetings[0]->id()) < uuidText(meetings[1]->id()) ? meetings[0] : meetings[1];
    EXPECT_TRUE(forward.contains(QStringLiteral("##") + uuidText(first->id()) + u':'));
    EXPECT_TRUE(forward.contains(uuidText(meetings[0]->id()) + u':' +
                                QString::number(meetings[0]->updatedAt().toSecsSinceEpoch()) + QStringLiteral(".0:2:1")));
}

TEST_F(ProjectStatusReportTest, StoredFormIsStrict)
{
    // The time carries 123 milliseconds, so the round trip also exercises the fraction of a
    // second.
    const ProjectStatusReport report{project->id(), QDateTime::fromMSecsSinceEpoch(1797000000123, Qt::UTC), "fp",
                                     ProjectStats{3, 1, 2, 4, 1, 0, 0.25}, "## Where we stand"};
    const auto data = encodeProjectStatusReport(report);
    ASSERT_TRUE(data);
    EXPECT_EQ(decodeProjectStatusReport(*data), report);
    Json::Value json = *Json::parse(*data);
    EXPECT_EQ(json.size(), 5u);
    EXPECT_EQ(json["stats"].size(), 7u);
    // Each variant starts from a fresh copy of the valid form, so one change is tested at a time.
    // An unknown key is tolerated, while a missing stats block, a missing field inside it or an
    // unparsable id rejects the whole report.
    Json::Value extra = json;
    extra["more"] = true;
    EXPECT_TRUE(decodeProjectStatusReport(Json::dumpUtf8(extra)));
    Json::Value noStats = json;
    noStats.erase("stats");
    EXPECT_FALSE(decodeProjectStatusReport(Json::dumpUtf8(noStats)));
    Json::Value noProgress = json;
    noProgress["stats"].erase("progress");
    EXPECT_FALSE(decodeProjectStatusReport(Json::dumpUtf8(noProgress)));
    Json::Value badId = json;
    badId["projectID"] = "not a uuid";
    EXPECT_FALSE(decodeProjectStatusReport(Json::dumpUtf8(badId)));
}

TEST_F(ProjectStatusReportTest, WithoutContextNothingIsReadOrWritten)
{
    const auto failure = runToEnd(service.generate(project, nullptr));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), QStringLiteral("No active model context. Try reopening the project."));
    EXPECT_FALSE(service.storedReport(project->id()));
    // A report is now in the store, yet the cached lookup below still returns nothing without a
    // context to read the project's meetings from.
    service.save({project->id(), Dates::now(), "x", {}, "stored"});
    EXPECT_FALSE(service.cachedReport(*project, nullptr));
}

TEST_F(ProjectStatusReportTest, ModelReportIsStoredAndGoesStaleWhenInputsChange)
{
    model.script->push(QStringLiteral("\n\n## Where we stand\nOn track.\n\n"));
    bool sawOwnScope = false;
    QObject::connect(&service, &ReportStreamingService::streamingMarkdownChanged, [&] {
        // Once true it stays true, so signals that arrive after generation has ended cannot clear
        // it.
        sawOwnScope = sawOwnScope || service.isGenerating(MacProjectIntelligenceService::scopeKey(project->id()));
    });
    ProjectStatusReport report;
    // The lambda is a coroutine that reads its captures from the closure object. The closure lives
    // until the end of this full expression, and runToEnd finishes the task within it. Keeping the
    // task in a variable and running it later would leave the captures dangling.
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { report = co_await service.generate(project, &model.context()); }()));
    EXPECT_EQ(report.markdown, QStringLiteral("## Where we stand\nOn track."));
    EXPECT_EQ(report.stats.meetingCount, 2);
    EXPECT_TRUE(sawOwnScope);
    const auto calls = model.script->calls();
    // Stops the test here if the count is wrong, since the next lines index into the first call.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0][0].content, projectstatus::projectStatusSystemPrompt);
    EXPECT_EQ(calls[0][1].content, goldenContext);
    EXPECT_TRUE(projectstatus::projectStatusSystemPrompt.endsWith(QStringLiteral("no \"I noticed that…\" filler.")));

    EXPECT_EQ(service.cachedReport(*project, &model.context()), report);
    EXPECT_TRUE(model.defaults->contains(QStringLiteral("macProjectStatusReport.v1.") + uuidText(project->id())));
    auto items = meetings[0]->actionItems();
    items.append(ActionItem::make(QStringLiteral("One more")));
    meetings[0]->setActionItems(items);
    EXPECT_FALSE(service.cachedReport(*project, &model.context()));
    // Back to the original two items, the fingerprint matches again and the same report is
    // returned. A stale lookup therefore hides the stored report but does not delete it.
    meetings[0]->setActionItems(items.mid(0, 2));
    EXPECT_EQ(service.cachedReport(*project, &model.context()), report);
    project->setProgress(0.6);
    EXPECT_FALSE(service.cachedReport(*project, &model.context()));
}

TEST_F(ProjectStatusReportTest, FixedTextsWithoutMeetingsOrModelOrVisibleAnswer)
{
    auto lonely = Project::make(QUuid::createUuid(), QStringLiteral("Lonely"), std::nullopt, {}, {}, {});
    model.context().insert(lonely);
    model.context().save();
    QSignalSpy generating(&service, &ReportStreamingService::isGeneratingChanged);
    ProjectStatusReport report;
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { report = co_await service.generate(lonely, &model.context()); }()));
    EXPECT_EQ(report.markdown,
              QStringLiteral("## Where we stand\nNo meetings have been linked to **Lonely** yet, so there's nothing to "
                             "summarise. Once you tag a meeting with this project (or AI auto-links one based on the "
                             "meeting contents), this card will start producing a real status report on every visit."));
    // The fixed text for a project without meetings is returned without entering the generating
    // state, so no answer had to be scripted for it.
    EXPECT_EQ(generating.count(), 0);

    // With the reasoning block removed nothing visible is left, and the weekly digest is used in
    // place of an empty report.
    model.script->push(QStringLiteral("<think>just reasoning</think>\n"));
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { report = co_await service.generate(project, &model.context()); }()));
    EXPECT_EQ(report.markdown, projects.weeklyDigestMarkdown(*project));

    ModelFixture bare(false);
    // This service takes its defaults and model from the bare fixture, while the project and
    // context still come from the main one. Lack of a model is not an error here: the digest is
    // returned and the task ends normally.
    MacProjectIntelligenceService offline(*bare.defaults, *bare.mlx, projects);
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { report = co_await offline.generate(project, &model.context()); }()));
    EXPECT_EQ(report.markdown, projects.weeklyDigestMarkdown(*project));
    EXPECT_FALSE(offline.isGenerating());
}

TEST_F(ProjectStatusReportTest, FailedOrOverlappingGenerationKeepsTheEarlierReport)
{
    model.script->push(QStringLiteral("First report"));
    EXPECT_FALSE(runToEnd(service.generate(project, &model.context())));
    // The scripted failure surfaces with the text after the "!error:" prefix. The earlier report
    // must survive it, and the service must leave the generating state so that the next run can
    // start.
    model.script->push(QStringLiteral("!error:runtime failed"));
    const auto failure = runToEnd(service.generate(project, &model.context()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), QStringLiteral("runtime failed"));
    EXPECT_EQ(service.storedReport(project->id())->markdown, QStringLiteral("First report"));
    EXPECT_FALSE(service.isGenerating());

    model.script->push(QStringLiteral("Second report arriving in pieces"));
    // A QCoro task starts running when it is called, not when it is awaited, so this run already
    // holds the service when the second call arrives. The second is refused at once, and the first
    // still completes and stores its report.
    auto running = service.generate(project, &model.context());
    const auto refused = runToEnd(service.generate(project, &model.context()));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description(), ReportStreamingService::alreadyGeneratingError().description());
    EXPECT_FALSE(runToEnd(std::move(running)));
    EXPECT_EQ(service.storedReport(project->id())->markdown, QStringLiteral("Second report arriving in pieces"));
}

}  // namespace
