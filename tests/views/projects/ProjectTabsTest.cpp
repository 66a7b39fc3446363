// The second half of the project workspace over a real store: the decision log, the risks and
// their status changes, the milestones by due date with the progress they drive, the notes, the
// documents, the stored insights and the status report card. Add a case as a row of its table.
#include "ProjectFixture.h"

#include "analysis/reports/MacProjectIntelligenceService.h"
#include "platform/DateFormat.h"
#include "views/projects/MacProjectDetailViewModel.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Seeds a real store with projects, opens a MacProjectDetailViewModel on one of them by its ID,
// acts through the model's methods and compares the rows it offers with what the store holds. A
// case builds its lists inside the addProject callback, so they are on the project before the
// model opens. Row checks show what the tabs would list, `stored` reads the project back to prove
// that a change was saved, and `hasChanges` proves that nothing was left pending. Time stamps are
// compared with the fixture's `now`, so a case that needs a later moment has to move the clock
// itself.
class ProjectTabsTest : public ::testing::Test, public ProjectFixture {
protected:
    // The model gets the project only as ID text and belongs to the caller, so a case can open a
    // second one on the same context and see what a fresh model picks up, as the status report
    // case does.
    std::unique_ptr<MacProjectDetailViewModel> open(const std::shared_ptr<Project>& project)
    {
        auto model = std::make_unique<MacProjectDetailViewModel>(context(), nullptr);
        model->setProjectID(uuidText(project->id()));
        return model;
    }
    // Every call makes a new ID. To put the same decision in two meetings, a case has to keep the
    // returned value and store it twice, as the decision log case does with `shared`.
    static Decision decision(const QString& text)
    {
        Decision value;
        value.id = QUuid::createUuid();
        value.description = text;
        value.createdAt = QDateTime::currentDateTimeUtc();
        return value;
    }
    // The status is stored as the raw text it is given, and an empty `due` makes an undated
    // milestone, which sorts after the dated ones and reads "TBD" in the digest.
    static ProjectMilestone milestone(const QString& title, const std::optional<QDateTime>& due, const char* status = "upcoming")
    {
        ProjectMilestone value;
        value.title = title;
        value.dueDate = due;
        value.statusRaw = QString::fromLatin1(status);
        return value;
    }
    // Severity and status go in as raw text, so a case can store values the app does not know,
    // such as "severe" or "weird", and check how they are read.
    static ProjectRisk risk(const QString& title, const char* severity, const char* status)
    {
        ProjectRisk value;
        value.title = title;
        value.severityRaw = QString::fromLatin1(severity);
        value.statusRaw = QString::fromLatin1(status);
        return value;
    }
};

}  // namespace

// Rows come in two sections, each led by a header row whose summary is empty: the project's own
// decisions, then those of the linked meetings, newest meeting first.
TEST_F(ProjectTabsTest, DecisionLogListsProjectThenMeetingDecisionsKeyedByMeeting)
{
    ProjectDecision logged;
    logged.summary = QStringLiteral("Use NetSuite");
    const Decision shared = decision(QStringLiteral("Ship in May"));
    const auto project = addProject(QStringLiteral("Log"), [&](Project& p) { p.setManualDecisions({logged}); });
    addMeeting(QStringLiteral("Older"), project, {}, now.addDays(-5), [&](Meeting& m) { m.setDecisions({decision(QStringLiteral("A")), shared}); });
    addMeeting(QStringLiteral("Newer"), project, {}, now.addDays(-1), [&](Meeting& m) { m.setDecisions({shared}); });
    // Cut-off JSON stands for a meeting whose decisions cannot be read. It must add no row and
    // must not disturb the rows of the meetings on either side of it in date.
    addMeeting(QStringLiteral("Broken"), project, {}, now.addDays(-2), [](Meeting& m) { m.setDecisionsJSON(QStringLiteral("[{")); });
    const auto model = open(project);
    // Row by row: 0 header, 1 the logged decision, 2 header, 3 the newer meeting's shared
    // decision, 4 and 5 the older meeting's two in their stored order. The indexes 3 and 5 used
    // below rest on this.
    EXPECT_EQ(roleColumn(*model->decisionRows(), "summary"), QStringList({"", "Use NetSuite", "", "Ship in May", "A", "Ship in May"}));
    // The filter is case-sensitive and keeps labels that contain a capital M, which leaves just
    // the header of the meetings section.
    EXPECT_EQ(roleColumn(*model->decisionRows(), "label").filter(QStringLiteral("M")), QStringList({"FROM MEETINGS"}));
    const QStringList meetings = roleColumn(*model->decisionRows(), "meetingID");
    EXPECT_NE(meetings.at(3), meetings.at(5)) << "one decision in two meetings is two rows, one for each";

    // This was the only project decision, so its header goes with it and the meetings header moves
    // up from row 2 to row 0.
    model->deleteProjectDecision(uuidText(logged.id));
    EXPECT_TRUE(stored<Project>(project->id())->manualDecisions().isEmpty());
    EXPECT_EQ(roleValue(*model->decisionRows(), 0, "label"), QStringLiteral("FROM MEETINGS"));
}

