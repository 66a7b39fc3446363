// The project list: its filters, search, sort orders, sections and open-item counts over
// records, and the list view model over a real store (initial state, chips and menus, pinning,
// deleting, a new project's selection, row updates and a failed save). Add a filter or sort
// case as a row of its table.
#include "ProjectFixture.h"

#include "store/BackgroundRead.h"
#include "views/projects/MacProjectListViewModel.h"
#include "views/projects/ProjectListDerivation.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Keeps the order of its input, so comparing its result checks the order of the projects along
// with which ones are there.
QStringList names(const QList<std::shared_ptr<Project>>& projects)
{
    QStringList list;
    for (const auto& project : projects)
        list.append(project->name());
    return list;
}

// Flattens the model into one text per row: a header gives its label, a project row its name. An
// expected list such as PINNED, Older, ALL PROJECTS, Newest thus checks sections and order at
// once. Row 0 is a header there, so the first project sits at row 1.
QStringList rowTexts(const KeyedRowsModel& rows)
{
    QStringList list;
    for (const QVariantMap& row : rows.rows())
        list.append(row.value(QStringLiteral("kind")).toString() == QStringLiteral("header") ? row.value(QStringLiteral("label")).toString()
                                                                                               : row.value(QStringLiteral("name")).toString());
    return list;
}

class ProjectListTest : public ::testing::Test, public ProjectFixture {};

}  // namespace

