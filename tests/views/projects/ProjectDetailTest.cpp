// The project workspace over a real store: linked meetings and their open items, the tab
// badges, the overview figures and cards, the header actions, the meetings and tasks tabs, and
// the derivation rules (initials, durations, priorities). Add a rule's case as a row of its
// table.
#include "ProjectFixture.h"

#include "platform/AppNotificationCenter.h"
#include "store/ProjectService.h"
#include "views/projects/MacProjectDetailViewModel.h"
#include "views/projects/ProjectDetailDerivation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Opens the workspace view model over the fixture's context and pinned time. The tests save a
// project with its meetings, open a model on it, then act either through the model or by changing
// records and saving the context. Row models, tab badges and figures are read from that same model
// afterwards, which shows that it follows saves without being reopened. The last test calls the
// derivation functions directly and needs no records.
class ProjectDetailTest : public ::testing::Test, public ProjectFixture {
protected:
    // Setting the identifier is what points the model at the project. Tests with a handful of
    // meetings read its rows straight after this returns, while the test with 1,100 has to wait
    // for isDecodingLists to turn false.
    std::unique_ptr<MacProjectDetailViewModel> open(const std::shared_ptr<Project>& project)
    {
        auto model = std::make_unique<MacProjectDetailViewModel>(context(), nullptr);
        model->setProjectID(uuidText(project->id()));
        return model;
    }
    // Gives -1 when no tab has that raw name, so a missing or renamed tab cannot pass for one
    // whose badge is 0.
    static int badge(const MacProjectDetailViewModel& model, const QString& tab)
    {
        for (const QVariant& entry : model.tabs()) {
            if (entry.toMap().value(QStringLiteral("raw")) == tab)
                return entry.toMap().value(QStringLiteral("badge")).toInt();
        }
        return -1;
    }
};

}  // namespace

TEST_F(ProjectDetailTest, LinkedMeetingsAreNewestFirstWithTheirOpenItems)
{
    const auto project = addProject(QStringLiteral("Apollo"));
    const auto other = addProject(QStringLiteral("Other"));
    const QDateTime day = QDateTime(QDate(2026, 6, 1), QTime(10, 0), Qt::LocalTime).toUTC();
    auto unscheduled = addMeeting(QStringLiteral("Created at 11"), project, {QStringLiteral("open:a"), QStringLiteral("done:b"), QStringLiteral("open:c")});
    // Without a start time the meeting is placed by its creation time: 10:00 plus 3600 seconds is
    // 11:00, ahead of the one starting at 10:00.
    unscheduled->setCreatedAt(day.addSecs(3600));
    addMeeting(QStringLiteral("Starts at 10"), project, {QStringLiteral("open:d")}, day);
    // The edit runs after the helper has set the items, so the unreadable text is what gets saved.
    // The meeting must still be listed and simply add no tasks.
    addMeeting(QStringLiteral("Broken items"), project, {}, day.addDays(-1), [](Meeting& m) { m.setActionItemsJSON(QStringLiteral("not json")); });
    addMeeting(QStringLiteral("Elsewhere"), other, {QStringLiteral("open:x")}, day);
    addMeeting(QStringLiteral("Unfiled"), nullptr, {QStringLiteral("open:y")}, day);
    // The creation time was changed after addMeeting had already saved, so it needs a save of its
    // own.
    context().save();

    const auto model = open(project);
    EXPECT_EQ(roleColumn(*model->meetingRows(), "title"), QStringList({"Created at 11", "Starts at 10", "Broken items"}));
    // Tasks follow the order of their meetings, then the order within each: a and c from 11:00, d
    // from 10:00. The finished b is left out, as are x and y from meetings outside this project.
    EXPECT_EQ(roleColumn(*model->meetingTaskRows(), "description"), QStringList({"a", "c", "d"}));
    EXPECT_EQ(model->meetingCount(), 3);
    EXPECT_EQ(badge(*model, QStringLiteral("meetings")), 3);
    EXPECT_EQ(badge(*model, QStringLiteral("tasks")), 3);
    EXPECT_EQ(model->recentMeetings().size(), 3);
    EXPECT_EQ(roleValue(*model->meetingRows(), 0, "openText"), QStringLiteral("2 open"));
}