// The risks tab reads open risks before closed ones, the most severe first and, at one
// severity, the newest first; a new Critical risk added after a Closed one is listed on top.
// Each row: title, severity, status, days since it was raised; rows in the expected order.
TEST_F(ProjectTabsTest, RisksListOpenBeforeClosedThenBySeverityThenNewest)
{
    // An unknown status ranks with the open risks. An unknown severity ranks as medium: "severe",
    // raised 3 days ago, comes after the medium risk of 2 days ago and before the low one.
    const struct {
        const char* title;
        const char* severity;
        const char* status;
        int daysAgo;
    } expected[] = {
        {"New critical", "critical", "open", 1},   {"Old critical", "critical", "mitigating", 9},
        {"Unknown status", "high", "weird", 4},     {"Monitored", "medium", "monitoring", 2},
        {"Unknown severity", "severe", "open", 3},  {"Minor", "low", "open", 1},
        {"Closed critical", "critical", "closed", 20}, {"Closed low", "low", "closed", 0},
    };
    // Stored as added: the closed ones first, the new critical one last.
    const int storedOrder[] = {6, 7, 5, 1, 3, 4, 2, 0};
    // Built in an order unlike the expected one, so the check cannot pass by rows merely following
    // the stored list.
    QList<ProjectRisk> stored;
    for (int index : storedOrder) {
        ProjectRisk value = risk(QString::fromUtf8(expected[index].title), expected[index].severity, expected[index].status);
        value.createdAt = now.addDays(-expected[index].daysAgo);
        stored.append(value);
    }
    const auto project = addProject(QStringLiteral("Ordered"), [&](Project& p) { p.setRisks(stored); }, 10);
    const auto model = open(project);
    QStringList titles;
    for (const auto& row : expected)
        titles.append(QString::fromUtf8(row.title));
    EXPECT_EQ(roleColumn(*model->riskRows(), "title"), titles);
    // The order is made for the rows alone. Code that addresses the project's own list by index
    // still finds each risk where it was stored.
    EXPECT_EQ(project->risks(), stored) << "the stored order stays";
}

// Closing a risk stamps `resolvedAt` and reopening it clears the stamp. The rows are sorted again
// after each change, so the risks are addressed by ID and not by row.
TEST_F(ProjectTabsTest, RiskStatusChangesStampResolutionAndOfferTheOtherStatuses)
{
    const ProjectRisk first = risk(QStringLiteral("Slip"), "high", "monitoring");
    const ProjectRisk odd = risk(QStringLiteral("Odd"), "severe", "weird");
    const auto project = addProject(QStringLiteral("Risky"), [&](Project& p) { p.setRisks({first, odd}); }, 10);
    const auto model = open(project);
    // Row 1 is the odd risk: its unknown severity counts as medium and so falls below the high
    // one. The unknown texts are shown as "Medium" and "Open".
    QVariantMap row = model->riskRows()->get(1);
    EXPECT_EQ(row.value(QStringLiteral("severityName")), QStringLiteral("Medium"));
    EXPECT_EQ(row.value(QStringLiteral("statusName")), QStringLiteral("Open"));
    // The choices leave out the status the risk already has, here Monitoring, so three of the four
    // statuses remain.
    QStringList choices;
    for (const QVariant& choice : model->riskRows()->get(0).value(QStringLiteral("statusChoices")).toList())
        choices.append(choice.toMap().value(QStringLiteral("title")).toString());
    EXPECT_EQ(choices, QStringList({"Open", "Mitigating", "Closed"}));

    model->setRiskStatus(uuidText(first.id), QStringLiteral("closed"));
    // Read back from the store and not from the model, which proves that the change was saved.
    auto risks = stored<Project>(project->id())->risks();
    EXPECT_EQ(risks[0].statusRaw, QStringLiteral("closed"));
    EXPECT_EQ(risks[0].resolvedAt, now);
    // Closed, it is listed after the open one; the stored list keeps its order.
    EXPECT_EQ(model->riskRows()->get(0).value(QStringLiteral("riskID")), uuidText(odd.id));
    EXPECT_TRUE(model->riskRows()->get(1).value(QStringLiteral("isClosed")).toBool());
    model->setRiskStatus(uuidText(first.id), QStringLiteral("open"));
    risks = project->risks();
    EXPECT_EQ(risks[0].statusRaw, QStringLiteral("open"));
    EXPECT_FALSE(risks[0].resolvedAt.has_value());

    // The clock moves on by a minute before the call. At the old time, a wrongly written stamp
    // could equal the earlier one and the check would pass unnoticed.
    const QDateTime before = project->updatedAt();
    Dates::setNowForTesting(now.addSecs(60));
    model->setRiskStatus(uuidText(QUuid::createUuid()), QStringLiteral("closed"));
    EXPECT_EQ(project->updatedAt(), before) << "an unknown risk writes nothing";
    model->deleteRisk(uuidText(odd.id));
    EXPECT_EQ(roleColumn(*model->riskRows(), "title"), QStringList({"Slip"}));

    // Editing both names the sheet and fills `editingRisk`; closing the sheet must empty it, so
    // that no risk is left over for the next sheet.
    model->editRisk(uuidText(first.id));
    EXPECT_EQ(model->sheet(), QStringLiteral("editRisk"));
    ASSERT_TRUE(model->editingRisk().has_value());
    EXPECT_EQ(model->editingRisk()->id, first.id);
    model->closeSheet();
    EXPECT_FALSE(model->editingRisk().has_value());
}