TEST_F(ProjectListTest, FiltersAndSearchKeepTheRecencyOrder)
{
    const auto acme = addClient(QStringLiteral("Acme"));
    // Newest first: Alpha, Beta, Gamma, Delta, Epsilon, Zeta.
    addProject(QStringLiteral("Alpha"), [&](Project& p) { p.setClientId(acme->id()); p.setClientName(QStringLiteral("Acme")); }, 1);
    // The last number sets how far back the project was updated, so a larger one means an older
    // project. The newest-first fetch into all depends on it, and filtered() has to leave that
    // order as it is.
    addProject(QStringLiteral("Beta"), [](Project& p) { p.setStatusRaw(QStringLiteral("archived")); }, 2);
    addProject(QStringLiteral("Gamma"), [](Project& p) { p.setStatusRaw(QStringLiteral("paused?")); p.setTagsString(QStringLiteral("NetSuite, Phase 1")); }, 3);
    addProject(QStringLiteral("Delta"), [](Project& p) { p.setStatusRaw(QStringLiteral("planning")); p.setProjectType(QStringLiteral("netsuite")); }, 4);
    addProject(QStringLiteral("Epsilon"), [](Project& p) { p.setProjectDescription(QStringLiteral("Rollout of NetSuite")); p.setNotes(QStringLiteral("alpha")); }, 5);
    addProject(QStringLiteral("Zeta"), [](Project& p) { p.setStatusRaw(QStringLiteral("on_hold")); }, 6);
    const auto all = context().fetch<Project>(FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false));

    struct Case {
        const char* name;
        ProjectListQuery query;
        QStringList expected;
    };
    // Designated initialisers must follow the order of the struct's fields, so statusFilter stands
    // before hideArchived. Fields left out keep their defaults, and hideArchived defaults to true:
    // a filter on archived alone gives nothing, since hiding wins. Delta's type is netsuite and
    // Epsilon's notes are alpha, yet neither turns up in the search for its word. "cm" finds Alpha
    // through its client name Acme, and " phase" matches the space after the comma in Gamma's
    // tags.
    const Case cases[] = {
        {"archived hidden by default", {}, {"Alpha", "Gamma", "Delta", "Epsilon", "Zeta"}},
        {"archived shown", {.hideArchived = false}, {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"}},
        {"archived filter while hidden", {.statusFilter = ProjectStatus::archived}, {}},
        {"archived filter shown", {.statusFilter = ProjectStatus::archived, .hideArchived = false}, {"Beta"}},
        {"unknown status counts as active", {.statusFilter = ProjectStatus::active}, {"Alpha", "Gamma", "Epsilon"}},
        {"on hold", {.statusFilter = ProjectStatus::onHold}, {"Zeta"}},
        {"client", {.clientFilter = acme->id()}, {"Alpha"}},
        {"unknown client", {.clientFilter = QUuid::createUuid()}, {}},
        {"search ignores case in tags and description", {.searchText = QStringLiteral("NETSUITE")}, {"Gamma", "Epsilon"}},
        {"search matches inside names and clients", {.searchText = QStringLiteral("cm")}, {"Alpha"}},
        {"type and notes are not searched", {.searchText = QStringLiteral("alpha")}, {"Alpha"}},
        {"search is not trimmed", {.searchText = QStringLiteral(" phase")}, {"Gamma"}},
        {"no match", {.searchText = QStringLiteral("zzz")}, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(names(ProjectList::filtered(all, row.query)), row.expected);
    }
}

TEST_F(ProjectListTest, SortModesAreStableAndPutMissingDatesLast)
{
    const auto late = addProject(QStringLiteral("apple"), [&](Project& p) { p.setTargetEndDate(now.addDays(9)); }, 1);
    const auto none1 = addProject(QStringLiteral("banana"), {}, 2);
    const auto soon = addProject(QStringLiteral("Avocado"), [&](Project& p) { p.setTargetEndDate(now.addDays(2)); }, 3);
    const auto none2 = addProject(QStringLiteral("Cherry"), [](Project& p) { p.setStandaloneActionItems({task("a"), task("b")}); }, 4);
    // Two of the three items are open, which makes banana tie with Cherry and its two stand-alone
    // tasks. The open-items order needs this tie to show that equal projects stay newest first.
    addMeeting(QStringLiteral("Sync"), none1, {QStringLiteral("open:x"), QStringLiteral("open:y"), QStringLiteral("done:z")});
    // The JSON does not parse. The meeting has to count for apple while its items count as zero,
    // so a decoding failure must neither drop the meeting nor stop the read.
    addMeeting(QStringLiteral("Broken"), late, {}, std::nullopt, [](Meeting& m) { m.setActionItemsJSON(QStringLiteral("{oops")); });
    const auto all = context().fetch<Project>(FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false));
    // The counts are gathered once, after the meetings are in, and handed to openItemCount() and
    // sorted(). Neither is given the context, so they learn of a meeting only through counts.
    const ProjectMeetingCounts counts = ProjectMeetingCounts::read(context());

    EXPECT_EQ(ProjectList::openItemCount(*none1, counts), 2);
    EXPECT_EQ(ProjectList::openItemCount(*none2, counts), 2) << "stand-alone tasks count";
    EXPECT_EQ(ProjectList::openItemCount(*late, counts), 0) << "undecodable items count as none";
    EXPECT_EQ(counts.meetings.value(late->id()), 1) << "the meeting still counts";

    struct Case {
        ProjectSortMode mode;
        QStringList expected;
    };
    // Names compare without regard to case: apple, Avocado, banana, Cherry, where a plain
    // code-point order would put both capitals first. By due date Avocado (2 days) comes before
    // apple (9 days), and the two without a date follow, banana before Cherry as in the input. By
    // open items the counts are 2, 2, 0 and 0, so both pairs are ties and keep their newest-first
    // order.
    const Case cases[] = {
        {ProjectSortMode::recent, {"apple", "banana", "Avocado", "Cherry"}},
        {ProjectSortMode::name, {"apple", "Avocado", "banana", "Cherry"}},
        {ProjectSortMode::dueDate, {"Avocado", "apple", "banana", "Cherry"}},
        {ProjectSortMode::openItems, {"banana", "Cherry", "apple", "Avocado"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(rawValue(row.mode).toStdString());
        EXPECT_EQ(names(ProjectList::sorted(all, row.mode, counts)), row.expected);
    }
}

TEST_F(ProjectListTest, SectionsShowPinnedFirstAndAlwaysOneSection)
{
    auto pinned = Project::make(QUuid::createUuid(), QStringLiteral("P"), std::nullopt, {}, {}, {});
    pinned->setIsFavorite(true);
    auto plain = Project::make(QUuid::createUuid(), QStringLiteral("Q"), std::nullopt, {}, {}, {});
    const auto labels = [](const QList<ProjectListSection>& sections) {
        QStringList list;
        for (const auto& section : sections)
            list.append(section.label + u':' + QString::number(section.projects.size()));
        return list;
    };
    EXPECT_EQ(labels(ProjectList::sections({pinned, plain})), QStringList({"Pinned:1", "All Projects:1"}));
    EXPECT_EQ(labels(ProjectList::sections({pinned})), QStringList({"Pinned:1"}));
    EXPECT_EQ(labels(ProjectList::sections({plain})), QStringList({"All Projects:1"}));
    // An empty section is dropped in the cases above, but with no project at all one empty section
    // stays, so a caller can count on at least one entry.
    EXPECT_EQ(labels(ProjectList::sections({})), QStringList({"All Projects:0"}));
}

TEST_F(ProjectListTest, ANewListStartsUnfilteredWithNeutralChips)
{
    addClient(QStringLiteral("Acme"));
    MacProjectListViewModel model(context(), nullptr);
    EXPECT_EQ(model.statusChipTitle(), QStringLiteral("Status"));
    EXPECT_EQ(model.statusChipSymbol(), QStringLiteral("circle.dashed"));
    EXPECT_TRUE(model.statusChipTint().isEmpty());
    EXPECT_EQ(model.clientChipTitle(), QStringLiteral("Client"));
    EXPECT_EQ(model.sortChipTitle(), QStringLiteral("Recent"));
    EXPECT_EQ(model.sortChipSymbol(), QStringLiteral("clock"));
    EXPECT_EQ(model.allStatusesSymbol(), QStringLiteral("checkmark"));
    EXPECT_TRUE(model.hideArchived());
    EXPECT_EQ(model.listState(), QStringLiteral("empty"));
    // While no filter is set the check mark belongs to the entry for all statuses, so none of the
    // single statuses may carry it. Setting on_hold below moves the mark to the option at index 2
    // and takes it off that entry.
    for (const QVariant& option : model.statusOptions())
        EXPECT_NE(option.toMap().value(QStringLiteral("symbol")), QStringLiteral("checkmark"));
    EXPECT_EQ(model.sortOptions().first().toMap().value(QStringLiteral("symbol")), QStringLiteral("checkmark"));

    model.setStatusFilterRaw(QStringLiteral("on_hold"));
    EXPECT_EQ(model.statusChipTitle(), QStringLiteral("On Hold"));
    EXPECT_EQ(model.statusChipTint(), QStringLiteral("F59E0B"));
    EXPECT_TRUE(model.allStatusesSymbol().isEmpty());
    EXPECT_EQ(model.statusOptions().at(2).toMap().value(QStringLiteral("symbol")), QStringLiteral("checkmark"));
}

TEST_F(ProjectListTest, CountListStateAndClientChipFollowTheStore)
{
    const auto unnamed = addClient(QString(), QStringLiteral("ops@example.com"));
    addProject(QStringLiteral("Website"), [&](Project& p) { p.setClientId(unnamed->id()); }, 1);
    addProject(QStringLiteral("Archive me"), [](Project& p) { p.setStatusRaw(QStringLiteral("archived")); }, 2);
    MacProjectListViewModel model(context(), nullptr);
    // Two projects are stored and one counts, because the archived one is hidden by default:
    // projectCount() is the number left after filtering, not the size of the store.
    EXPECT_EQ(model.projectCount(), 1);
    // The menu falls back to the client's e-mail text when the name is empty, while the chip below
    // shows the name as stored, so the two differ for the same client.
    EXPECT_EQ(model.clientOptions().first().toMap().value(QStringLiteral("title")), QStringLiteral("ops@example.com"));

    model.setClientFilterText(uuidText(unnamed->id()));
    EXPECT_EQ(model.clientChipTitle(), QString()) << "the chip shows the stored, empty name";
    EXPECT_EQ(model.projectCount(), 1);

    // The chosen client goes: the chip falls back while the filter stays.
    context().remove(unnamed);
    // The model is told nothing directly: it follows the save. The project keeps its client id
    // after the client is removed, which is why the filter on that id still finds it.
    context().save();
    EXPECT_EQ(model.clientChipTitle(), QStringLiteral("Client"));
    EXPECT_FALSE(model.clientFilterText().isEmpty());
    EXPECT_EQ(model.projectCount(), 1);

    model.setClientFilterText(QString());
    model.setSearchText(QStringLiteral("nothing like it"));
    EXPECT_EQ(model.projectCount(), 0);
    // noMatches means that projects exist but the filters leave none; a store without projects
    // gives empty.
    EXPECT_EQ(model.listState(), QStringLiteral("noMatches"));
}

TEST_F(ProjectListTest, PinningMovesAProjectIntoPinnedAndUpdatesRowsInPlace)
{
    addProject(QStringLiteral("Newest"), {}, 1);
    const auto older = addProject(QStringLiteral("Older"), {}, 5);
    MacProjectListViewModel model(context(), nullptr);
    // The tester follows the model's signals and aborts on an inconsistent one, so it must be
    // attached before the toggle that moves rows about.
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(rowTexts(*model.rows()), QStringList({"ALL PROJECTS", "Newest", "Older"}));

    QSignalSpy resets(model.rows(), &QAbstractItemModel::modelReset);
    // Pinning also sets updatedAt to now. The move between sections must be reported as row
    // changes, with no model reset, and a PINNED header has to appear above the moved row.
    model.toggleFavorite(uuidText(older->id()));
    EXPECT_TRUE(stored<Project>(older->id())->isFavorite());
    EXPECT_EQ(older->updatedAt(), now);
    EXPECT_EQ(rowTexts(*model.rows()), QStringList({"PINNED", "Older", "ALL PROJECTS", "Newest"}));
    EXPECT_EQ(resets.count(), 0);
    const QVariantMap row = model.rows()->get(1);
    EXPECT_EQ(row.value(QStringLiteral("favoriteActionTitle")), QStringLiteral("Unpin"));
    EXPECT_EQ(row.value(QStringLiteral("favoriteActionSymbol")), QStringLiteral("star.slash"));
}

TEST_F(ProjectListTest, RowsCarryCountsStatusHealthAndTheOverdueMark)
{
    const auto project = addProject(QStringLiteral("Launch"), [&](Project& p) {
        p.setStatusRaw(QStringLiteral("mystery"));
        p.setHealthRaw(QStringLiteral("amber"));
        p.setTargetEndDate(now.addDays(-2));
        p.setStandaloneActionItems({task("a"), task("b", true)});
        p.setProgress(0.5);
    });
    addMeeting(QStringLiteral("Kickoff"), project, {QStringLiteral("open:x"), QStringLiteral("done:y")});
    addMeeting(QStringLiteral("Empty"), project);
    MacProjectListViewModel model(context(), nullptr);
    const QVariantMap row = model.rows()->get(1);
    EXPECT_EQ(row.value(QStringLiteral("statusLabel")), QStringLiteral("Active"));
    EXPECT_EQ(row.value(QStringLiteral("statusColor")), QStringLiteral("10B981"));
    EXPECT_EQ(row.value(QStringLiteral("healthColor")), QStringLiteral("F59E0B"));
    // Both meetings count, including the one without items. The two open items are task a and the
    // meeting's item x; task b and item y are done and left out.
    EXPECT_EQ(row.value(QStringLiteral("meetingCount")), 2);
    EXPECT_EQ(row.value(QStringLiteral("openItemCount")), 2);
    EXPECT_TRUE(row.value(QStringLiteral("isOverdue")).toBool());
    EXPECT_EQ(row.value(QStringLiteral("deleteAlertTitle")), QStringLiteral("Delete \"Launch\"?"));

    // Three hours past the target is not yet overdue; a completed project never is.
    project->setTargetEndDate(now.addSecs(-3 * 3600));
    // The row follows the saved project, so each change has to be saved before the row is read
    // again.
    context().save();
    EXPECT_FALSE(model.rows()->get(1).value(QStringLiteral("isOverdue")).toBool());
    project->setTargetEndDate(now.addDays(-2));
    project->setStatusRaw(QStringLiteral("completed"));
    context().save();
    EXPECT_FALSE(model.rows()->get(1).value(QStringLiteral("isOverdue")).toBool());
}

// The store gets 20 meetings more than BackgroundRead::minimumRecords, which brings in the worker.
// The constructor therefore returns before the counts exist, and the list passes from loading to
// sections later.
TEST_F(ProjectListTest, ALargeStoreIsCountedOnAWorkerBeforeTheRowsShow)
{
    const auto launch = addProject(QStringLiteral("Launch"));
    const auto other = addProject(QStringLiteral("Other"), {}, 5);
    // Every third meeting is Launch's with one open and one done item, every seventh of the
    // others is Other's with one open item; the rest are unfiled with open items.
    const int stored = int(BackgroundRead::minimumRecords) + 20;
    int launchMeetings = 0;
    int otherMeetings = 0;
    for (int i = 0; i < stored; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), std::nullopt, std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        ActionItem done = ActionItem::make(QStringLiteral("done"));
        done.isCompleted = true;
        // The test for 3 comes first, so a number divisible by both, such as 21, goes to Launch,
        // and Other gets 7, 14, 28 and so on. Counting in the loop keeps the expected figures
        // right whatever the threshold is.
        const auto project = i % 3 == 0 ? launch : i % 7 == 0 ? other : nullptr;
        if (project) {
            meeting->setProjectId(project->id());
            meeting->setProjectName(project->name());
            (project == launch ? launchMeetings : otherMeetings) += 1;
        }
        // Each meeting made here has exactly one open item, so a project's open count must equal
        // its meeting count. Launch's extra done item would double the figure if completed items
        // were counted.
        meeting->setActionItems(project == other ? QList<ActionItem>{ActionItem::make(QStringLiteral("open"))}
                                                 : QList<ActionItem>{ActionItem::make(QStringLiteral("open")), done});
        context().insert(meeting);
    }
    context().save();

    MacProjectListViewModel model(context(), nullptr);
    // The figures are not in yet: no row shows a count it does not have.
    EXPECT_EQ(model.listState(), QStringLiteral("loading"));
    EXPECT_EQ(model.rows()->count(), 0);
    EXPECT_EQ(model.projectCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return model.listState() == QStringLiteral("sections"); }));
    EXPECT_EQ(rowTexts(*model.rows()), (QStringList{"ALL PROJECTS", "Launch", "Other"}));
    EXPECT_EQ(model.rows()->get(1).value(QStringLiteral("meetingCount")), launchMeetings);
    EXPECT_EQ(model.rows()->get(1).value(QStringLiteral("openItemCount")), launchMeetings);
    EXPECT_EQ(model.rows()->get(2).value(QStringLiteral("meetingCount")), otherMeetings);
    EXPECT_EQ(model.rows()->get(2).value(QStringLiteral("openItemCount")), otherMeetings);

    // A meeting saved later is counted again on the worker; the rows keep their figures until then.
    addMeeting(QStringLiteral("One more"), other, {QStringLiteral("open:a"), QStringLiteral("open:b")});
    // Checked before waitUntil(), the row still has the old figure. Afterwards the meetings go up
    // by one and the open items by two, and the state stays at sections: a recount does not send
    // the list back to loading.
    EXPECT_EQ(model.rows()->get(2).value(QStringLiteral("meetingCount")), otherMeetings);
    ASSERT_TRUE(waitUntil([&] { return model.rows()->get(2).value(QStringLiteral("meetingCount")) == otherMeetings + 1; }));
    EXPECT_EQ(model.rows()->get(2).value(QStringLiteral("openItemCount")), otherMeetings + 2);
    EXPECT_EQ(model.listState(), QStringLiteral("sections"));
}