// A project of 1,100 meetings has them read on a worker as it opens (the tabs wait until they
// are in) and lists them as the context holds them: a rename still unsaved as it opens, and one
// saved while the read runs. After that every save changes the rows of the meetings it wrote
// alone: an edit updates its row, a completed item leaves the tasks, a meeting linked elsewhere
// comes in at its place, an unlinked one leaves, a save of another project's meeting changes
// nothing. Shown for another project, the workspace starts from no meetings.
TEST_F(ProjectDetailTest, AProjectOfThousandsOfMeetingsFollowsEachSaveRowByRow)
{
    constexpr int count = 1100;
    const auto project = addProject(QStringLiteral("Apollo"));
    const auto other = addProject(QStringLiteral("Other"));
    // One open item per meeting makes the expected number of tasks equal to the number of meetings
    // at the start.
    const auto meetings = addMeetings(count, project, 3600, [](Meeting& meeting, int i) {
        meeting.setActionItems({ActionItem::make(QStringLiteral("Task %1").arg(i))});
    });
    // Half an hour before now falls between Meeting 0 (now) and Meeting 1 (an hour earlier), so
    // once linked it belongs at row 1. It has no items and will not change the task count.
    const auto free = Meeting::create(QUuid::createUuid(), QStringLiteral("Free"), now.addSecs(-1800), std::nullopt,
                                      MeetingStatus::completed, {}, {}, {});
    // Starts at the same moment as Meeting 0, but is filed under the other project.
    const auto elsewhere = Meeting::create(QUuid::createUuid(), QStringLiteral("Elsewhere"), now, std::nullopt,
                                           MeetingStatus::completed, {}, {}, {});
    elsewhere->setProjectId(other->id());
    context().insert(free);
    context().insert(elsewhere);
    context().save();

    // Left unsaved on purpose: the store still holds "Meeting 2" when the read begins, so the new
    // title can only come from the context.
    meetings[2]->setTitle(QStringLiteral("Renamed, not saved"));
    auto model = std::make_unique<MacProjectDetailViewModel>(context(), nullptr);
    model->setProjectID(uuidText(project->id()));
    EXPECT_TRUE(model->isDecodingLists());
    EXPECT_EQ(badge(*model, QStringLiteral("meetings")), 0) << "no count before the meetings are in";
    // This save falls between the start of the read and its delivery, and it also writes the
    // rename of Meeting 2 made above.
    meetings[3]->setTitle(QStringLiteral("Saved while read"));
    context().save();
    ASSERT_TRUE(waitUntil([&] { return !model->isDecodingLists(); }));
    EXPECT_EQ(model->meetingCount(), count);
    EXPECT_EQ(badge(*model, QStringLiteral("meetings")), count);
    EXPECT_EQ(badge(*model, QStringLiteral("tasks")), count);
    // Skips row 0 and takes the next three, which covers an untouched meeting beside both renamed
    // ones.
    EXPECT_EQ(roleColumn(*model->meetingRows(), "title").mid(1, 3), QStringList({"Meeting 1", "Renamed, not saved", "Saved while read"}));

    struct Step {
        const char* what;
        std::function<void()> act;
        // Rows expected from dataChanged, in the order signalled; an empty list means that no row
        // may be reported as changed.
        QList<int> changedRows;  // of the Meetings tab
        int insertedRows = 0, removedRows = 0;
        // The number of task rows after the step, not the difference it makes. It has no default,
        // so a new step has to state it.
        int tasks;
    };
    // The steps build on one another and must run in this order. Tasks go from 1100 to 1099 when
    // an item is completed, stay there when Free comes in without items, and drop to 1098 when
    // Meeting 5 takes its open item with it.
    const Step steps[] = {
        {"a summary saved", [&] { meetings[0]->setSummary(QStringLiteral("New summary")); context().save(); }, {0}, 0, 0, count},
        {"an item completed", [&] { model->toggleMeetingTask(uuidText(meetings[1]->id()), uuidText(meetings[1]->actionItems().first().id)); },
         {1}, 0, 0, count - 1},
        {"a meeting linked elsewhere", [&] { ProjectService::shared().assignMeeting(project, free, true); }, {}, 1, 0, count - 1},
        {"a meeting unlinked", [&] { model->unlinkMeeting(uuidText(meetings[5]->id())); }, {}, 0, 1, count - 2},
        {"another project's meeting saved", [&] { elsewhere->setTitle(QStringLiteral("Still elsewhere")); context().save(); }, {}, 0, 0, count - 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Made anew for each step, so the counts hold the signals of that step alone.
        RowSignals rows(model->meetingRows());
        step.act();
        EXPECT_EQ(rows.changedRows(), step.changedRows);
        EXPECT_EQ(rows.inserted.count(), step.insertedRows);
        EXPECT_EQ(rows.removed.count(), step.removedRows);
        // A reset would also leave the right rows behind, so it has to be ruled out separately to
        // show that the list changes row by row.
        EXPECT_EQ(rows.reset.count(), 0);
        EXPECT_EQ(model->meetingTaskRows()->count(), step.tasks);
    }
    // One meeting came in and one left: 1100 + 1 - 1.
    EXPECT_EQ(model->meetingCount(), count);
    EXPECT_EQ(roleColumn(*model->meetingRows(), "title").mid(0, 3), QStringList({"Meeting 0", "Free", "Meeting 1"}));
    EXPECT_EQ(roleValue(*model->meetingRows(), 0, "summary"), QStringLiteral("New summary"));
    // Free took row 1, which moved Meeting 1 down to row 2.
    EXPECT_EQ(roleValue(*model->meetingRows(), 2, "openText"), QString()) << "its only item is done";
    EXPECT_FALSE(roleColumn(*model->meetingRows(), "title").contains(QStringLiteral("Meeting 5")));
    EXPECT_EQ(roleValue(*model->meetingTaskRows(), 0, "description"), QStringLiteral("Task 0"));
    // Task 1 was completed in the second step and Free brought no items, so Task 2 comes straight
    // after Task 0.
    EXPECT_EQ(roleValue(*model->meetingTaskRows(), 1, "description"), QStringLiteral("Task 2"));

    // Shown for another project, the workspace lists none of the first one's meetings meanwhile.
    model->setProjectID(uuidText(other->id()));
    // Read before waiting, so the old project's rows must be gone as soon as the identifier
    // changes.
    EXPECT_EQ(model->meetingCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return !model->isDecodingLists(); }));
    EXPECT_EQ(roleColumn(*model->meetingRows(), "title"), QStringList({"Still elsewhere"}));
}

