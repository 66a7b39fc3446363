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

class ProjectTabsTest : public ::testing::Test, public ProjectFixture {
protected:
    std::unique_ptr<MacProjectDetailViewModel> open(const std::shared_ptr<Project>& project)
    {
        auto model = std::make_unique<MacProjectDetailViewModel>(context(), nullptr);
        model->setProjectID(uuidText(project->id()));
        return model;
    }
    static QStringList column(const KeyedRowsModel& rows, const char* role)
    {
        QStringList list;
        for (const QVariantMap& row : rows.rows())
            list.append(row.value(QString::fromLatin1(role)).toString());
        return list;
    }
    static Decision decision(const QString& text)
    {
        Decision value;
        value.id = QUuid::createUuid();
        value.description = text;
        value.createdAt = QDateTime::currentDateTimeUtc();
        return value;
    }
    static ProjectMilestone milestone(const QString& title, const std::optional<QDateTime>& due, const char* status = "upcoming")
    {
        ProjectMilestone value;
        value.title = title;
        value.dueDate = due;
        value.statusRaw = QString::fromLatin1(status);
        return value;
    }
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

TEST_F(ProjectTabsTest, DecisionLogListsProjectThenMeetingDecisionsKeyedByMeeting)
{
    ProjectDecision logged;
    logged.summary = QStringLiteral("Use NetSuite");
    const Decision shared = decision(QStringLiteral("Ship in May"));
    const auto project = addProject(QStringLiteral("Log"), [&](Project& p) { p.setManualDecisions({logged}); });
    addMeeting(QStringLiteral("Older"), project, {}, now.addDays(-5), [&](Meeting& m) { m.setDecisions({decision(QStringLiteral("A")), shared}); });
    addMeeting(QStringLiteral("Newer"), project, {}, now.addDays(-1), [&](Meeting& m) { m.setDecisions({shared}); });
    addMeeting(QStringLiteral("Broken"), project, {}, now.addDays(-2), [](Meeting& m) { m.setDecisionsJSON(QStringLiteral("[{")); });
    const auto model = open(project);
    EXPECT_EQ(column(*model->decisionRows(), "summary"), QStringList({"", "Use NetSuite", "", "Ship in May", "A", "Ship in May"}));
    EXPECT_EQ(column(*model->decisionRows(), "label").filter(QStringLiteral("M")), QStringList({"FROM MEETINGS"}));
    const QStringList keys = column(*model->decisionRows(), "key");
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << "one decision in two meetings is two rows";

    model->deleteProjectDecision(uuidText(logged.id));
    EXPECT_TRUE(stored<Project>(project->id())->manualDecisions().isEmpty());
    EXPECT_EQ(model->decisionRows()->get(0).value(QStringLiteral("label")), QStringLiteral("FROM MEETINGS"));
}

TEST_F(ProjectTabsTest, RiskStatusChangesStampResolutionAndOfferTheOtherStatuses)
{
    const ProjectRisk first = risk(QStringLiteral("Slip"), "high", "monitoring");
    const ProjectRisk odd = risk(QStringLiteral("Odd"), "severe", "weird");
    const auto project = addProject(QStringLiteral("Risky"), [&](Project& p) { p.setRisks({first, odd}); }, 10);
    const auto model = open(project);
    QVariantMap row = model->riskRows()->get(1);
    EXPECT_EQ(row.value(QStringLiteral("severityName")), QStringLiteral("Medium"));
    EXPECT_EQ(row.value(QStringLiteral("statusName")), QStringLiteral("Open"));
    QStringList choices;
    for (const QVariant& choice : model->riskRows()->get(0).value(QStringLiteral("statusChoices")).toList())
        choices.append(choice.toMap().value(QStringLiteral("title")).toString());
    EXPECT_EQ(choices, QStringList({"Open", "Mitigating", "Closed"}));

    model->setRiskStatus(uuidText(first.id), QStringLiteral("closed"));
    auto risks = stored<Project>(project->id())->risks();
    EXPECT_EQ(risks[0].statusRaw, QStringLiteral("closed"));
    EXPECT_EQ(risks[0].resolvedAt, now);
    EXPECT_TRUE(model->riskRows()->get(0).value(QStringLiteral("isClosed")).toBool());
    model->setRiskStatus(uuidText(first.id), QStringLiteral("open"));
    risks = project->risks();
    EXPECT_EQ(risks[0].statusRaw, QStringLiteral("open"));
    EXPECT_FALSE(risks[0].resolvedAt.has_value());

    const QDateTime before = project->updatedAt();
    Dates::setNowForTesting(now.addSecs(60));
    model->setRiskStatus(uuidText(QUuid::createUuid()), QStringLiteral("closed"));
    EXPECT_EQ(project->updatedAt(), before) << "an unknown risk writes nothing";
    model->deleteRisk(uuidText(odd.id));
    EXPECT_EQ(column(*model->riskRows(), "title"), QStringList({"Slip"}));

    model->editRisk(uuidText(first.id));
    EXPECT_EQ(model->sheet(), QStringLiteral("editRisk"));
    ASSERT_TRUE(model->editingRisk().has_value());
    EXPECT_EQ(model->editingRisk()->id, first.id);
    model->closeSheet();
    EXPECT_FALSE(model->editingRisk().has_value());
}

TEST_F(ProjectTabsTest, MilestonesSortByDueDateAndDriveTheProgress)
{
    const QDateTime march2 = now.addDays(2), march10 = now.addDays(10);
    const auto a = milestone(QStringLiteral("Tenth"), march10);
    const auto b = milestone(QStringLiteral("Undated"), std::nullopt, "missed");
    const auto c = milestone(QStringLiteral("Second"), march2, "in_progress");
    const auto d = milestone(QStringLiteral("Done"), march10, "completed");
    const auto project = addProject(QStringLiteral("Plan"), [&](Project& p) { p.setMilestones({a, b, c, d}); p.recalculateProgress(); });
    const auto model = open(project);
    EXPECT_EQ(column(*model->milestoneRows(), "title"), QStringList({"Second", "Tenth", "Done", "Undated"}));
    EXPECT_EQ(column(*model->milestoneRows(), "statusText"), QStringList({"In Progress", "Upcoming", "Completed", "Missed"}));

    model->toggleMilestoneCompletion(uuidText(b.id));
    EXPECT_DOUBLE_EQ(stored<Project>(project->id())->progress(), 0.5);
    model->toggleMilestoneCompletion(uuidText(d.id));
    EXPECT_DOUBLE_EQ(project->progress(), 0.25);
    EXPECT_EQ(project->milestones()[3].statusRaw, QStringLiteral("in_progress")) << "un-completing lands on in progress";
    EXPECT_FALSE(project->milestones()[3].completedAt.has_value());
}

TEST_F(ProjectTabsTest, NotesAreSavedAsTheyChangeAndDocumentsRemovedWithTheirIndexEntry)
{
    ProjectDocumentRef link;
    link.title = QStringLiteral("Spec");
    link.urlString = QStringLiteral("https://example.com/spec");
    ProjectDocumentRef file;
    file.title = QStringLiteral("Contract");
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
    EXPECT_EQ(column(*model->documentRows(), "title"), QStringList({"Spec"}));
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(ProjectTabsTest, RegenerateWritesTheSummaryAndRisksDigest)
{
    const auto project = addProject(QStringLiteral("Apollo"), [&](Project& p) {
        p.setStatusRaw(QStringLiteral("on_hold"));
        p.setHealthRaw(QStringLiteral("amber"));
        p.setTargetEndDate(now.addDays(-1));
        p.setRisks({risk(QStringLiteral("Budget"), "critical", "open"), risk(QStringLiteral("Minor"), "low", "open"),
                    risk(QStringLiteral("Closed"), "high", "closed")});
        p.setMilestones({milestone(QStringLiteral("Late"), now.addDays(-3)), milestone(QStringLiteral("Later"), std::nullopt)});
    });
    const auto model = open(project);
    model->regenerateInsights();
    const QString summary = project->aiSummary();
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

    const auto reopened = open(project);
    EXPECT_TRUE(reopened->hasReport()) << "the cached report matches the unchanged project";
    addMeeting(QStringLiteral("Kickoff"), project);
    reopened->loadCachedStatusReport();
    EXPECT_FALSE(reopened->hasReport()) << "a linked meeting makes the cached report stale";
    EXPECT_EQ(reopened->reportSubtitle(), QStringLiteral("AI-written status update from 1 linked meeting."));
    EXPECT_FALSE(reopened->isReportStreaming());
}