TEST_F(ProjectListTest, DeletingTheSelectedProjectClearsTheSelectionAndUnlinksItsMeetings)
{
    const auto keep = addProject(QStringLiteral("Keep"), {}, 1);
    const auto drop = addProject(QStringLiteral("Drop"), {}, 2);
    const auto meeting = addMeeting(QStringLiteral("Review"), drop);
    MacProjectListViewModel model(context(), nullptr);
    model.selectProject(uuidText(keep->id()));
    model.deleteProject(uuidText(drop->id()));
    EXPECT_EQ(model.selectedProjectID(), uuidText(keep->id())) << "another project's deletion keeps the selection";
    EXPECT_EQ(rowTexts(*model.rows()), QStringList({"ALL PROJECTS", "Keep"}));
    // Deleting a project keeps its meetings: this one is still fetched from the store, and only
    // its project link is gone.
    EXPECT_FALSE(stored<Meeting>(meeting->id())->projectId().has_value());

    model.deleteProject(uuidText(keep->id()));
    EXPECT_FALSE(model.hasSelection());
    EXPECT_EQ(model.listState(), QStringLiteral("empty"));
}

TEST_F(ProjectListTest, ANewProjectIsSelectedEvenWhenTheFiltersHideIt)
{
    MacProjectListViewModel model(context(), nullptr);
    model.setStatusFilterRaw(QStringLiteral("planning"));
    model.setShowCreateSheet(true);
    // The new project is active by default, so the planning filter hides it. projectCreated() must
    // select it by id without needing it among the visible rows, and close the sheet.
    const auto created = addProject(QStringLiteral("Fresh"));
    model.projectCreated(uuidText(created->id()));
    EXPECT_EQ(model.selectedProjectID(), uuidText(created->id()));
    EXPECT_FALSE(model.showCreateSheet());
    EXPECT_EQ(model.projectCount(), 0);
}

TEST_F(ProjectListTest, AFailedPinSaveIsShownAndTheChangeKept)
{
    const auto project = addProject(QStringLiteral("Locked"));
    MacProjectListViewModel model(context(), nullptr);
    StoreWriteLock lock(folder + QStringLiteral("/Mosswick.store"));
    model.toggleFavorite(uuidText(project->id()));
    EXPECT_TRUE(model.saveError().startsWith(QStringLiteral("Could not save: "))) << model.saveError().toStdString();
    EXPECT_TRUE(project->isFavorite());
    EXPECT_EQ(model.rows()->get(0).value(QStringLiteral("label")), QStringLiteral("PINNED"));
    lock.release();
    // This is no retry but a second toggle: the project is already pinned in memory, so it is
    // unpinned again, and the successful save clears the error.
    model.toggleFavorite(uuidText(project->id()));
    EXPECT_TRUE(model.saveError().isEmpty());
}