TEST_F(ProjectDetailTest, BadgesAndFiguresCountOpenWork)
{
    const auto project = addProject(QStringLiteral("Hermes"), [&](Project& p) {
        QList<ProjectRisk> risks;
        // Four of the five count as open: only "closed" is left out, and the unknown "odd" is
        // counted.
        for (const char* status : {"open", "monitoring", "mitigating", "closed", "odd"}) {
            ProjectRisk risk;
            risk.statusRaw = QString::fromLatin1(status);
            risks.append(risk);
        }
        p.setRisks(risks);
        QList<ProjectMilestone> milestones(3);
        milestones[0].statusRaw = QStringLiteral("completed");
        milestones[1].statusRaw = QStringLiteral("completed");
        milestones[2].statusRaw = QStringLiteral("in_progress");
        // A completion date on a milestone still in progress must not make it count as completed;
        // the figures below stay at 2 of 3.
        milestones[2].completedAt = now;
        p.setMilestones(milestones);
        // Called once the milestones are set, since the progress figure is worked out from them.
        p.recalculateProgress();
        p.setStandaloneActionItems({task("a"), task("b"), task("c", true)});
        p.setTargetEndDate(now.addDays(-3));
    });
    addMeeting(QStringLiteral("Sync"), project, {QStringLiteral("open:x"), QStringLiteral("done:y")});
    const auto model = open(project);
    EXPECT_EQ(model->openRiskCount(), 4);
    EXPECT_EQ(badge(*model, QStringLiteral("risks")), 4);
    // Unlike the risks badge, this one counts finished entries too: two completed and one in
    // progress.
    EXPECT_EQ(badge(*model, QStringLiteral("milestones")), 3);
    EXPECT_EQ(badge(*model, QStringLiteral("documents")), 0);
    EXPECT_EQ(badge(*model, QStringLiteral("decisions")), 0);
    // Two open project tasks plus one open meeting item; c and y are done.
    EXPECT_EQ(model->openTaskCount(), 3);
    EXPECT_EQ(model->daysLeftText(), QStringLiteral("3d over"));
    EXPECT_TRUE(model->isOverdue());
    EXPECT_TRUE(model->showsProgressCard());
    // Two thirds is 66.67 percent, and the fraction is cut off rather than rounded up to 67.
    EXPECT_EQ(model->progressText(), QStringLiteral("66%"));
    EXPECT_EQ(model->milestonesLine(), QStringLiteral("2 of 3 milestones completed"));

    // Changed on the record, not through the model, so the checks below show that an open
    // workspace picks up the save. The days text stays the same while the overdue state goes away.
    project->setStatusRaw(QStringLiteral("completed"));
    context().save();
    EXPECT_EQ(model->daysLeftText(), QStringLiteral("3d over"));
    EXPECT_FALSE(model->isOverdue());
}