// Dated milestones come first by due date, and the undated one goes last. Tenth and Done share a
// date and appear in their stored order.
TEST_F(ProjectTabsTest, MilestonesSortByDueDateAndDriveTheProgress)
{
    const QDateTime march2 = now.addDays(2), march10 = now.addDays(10);
    const auto a = milestone(QStringLiteral("Tenth"), march10);
    const auto b = milestone(QStringLiteral("Undated"), std::nullopt, "missed");
    const auto c = milestone(QStringLiteral("Second"), march2, "in_progress");
    const auto d = milestone(QStringLiteral("Done"), march10, "completed");
    // Progress is a stored value, so it is worked out here from the milestones just set: one of
    // four completed, 0.25.
    const auto project = addProject(QStringLiteral("Plan"), [&](Project& p) { p.setMilestones({a, b, c, d}); p.recalculateProgress(); });
    const auto model = open(project);
    EXPECT_EQ(roleColumn(*model->milestoneRows(), "title"), QStringList({"Second", "Tenth", "Done", "Undated"}));
    EXPECT_EQ(roleColumn(*model->milestoneRows(), "statusText"), QStringList({"In Progress", "Upcoming", "Completed", "Missed"}));

    // Toggling completes the missed milestone, so two of four are done: 0.5. Toggling Done
    // afterwards takes it back to one of four: 0.25.
    model->toggleMilestoneCompletion(uuidText(b.id));
    EXPECT_DOUBLE_EQ(stored<Project>(project->id())->progress(), 0.5);
    model->toggleMilestoneCompletion(uuidText(d.id));
    EXPECT_DOUBLE_EQ(project->progress(), 0.25);
    // Index 3 is Done in the project's stored order; in the sorted rows it stands at index 2.
    EXPECT_EQ(project->milestones()[3].statusRaw, QStringLiteral("in_progress")) << "un-completing lands on in progress";
    EXPECT_FALSE(project->milestones()[3].completedAt.has_value());
}

// Notes are saved by the setter itself: there is no separate save call, and the context has no
// pending changes afterwards.
TEST_F(ProjectTabsTest, NotesAreSavedAsTheyChangeAndDocumentsRemovedWithTheirIndexEntry)
{
    ProjectDocumentRef link;
    link.title = QStringLiteral("Spec");
    link.urlString = QStringLiteral("https://example.com/spec");
    ProjectDocumentRef file;
    file.title = QStringLiteral("Contract");
    // The reference names an index entry that this case never creates. The document therefore
    // reads as not indexed and, having no URL of its own, offers nothing to open.
    file.pdfDocumentID = file.id;
    const auto project = addProject(QStringLiteral("Docs"), [&](Project& p) { p.setDocuments({link, file}); }, 10);
    const auto model = open(project);
    model->setNotes(QStringLiteral("# Plan"));
    EXPECT_EQ(stored<Project>(project->id())->notes(), QStringLiteral("# Plan"));
    EXPECT_EQ(project->updatedAt(), now);
    EXPECT_FALSE(context().hasChanges());

    EXPECT_EQ(model->documentRows()->get(0).value(QStringLiteral("openURL")), QStringLiteral("https://example.com/spec"));
    EXPECT_FALSE(model->documentRows()->get(1).value(QStringLiteral("isIndexed")).toBool()) << "an entry no longer indexed is a plain link";
    EXPECT_TRUE(model->documentRows()->get(1).value(QStringLiteral("openURL")).toString().isEmpty());
    model->deleteProjectDocument(uuidText(file.id));
    EXPECT_EQ(roleColumn(*model->documentRows(), "title"), QStringList({"Spec"}));
    EXPECT_FALSE(context().hasChanges());
}