TEST_F(ProjectDetailTest, ANewProjectShowsEmptyFiguresAndNoProgressCard)
{
    const auto model = open(addProject(QStringLiteral("Blank")));
    EXPECT_EQ(model->daysLeftText(), QStringLiteral("—"));
    EXPECT_FALSE(model->showsProgressCard());
    EXPECT_EQ(model->startedText(), QStringLiteral("—"));
    EXPECT_EQ(model->selectedTab(), QStringLiteral("overview"));
    for (const QVariant& tab : model->tabs())
        EXPECT_EQ(tab.toMap().value(QStringLiteral("badge")).toInt(), 0);
    EXPECT_FALSE(model->hasLead());
    EXPECT_TRUE(model->teamMemberNames().isEmpty());
}

TEST_F(ProjectDetailTest, LeadAndTeamFollowTheContactsOrder)
{
    const auto ann = addContact(QStringLiteral("  ann   lee  smith "));
    const auto bob = addContact(QStringLiteral("Bob"));
    const auto project = addProject(QStringLiteral("Team"), [&](Project& p) {
        // Bob is listed first and twice, and the last identifier belongs to no contact. The result
        // must still be Ann and then Bob, once each.
        p.setTeamMemberIDs({bob->id(), ann->id(), bob->id(), QUuid::createUuid()});
        p.setLeadContactId(ann->id());
    });
    const auto model = open(project);
    EXPECT_TRUE(model->hasLead());
    // The initials come from the first two words, with extra spaces ignored: "ann" and "lee" give
    // AL, and "smith" adds nothing.
    EXPECT_EQ(model->leadInitials(), QStringLiteral("AL"));
    QStringList members;
    for (const QString& name : model->teamMemberNames())
        members.append(MacProjectDetailViewModel::initialsOf(name));
    EXPECT_EQ(members, QStringList({"AL", "B"})) << "contacts order, one chip per contact";

    // The project still holds Ann's identifier after this. The lead and the team must be looked up
    // among existing contacts, which leaves Bob alone.
    context().remove(ann);
    context().save();
    EXPECT_FALSE(model->hasLead());
    EXPECT_EQ(model->teamMemberNames().size(), 1);
}

TEST_F(ProjectDetailTest, HeaderActionsWriteTheProject)
{
    // The tag text mixes blanks, a doubled comma and a tab, so empty parts must be dropped and the
    // rest trimmed, leaving a and b.
    const auto project = addProject(QStringLiteral("Atlas"), [](Project& p) { p.setTagsString(QStringLiteral(" , a ,,\tb ")); }, 30);
    const auto model = open(project);
    EXPECT_EQ(model->tags(), QStringList({"a", "b"}));
    EXPECT_EQ(model->pinToolTip(), QStringLiteral("Pin"));
    model->togglePin();
    EXPECT_TRUE(stored<Project>(project->id())->isFavorite());
    EXPECT_EQ(model->pinToolTip(), QStringLiteral("Unpin"));

    model->markCompleted();
    EXPECT_EQ(project->statusRaw(), QStringLiteral("completed"));
    // Exact equality works because the fixture pins the current time.
    EXPECT_EQ(project->actualEndDate(), now);
    model->archiveProject();
    EXPECT_EQ(project->statusRaw(), QStringLiteral("archived"));
    EXPECT_EQ(project->actualEndDate(), now) << "archiving keeps the completion date";
    EXPECT_FALSE(model->showsMarkCompleted());
    // The actions save their own changes; the test has not called save since opening the model.
    EXPECT_FALSE(context().hasChanges());

    model->copyWeeklyDigest();
    // Compared with the service's own text for the same project, so this test does not fix the
    // wording of the digest.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ProjectService::shared().weeklyDigestMarkdown(*project));
}

TEST_F(ProjectDetailTest, MeetingsAreOpenedByNotificationAndUnlinkedThroughTheService)
{
    const auto client = addClient(QStringLiteral("Acme"));
    const auto project = addProject(QStringLiteral("Orion"));
    const auto meeting = addMeeting(QStringLiteral("Demo"), project, {}, now.addDays(-1), [&](Meeting& m) {
        m.setClientId(client->id());
        // 3900 seconds is one hour and 300 seconds, shown as "1h 5m".
        m.setAudioDuration(3900);
    });
    const auto model = open(project);
    EXPECT_EQ(roleValue(*model->meetingRows(), 0, "durationText"), QStringLiteral("1h 5m"));

    QSignalSpy posted(&AppNotificationCenter::shared(), &AppNotificationCenter::posted);
    model->openMeeting(uuidText(meeting->id()));
    // Stops unless exactly one notification was posted, because first() below needs an entry. Its
    // arguments are the name, then the map of values.
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.first().at(0).toString(), QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting));
    EXPECT_EQ(posted.first().at(1).toMap(), QVariantMap({{QStringLiteral("meetingID"), uuidText(meeting->id())}}));

    model->unlinkMeeting(uuidText(meeting->id()));
    const auto unlinked = stored<Meeting>(meeting->id());
    EXPECT_FALSE(unlinked->projectId().has_value());
    // The meeting carries the project's name beside its identifier, so unlinking has to clear
    // both.
    EXPECT_TRUE(unlinked->projectName().isEmpty());
    EXPECT_EQ(unlinked->clientId(), client->id()) << "the client stays";
    EXPECT_EQ(model->meetingCount(), 0);
    EXPECT_EQ(model->meetingRows()->count(), 0);
}