// The digest is written from the project's own fields within the call: the results are read on the
// very next line, with no waiting.
TEST_F(ProjectTabsTest, RegenerateWritesTheSummaryAndRisksDigest)
{
    const auto project = addProject(QStringLiteral("Apollo"), [&](Project& p) {
        p.setStatusRaw(QStringLiteral("on_hold"));
        p.setHealthRaw(QStringLiteral("amber"));
        p.setTargetEndDate(now.addDays(-1));
        // The two open risks are counted in the summary, but the digest names just the critical
        // one: the low one is left out, and so is the high one, which is closed.
        p.setRisks({risk(QStringLiteral("Budget"), "critical", "open"), risk(QStringLiteral("Minor"), "low", "open"),
                    risk(QStringLiteral("Closed"), "high", "closed")});
        // Late is past its date and not completed, so it counts as overdue and is still listed
        // under the next milestones. Later has no date and cannot be overdue.
        p.setMilestones({milestone(QStringLiteral("Late"), now.addDays(-3)), milestone(QStringLiteral("Later"), std::nullopt)});
    });
    const auto model = open(project);
    model->regenerateInsights();
    const QString summary = project->aiSummary();
    // The start and the end of the text are checked apart, which leaves the formatted target date
    // between them unchecked.
    EXPECT_TRUE(summary.startsWith(QStringLiteral("Apollo is currently **on hold** with health rated **At Risk**. There are 0 meetings on file, 0 open tasks, and 2 open risks. The target end date (")))
        << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral(") has passed.\n\nNext milestones:\n• Late (") + DateFormat::abbreviatedDate(now.addDays(-3))
                                 + QStringLiteral(")\n• Later (TBD)")))
        << summary.toStdString();
    EXPECT_EQ(project->aiRisks(), QStringLiteral("• **Critical** — Budget\n\nOverdue milestones: 1"));
    EXPECT_EQ(project->lastInsightsGeneratedAt(), now);
    EXPECT_FALSE(model->insightsBusy());
    EXPECT_FALSE(context().hasChanges());
}

// Follows one report from none, through generated and copied, to cached and picked up by a second
// model, and at last dropped as stale once a meeting is linked.
TEST_F(ProjectTabsTest, StatusReportIsGeneratedCachedAndCopied)
{
    const auto project = addProject(QStringLiteral("Report"), [&](Project& p) {
        p.setMilestones({milestone(QStringLiteral("Soon"), now.addDays(29)), milestone(QStringLiteral("Far"), now.addDays(31)),
                         milestone(QStringLiteral("Past"), now.addDays(-2), "missed")});
    });
    const auto model = open(project);
    EXPECT_FALSE(model->hasReport());
    EXPECT_EQ(model->reportSubtitle(), QStringLiteral("Auto-links new meetings into this project as they're recorded."));
    EXPECT_EQ(model->reportStats().at(3).toMap().value(QStringLiteral("count")), 2);

    // Without linked meetings the service answers with its fixed report, without a model.
    QCoro::waitFor(model->generateReport());
    ASSERT_TRUE(model->hasReport()) << model->reportError().toStdString();
    EXPECT_EQ(model->reportSubtitle(), QStringLiteral("Last generated now.")) << "a report of this moment is not \"in 0 seconds\"";
    model->copyStatusReport();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), model->reportMarkdown());

    // A new model over the same project must find the report by itself, without a call to generate
    // it.
    const auto reopened = open(project);
    EXPECT_TRUE(reopened->hasReport()) << "the cached report matches the unchanged project";
    addMeeting(QStringLiteral("Kickoff"), project);
    // The cache is checked again on this call. With a meeting linked, the report no longer
    // matches, and the subtitle changes to the offer that counts the linked meetings.
    reopened->loadCachedStatusReport();
    EXPECT_FALSE(reopened->hasReport()) << "a linked meeting makes the cached report stale";
    EXPECT_EQ(reopened->reportSubtitle(), QStringLiteral("AI-written status update from 1 linked meeting."));
    EXPECT_FALSE(reopened->isReportStreaming());
}