TEST_F(ProjectDetailTest, ProjectTasksToggleAndDeleteByIdentifier)
{
    ProjectActionItem first = task("First");
    // A copy keeps the identifier, so First and Twin share one and differ only by title.
    ProjectActionItem twin = first;
    twin.title = QStringLiteral("Twin");
    // The project is dated ten minutes back, so an update time equal to now shows that the toggle
    // wrote it.
    const auto project = addProject(QStringLiteral("Tasks"), [&](Project& p) { p.setStandaloneActionItems({first, task("Other"), twin}); }, 10);
    const auto model = open(project);
    EXPECT_EQ(model->projectTaskRows()->count(), 3) << "rows for tasks sharing an identifier";

    model->toggleProjectTask(uuidText(first.id));
    auto tasks = stored<Project>(project->id())->standaloneActionItems();
    EXPECT_TRUE(tasks[0].isCompleted);
    EXPECT_EQ(tasks[0].completedAt, now);
    EXPECT_FALSE(tasks[2].isCompleted) << "only the first with the identifier";
    EXPECT_EQ(project->updatedAt(), now);
    model->toggleProjectTask(uuidText(first.id));
    // Read again because the earlier list is a copy that does not follow the second toggle.
    tasks = project->standaloneActionItems();
    EXPECT_FALSE(tasks[0].isCompleted);
    EXPECT_FALSE(tasks[0].completedAt.has_value());

    // Deleting takes out each task with the identifier, First and Twin alike, whereas toggling
    // changed just the first one.
    model->deleteProjectTask(uuidText(first.id));
    EXPECT_EQ(roleColumn(*model->projectTaskRows(), "title"), QStringList({"Other"}));
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(ProjectDetailTest, CompletingAMeetingItemRemovesItsRow)
{
    const auto project = addProject(QStringLiteral("Items"));
    const auto meeting = addMeeting(QStringLiteral("Standup"), project, {QStringLiteral("open:ship"), QStringLiteral("open:test")});
    const auto model = open(project);
    // The identifier is made inside the fixture, so the test takes it from the row. Row 0 is
    // "ship", the first item of the meeting.
    const QString itemID = roleValue(*model->meetingTaskRows(), 0, "itemID").toString();
    model->toggleMeetingTask(uuidText(meeting->id()), itemID);
    EXPECT_TRUE(stored<Meeting>(meeting->id())->actionItems().first().isCompleted);
    EXPECT_EQ(roleColumn(*model->meetingTaskRows(), "description"), QStringList({"test"}));
}

TEST_F(ProjectDetailTest, RulesForInitialsDurationsAndPriorities)
{
    struct Initials {
        const char* name;
        const char* expected;
    };
    // Words are split at spaces alone: the tab in the last name does not start a second word, so
    // the result is one letter. A blank name gives empty text.
    for (const Initials& row : {Initials{"  ann   lee  smith ", "AL"}, Initials{"bob", "B"}, Initials{"   ", ""},
                                Initials{"élodie\tdupont", "É"}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProjectDetail::nameInitials(QString::fromUtf8(row.name)), QString::fromUtf8(row.expected));
    }
    struct Duration {
        double seconds;
        const char* expected;
    };
    // Part minutes are cut off, so 59.9 seconds is "0m" and 3599 is "59m". Hours run past a day:
    // 90061 seconds is 25 hours and 61 seconds, hence "25h 1m".
    for (const Duration& row : {Duration{0, "0m"}, Duration{59.9, "0m"}, Duration{3599, "59m"}, Duration{3600, "1h 0m"},
                                Duration{5400, "1h 30m"}, Duration{90061, "25h 1m"}}) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(ProjectDetail::meetingDurationText(row.seconds), QString::fromLatin1(row.expected));
    }
    struct Priority {
        const char* raw;
        const char* text;
        const char* color;
    };
    // Matching is case sensitive: "High" with a capital falls back to Normal and its color, as
    // empty text does.
    for (const Priority& row : {Priority{"high", "High", "EF4444"}, Priority{"low", "Low", "94A3B8"}, Priority{"normal", "Normal", "0EA5E9"},
                                Priority{"High", "Normal", "0EA5E9"}, Priority{"", "Normal", "0EA5E9"}}) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(ProjectDetail::priorityText(QString::fromLatin1(row.raw)), QString::fromLatin1(row.text));
        EXPECT_EQ(ProjectDetail::priorityColorHex(QString::fromLatin1(row.raw)), QString::fromLatin1(row.color));
    }
    EXPECT_EQ(ProjectDetail::progressPercent(2.0 / 3.0), 66);
    // Values above the full bar are held at 1.
    EXPECT_EQ(ProjectDetail::progressBarValue(1.4), 1.0);
    // Comparisons with NaN are false, so an ordinary clamp could let it through; it has to come
    // out as an empty bar.
    EXPECT_EQ(ProjectDetail::progressBarValue(std::nan("")), 0.0);
}
