// The project editing sheets over a real store, driven through their view models: what each
// item editor hands to the workspace and how the workspace stores it, a document indexed from a
// real text file (and dropped when the sheet is cancelled meanwhile), the team sheet and the
// link-meeting sheet.
#include "ProjectFixture.h"

#include "integrations/search/MacPDFIndexService.h"
#include "store/ActionItemsInbox.h"
#include "views/projects/MacAssigneePickerViewModel.h"
#include "views/projects/MacLinkMeetingSheetViewModel.h"
#include "views/projects/MacProjectItemEditorViewModel.h"
#include "views/projects/MacProjectTeamSheetViewModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Holds one project and the workspace opened on it. open() must come first, since editor() hands
// the workspace's raw pointer to the view model it makes. The editors are locals of the test body
// and are destroyed before these members, and the members before the ProjectFixture base with its
// store; the raw pointer relies on that order.
class ProjectSheetsTest : public ::testing::Test, public ProjectFixture {
protected:
    std::unique_ptr<MacProjectDetailViewModel> workspace;
    std::shared_ptr<Project> project;

    // The edit runs on the project while addProject() builds it, so its milestones, risks or tasks
    // are in place before the workspace loads the project by id.
    void open(const std::function<void(Project&)>& edit = {})
    {
        project = addProject(QStringLiteral("Sheets"), edit, 10);
        workspace = std::make_unique<MacProjectDetailViewModel>(context(), nullptr);
        workspace->setProjectID(uuidText(project->id()));
    }
    // The editor takes the item to edit from the workspace: a caller first sets the sheet or calls
    // editMilestone(), editRisk() or editTask(), and only then asks for the editor of the matching
    // kind.
    std::unique_ptr<MacProjectItemEditorViewModel> editor(const QString& kind)
    {
        auto model = std::make_unique<MacProjectItemEditorViewModel>();
        model->setWorkspace(workspace.get());
        model->setKind(kind);
        return model;
    }
    // Uses EXPECT and not ASSERT because a function that returns a value cannot hold a fatal
    // assertion. The file is closed when QFile goes out of scope, so the bytes are handed to the
    // file system by the time the caller has the path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

}  // namespace

TEST_F(ProjectSheetsTest, MilestoneEditorAddsEditsAndDeletesWithTheProgress)
{
    ProjectMilestone done;
    done.title = QStringLiteral("Discovery");
    // setStatus() stamps completedAt as well, which is why the next line can read it straight
    // away. The progress then starts at one of one.
    done.setStatus(MilestoneStatus::completed);
    const QDateTime completedAt = *done.completedAt;
    open([&](Project& p) { p.setMilestones({done}); p.recalculateProgress(); });

    workspace->setSheet(QStringLiteral("addMilestone"));
    auto add = editor(QStringLiteral("milestone"));
    EXPECT_EQ(add->title(), QStringLiteral("New Milestone"));
    EXPECT_FALSE(add->showsDelete());
    // The suggested date is a week ahead, 604,800 seconds, but it is a suggestion only: the due
    // date switch stays off, so the stored milestone has none.
    EXPECT_EQ(add->dueDate(), now.addSecs(604'800));
    add->setItemTitle(QStringLiteral("  UAT sign-off "));
    add->save();
    EXPECT_EQ(workspace->sheet(), QString()) << "the workspace closes the sheet";
    auto milestones = stored<Project>(project->id())->milestones();
    ASSERT_EQ(milestones.size(), 2);
    EXPECT_EQ(milestones[1].title, QStringLiteral("  UAT sign-off ")) << "stored as typed";
    EXPECT_FALSE(milestones[1].dueDate.has_value());
    // Progress is the completed share: one of two gives 0.5 here, and removing the completed one
    // at the end leaves none of one, 0.0. Adding and deleting must each bring it up to date.
    EXPECT_DOUBLE_EQ(project->progress(), 0.5);

    // The clock moves on an hour so that a completion time stamped anew by save() would differ
    // from the kept one.
    Dates::setNowForTesting(now.addSecs(3600));
    workspace->editMilestone(uuidText(done.id));
    auto edit = editor(QStringLiteral("milestone"));
    EXPECT_EQ(edit->title(), QStringLiteral("Edit Milestone"));
    EXPECT_TRUE(edit->showsDelete());
    edit->setDetails(QStringLiteral("Interviews done"));
    edit->save();
    milestones = project->milestones();
    EXPECT_EQ(milestones[0].id, done.id);
    EXPECT_EQ(milestones[0].completedAt, completedAt) << "an earlier completion time stays";
    EXPECT_EQ(milestones[0].details, QStringLiteral("Interviews done"));

    workspace->editMilestone(uuidText(done.id));
    editor(QStringLiteral("milestone"))->remove();
    EXPECT_EQ(project->milestones().size(), 1);
    EXPECT_DOUBLE_EQ(project->progress(), 0.0);
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(ProjectSheetsTest, RiskTaskAndDecisionEditorsHandOverTheirRecords)
{
    ProjectRisk odd;
    odd.title = QStringLiteral("Odd");
    odd.statusRaw = QStringLiteral("unknown");
    open([&](Project& p) { p.setRisks({odd}); });

    workspace->editRisk(uuidText(odd.id));
    auto risk = editor(QStringLiteral("risk"));
    EXPECT_EQ(risk->status(), QStringLiteral("open")) << "unknown status text opens as open";
    // Closing the risk is what sets resolvedAt on saving. The id stays, so the edited record takes
    // the place of the old one.
    risk->setStatus(QStringLiteral("closed"));
    risk->setSeverity(QStringLiteral("critical"));
    risk->setMitigation(QStringLiteral("Second vendor"));
    risk->save();
    const ProjectRisk saved = stored<Project>(project->id())->risks().first();
    EXPECT_EQ(saved.id, odd.id);
    EXPECT_EQ(saved.resolvedAt, now);
    EXPECT_EQ(saved.severityRaw, QStringLiteral("critical"));

    workspace->setSheet(QStringLiteral("addTask"));
    auto task = editor(QStringLiteral("task"));
    // Three days ahead, 259,200 seconds. Unlike the milestone above, this suggestion is stored,
    // because the switch is turned on without choosing another date.
    EXPECT_EQ(task->dueDate(), now.addSecs(259'200));
    task->setItemTitle(QStringLiteral("Book room"));
    task->setHasDueDate(true);
    task->setPriority(QStringLiteral("high"));
    task->setPerson(QStringLiteral("Ann"));
    task->save();
    const ProjectActionItem added = project->standaloneActionItems().first();
    EXPECT_EQ(added.priorityRaw, QStringLiteral("high"));
    EXPECT_EQ(added.dueDate, now.addSecs(259'200));
    EXPECT_EQ(added.assignee, QStringLiteral("Ann"));

    workspace->setSheet(QStringLiteral("addDecision"));
    auto decision = editor(QStringLiteral("decision"));
    decision->setItemTitle(QStringLiteral(" \n "));
    EXPECT_FALSE(decision->canSave());
    // save() has to check the title itself and not rely on a caller asking canSave() first: with a
    // blank title it adds nothing, and the same editor still saves the next title.
    decision->save();
    EXPECT_TRUE(project->manualDecisions().isEmpty());
    decision->setItemTitle(QStringLiteral(" Go native "));
    decision->save();
    EXPECT_EQ(project->manualDecisions().first().summary, QStringLiteral(" Go native "));
    EXPECT_EQ(project->manualDecisions().first().madeAt, now);

    workspace->setSheet(QStringLiteral("addRisk"));
    editor(QStringLiteral("risk"))->cancel();
    EXPECT_EQ(project->risks().size(), 1) << "cancel hands nothing back";
}

// The task editor edits one of the project's own tasks in place: "Edit Task", its fields loaded
// (a priority text the menu does not offer as Normal), and Save keeping the identifier, the
// completion and the creation time.
TEST_F(ProjectSheetsTest, TheTaskEditorEditsATaskKeepingItsIdentityAndCompletion)
{
    ProjectActionItem done = ProjectFixture::task(QStringLiteral("Book the room"), true);
    done.completedAt = now.addDays(-2);
    done.createdAt = now.addDays(-9);
    done.assignee = QStringLiteral("Ann Lee");
    done.dueDate = now.addDays(1);
    done.priorityRaw = QStringLiteral("High");
    done.notes = QStringLiteral("Second floor");
    ProjectActionItem other = ProjectFixture::task(QStringLiteral("Draft the plan"));
    // The done task is stored second, behind another one. Saving must put the edited record back
    // at index 1 and leave the first one equal to what it was.
    open([&](Project& p) { p.setStandaloneActionItems({other, done}); });

    workspace->editTask(uuidText(done.id));
    ASSERT_EQ(workspace->sheet(), QStringLiteral("editTask"));
    auto task = editor(QStringLiteral("task"));
    EXPECT_TRUE(task->isEditing());
    EXPECT_EQ(task->title(), QStringLiteral("Edit Task"));
    EXPECT_EQ(task->itemTitle(), QStringLiteral("Book the room"));
    EXPECT_EQ(task->person(), QStringLiteral("Ann Lee"));
    EXPECT_TRUE(task->hasDueDate());
    EXPECT_EQ(task->dueDate(), now.addDays(1));
    EXPECT_EQ(task->priority(), QStringLiteral("normal")) << "\"High\" is no raw value of the menu";
    EXPECT_EQ(task->notes(), QStringLiteral("Second floor"));
    EXPECT_FALSE(task->showsDelete());

    task->setItemTitle(QStringLiteral("Book the big room"));
    task->setHasDueDate(false);
    task->save();
    EXPECT_TRUE(workspace->sheet().isEmpty()) << "the workspace closes the sheet once it stored the task";
    const QList<ProjectActionItem> tasks = stored<Project>(project->id())->standaloneActionItems();
    ASSERT_EQ(tasks.size(), 2) << "edited in place, not added";
    const ProjectActionItem& saved = tasks.at(1);
    EXPECT_EQ(saved.id, done.id);
    EXPECT_EQ(saved.title, QStringLiteral("Book the big room"));
    EXPECT_TRUE(saved.isCompleted);
    // Neither time was set through the editor, so it has to start from the stored task and change
    // only its own fields; a task built anew would lose both.
    EXPECT_EQ(saved.completedAt, now.addDays(-2));
    EXPECT_EQ(saved.createdAt, now.addDays(-9));
    EXPECT_FALSE(saved.dueDate.has_value());
    // The menu's raw values are lower case, so the stored "High" loaded as normal, and saving
    // writes that normal back although the priority was never touched.
    EXPECT_EQ(saved.priorityRaw, QStringLiteral("normal"));
    EXPECT_EQ(tasks.at(0), other);

    // A new task still comes out of the same editor as "New Task".
    workspace->setSheet(QStringLiteral("addTask"));
    EXPECT_EQ(editor(QStringLiteral("task"))->title(), QStringLiteral("New Task"));
}

TEST_F(ProjectSheetsTest, ADocumentIsIndexedFromAFileOrDroppedWhenCancelled)
{
    open();
    const QString path = writeFile(QStringLiteral("Scope notes.txt"),
                                   "The project covers finance and inventory. Cut-over happens in October after user testing.\n");
    workspace->setSheet(QStringLiteral("addDocument"));
    auto document = editor(QStringLiteral("document"));
    document->pickFile(QUrl::fromLocalFile(path));
    EXPECT_EQ(document->itemTitle(), QStringLiteral("Scope notes"));
    EXPECT_EQ(document->saveTitle(), QStringLiteral("Index & Save"));
    document->save();
    // The wait ends on success or on an error, so a failed indexing is reported with its text
    // below and does not have to run into the time limit.
    ASSERT_TRUE(test::waitUntil([&] { return bool(!project->documents().isEmpty() || !document->indexingError().isEmpty()); }, 20000));
    ASSERT_TRUE(document->indexingError().isEmpty()) << document->indexingError().toStdString();
    const ProjectDocumentRef ref = project->documents().first();
    // The reference and its index entry share one id, which ties the two together when the
    // reference is deleted below.
    EXPECT_EQ(ref.pdfDocumentID, ref.id);
    EXPECT_TRUE(ref.notes.startsWith(QStringLiteral("Indexed ")));
    EXPECT_TRUE(MacPDFIndexService::shared().isIndexed(uuidText(ref.id)));

    // Removing the reference removes its index entry.
    workspace->deleteProjectDocument(uuidText(ref.id));
    EXPECT_FALSE(MacPDFIndexService::shared().isIndexed(uuidText(ref.id)));

    // Cancelled while indexing: nothing is added and nothing stays in the index.
    const int before = int(MacPDFIndexService::shared().indexedDocuments().size());
    workspace->setSheet(QStringLiteral("addDocument"));
    auto cancelled = editor(QStringLiteral("document"));
    cancelled->pickFile(QUrl::fromLocalFile(path));
    // Both spies must be connected before save(), or the first change could be missed and the
    // counts below would not reach two.
    QSignalSpy indexing(&MacPDFIndexService::shared(), &MacPDFIndexService::isIndexingChanged);
    QSignalSpy removed(&MacPDFIndexService::shared(), &MacPDFIndexService::indexedDocumentsChanged);
    cancelled->save();
    ASSERT_TRUE(cancelled->isIndexing());
    cancelled->cancel();
    // The editor is destroyed while its indexing still runs. The work must go on without it and
    // take out its own entry at the end.
    cancelled.reset();
    // The indexing runs to its end (on and off again), then its entry is taken out.
    ASSERT_TRUE(test::waitUntil([&] { return bool(indexing.count() >= 2 && removed.count() >= 2); }, 20000));
    // indexedDocumentsChanged came twice, once for the entry added and once for the entry taken
    // out, which brings the number back to before.
    EXPECT_TRUE(project->documents().isEmpty());
    EXPECT_EQ(MacPDFIndexService::shared().indexedDocuments().size(), before);

    // While another document is being indexed Save waits, and the status line says why.
    workspace->setSheet(QStringLiteral("addDocument"));
    auto waiting = editor(QStringLiteral("document"));
    waiting->setItemTitle(QStringLiteral("Minutes"));
    EXPECT_TRUE(waiting->canSave());
    EXPECT_FALSE(waiting->isIndexRunning());
    EXPECT_TRUE(waiting->indexStatus().isEmpty());
    const QString elsewherePath = folder + QStringLiteral("/elsewhere.txt");
    {
        // The block closes the file before the service reads it.
        QFile file(elsewherePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Cut-over happens in October after user testing.\n").repeated(200));
    }
    auto elsewhere = MacPDFIndexService::shared().indexDocument(elsewherePath, uuidText(QUuid::createUuid()), QStringLiteral("Elsewhere"));
    // The index goes to work at once and reads the file off the main thread.
    ASSERT_TRUE(MacPDFIndexService::shared().isIndexing());
    EXPECT_TRUE(waiting->isIndexRunning());
    EXPECT_FALSE(waiting->canSave());
    EXPECT_EQ(waiting->indexStatus(), QStringLiteral("Another document is being indexed. Save is available when it finishes."));
    // waitFor() runs an event loop until the task is done, and takes the task over by move. Only
    // after that may Save be offered again. The entry is then removed, since the shared service
    // outlives this test's fixture.
    const MacIndexedPDFMetadata other = QCoro::waitFor(std::move(elsewhere));
    EXPECT_FALSE(waiting->isIndexRunning());
    EXPECT_TRUE(waiting->canSave());
    EXPECT_TRUE(waiting->indexStatus().isEmpty());
    MacPDFIndexService::shared().removeDocument(other.id());

    // A file that cannot be read keeps the sheet open with its reason.
    workspace->setSheet(QStringLiteral("addDocument"));
    auto missing = editor(QStringLiteral("document"));
    missing->pickFile(QUrl::fromLocalFile(folder + QStringLiteral("/gone.txt")));
    missing->save();
    ASSERT_TRUE(test::waitUntil([&] { return bool(!missing->indexingError().isEmpty()); }, 20000));
    EXPECT_EQ(workspace->sheet(), QStringLiteral("addDocument"));
    EXPECT_TRUE(project->documents().isEmpty());
}

TEST_F(ProjectSheetsTest, TeamSheetEditsMembersAndLead)
{
    const auto ann = addContact(QStringLiteral("Ann Lee"));
    addContact(QStringLiteral("bob"));
    open();
    MacProjectTeamSheetViewModel team(context(), nullptr);
    team.setProjectID(uuidText(project->id()));
    EXPECT_EQ(team.rows()->count(), 2);
    team.toggleMembership(uuidText(ann->id()));
    team.toggleLead(uuidText(ann->id()));
    EXPECT_EQ(stored<Project>(project->id())->leadContactId(), ann->id());
    EXPECT_EQ(team.memberCountText(), QStringLiteral("1 member"));
    team.toggleMembership(uuidText(ann->id()));
    EXPECT_FALSE(project->leadContactId().has_value()) << "leaving the team ends the lead";

    // The name is matched trimmed and without regard to case, so this finds Ann Lee and adds no
    // contact. Cleo below is unknown and becomes the third contact, next to Ann Lee and bob.
    team.setNewName(QStringLiteral("  ann lee "));
    team.addNewPerson();
    EXPECT_EQ(project->teamMemberIDs(), QList<QUuid>({ann->id()})) << "an existing contact of that name is reused";
    EXPECT_TRUE(team.newName().isEmpty());
    team.setNewName(QStringLiteral("Cleo"));
    team.addNewPerson();
    EXPECT_EQ(project->teamMemberIDs().size(), 2);
    EXPECT_EQ(context().fetchCount<Contact>(), 3);
    team.setSearchText(QStringLiteral("CLE"));
    EXPECT_EQ(team.rows()->count(), 1);
    // The test does not save the context after its changes to the team, so the view model has to.
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(ProjectSheetsTest, LinkSheetOffersFreeAndOwnMeetingsAndTogglesThem)
{
    open();
    const auto other = addProject(QStringLiteral("Other"));
    const auto client = addClient(QStringLiteral("Acme"));
    // The client must be on the project before linking, because toggle() gives the meeting the
    // client found there.
    project->setClientId(client->id());
    project->setClientName(QStringLiteral("Acme"));
    context().save();
    const auto free = addMeeting(QStringLiteral("Free"), nullptr, {}, now.addDays(-1), [](Meeting& m) { m.setSummary(QStringLiteral("Budget talk")); });
    addMeeting(QStringLiteral("Own"), project, {}, now.addDays(-2));
    addMeeting(QStringLiteral("Theirs"), other, {}, now);
    // The hidden inbox of stand-alone tasks is no meeting to link.
    ActionItemsInbox::fetchOrCreateActionItemsInboxMeeting(context());
    MacLinkMeetingSheetViewModel linker(context(), nullptr);
    linker.setProjectID(uuidText(project->id()));
    // Theirs is the newest meeting but belongs to another project, so it is left out. The rest
    // stand newest first.
    EXPECT_EQ(roleColumn(*linker.rows(), "title"), QStringList({"Free", "Own"}));
    linker.setSearchText(QStringLiteral("BUDGET"));
    // The search reaches the summary, not the title alone, and ignores case: only Free has Budget
    // talk.
    EXPECT_EQ(linker.rows()->count(), 1);

    linker.toggle(uuidText(free->id()));
    const auto linked = stored<Meeting>(free->id());
    EXPECT_EQ(linked->projectId(), project->id());
    EXPECT_EQ(linked->clientId(), client->id()) << "the project's client is inherited";
    EXPECT_TRUE(roleValue(*linker.rows(), 0, "isLinked").toBool());
    linker.toggle(uuidText(free->id()));
    EXPECT_FALSE(stored<Meeting>(free->id())->projectId().has_value());
    // The search for BUDGET is still set, so the one row left is Free.
    EXPECT_EQ(linker.rows()->count(), 1) << "an unlinked meeting stays listed";
}

// A sheet over 2,100 meetings reads them on a worker (loading until its rows are in) and lists
// them as the context holds them: a rename still unsaved as it opens, and one saved while the read
// runs. A tap changes its own row and nothing else; a search of thousands runs on a worker and
// shows its rows once, a newer key's rows in place of an older one's, and a tap while it runs
// still shows once they are in. Opened for another project it starts from no rows.
TEST_F(ProjectSheetsTest, ALinkSheetOfThousandsIsReadOnAWorkerAndATapChangesItsRowAlone)
{
    open();
    constexpr int count = 2100;
    const auto meetings = addMeetings(count, nullptr, 60, [](Meeting& meeting, int i) {
        meeting.setSummary(i % 3 == 0 ? QStringLiteral("Budget review") : QStringLiteral("Hiring"));
    });
    const auto titleOf = [&](MacLinkMeetingSheetViewModel& linker, int row) { return roleValue(*linker.rows(), row, "title").toString(); };
    // Makes a new sheet each time, because the two cases below need a rename at a different
    // moment: one before the sheet opens, one after its read has begun.
    const auto opened = [&] {
        auto linker = std::make_unique<MacLinkMeetingSheetViewModel>(context(), nullptr);
        linker->setProjectID(uuidText(project->id()));
        return linker;
    };

    meetings[5]->setTitle(QStringLiteral("Renamed, not saved"));
    {
        const auto linker = opened();
        EXPECT_TRUE(linker->isLoading());
        EXPECT_EQ(linker->rows()->count(), 0);
        ASSERT_TRUE(waitUntil([&] { return !linker->isLoading(); }));
        EXPECT_EQ(linker->rows()->count(), count);
        EXPECT_EQ(titleOf(*linker, 5), QStringLiteral("Renamed, not saved"));
    }
    const auto linker = opened();
    // The change lands between the start of the read and the wait for its rows. Rows taken from an
    // older reading would show Meeting 6 here, so the context's present values have to win.
    meetings[6]->setTitle(QStringLiteral("Saved while read"));
    context().save();
    ASSERT_TRUE(waitUntil([&] { return !linker->isLoading(); }));
    EXPECT_EQ(roleColumn(*linker->rows(), "title").mid(4, 4), QStringList({"Meeting 4", "Renamed, not saved", "Saved while read", "Meeting 7"}));

    // Attached only now, so the signals of loading are not counted.
    RowSignals rows(linker->rows());
    linker->toggle(uuidText(meetings[3]->id()));
    EXPECT_EQ(stored<Meeting>(meetings[3]->id())->projectId(), project->id());
    EXPECT_EQ(rows.changedRows(), QList<int>({3}));
    EXPECT_EQ(rows.reset.count() + rows.inserted.count() + rows.removed.count() + rows.moved.count(), 0);
    EXPECT_TRUE(roleValue(*linker->rows(), 3, "isLinked").toBool());
    EXPECT_FALSE(roleValue(*linker->rows(), 2, "isLinked").toBool());

    rows.clear();
    // Two keys directly after each other: the rows of BU must not be shown even if its search
    // ends, leaving one reset for BUDGET. Every third meeting has the word, 700 of 2,100.
    linker->setSearchText(QStringLiteral("BU"));
    linker->setSearchText(QStringLiteral("BUDGET"));
    EXPECT_TRUE(linker->rows()->isSearching());
    // Meeting 0 is among them: tapped while the search runs.
    linker->toggle(uuidText(meetings[0]->id()));
    ASSERT_TRUE(waitUntil([&] { return !linker->rows()->isSearching(); }));
    EXPECT_EQ(rows.reset.count(), 1) << "the rows of the last key alone";
    EXPECT_EQ(linker->rows()->count(), count / 3);
    // Meetings 0, 3, 6 and so on match, so row 1 is Meeting 3, the one linked before the search;
    // its mark has to survive the new set of rows.
    EXPECT_EQ(titleOf(*linker, 1), QStringLiteral("Meeting 3"));
    EXPECT_TRUE(roleValue(*linker->rows(), 0, "isLinked").toBool()) << "the tap made while the search ran";
    EXPECT_TRUE(roleValue(*linker->rows(), 1, "isLinked").toBool());

    // Opened for another project, the sheet lists none of the first one's rows meanwhile.
    const auto other = addProject(QStringLiteral("Other"));
    // The search is cleared first, or the count below would cover matches only. Meetings 0 and 3
    // now belong to the first project, which leaves 2,098 rows beginning with Meeting 1.
    linker->setSearchText(QString());
    linker->setProjectID(uuidText(other->id()));
    EXPECT_EQ(linker->rows()->count(), 0);
    ASSERT_TRUE(waitUntil([&] { return !linker->isLoading(); }));
    EXPECT_EQ(linker->rows()->count(), count - 2) << "the first project's two meetings are not listed";
    EXPECT_EQ(titleOf(*linker, 0), QStringLiteral("Meeting 1"));
    EXPECT_FALSE(roleValue(*linker->rows(), 0, "isLinked").toBool());
}

// The team sheet over 1,100 contacts (read and sorted on a worker, runs of digits by their
// value): joining, leaving and the lead change the rows of the contacts concerned alone; a
// contact renamed elsewhere moves to its place, one deleted leaves.
TEST_F(ProjectSheetsTest, ATeamSheetOfThousandsChangesTheRowsOfTheContactsConcerned)
{
    open();
    constexpr int count = 1100;
    QList<std::shared_ptr<Contact>> contacts;
    // Inserted from the highest number down, so the order of insertion cannot pass for sorted
    // order. prepend() turns the list round, and contacts[i] is person i again.
    for (int i = count - 1; i >= 0; --i) {
        auto contact = Contact::create(QStringLiteral("person %1").arg(i), QString(), QString(), QString(), QStringLiteral("manual"));
        context().insert(contact);
        contacts.prepend(contact);
    }
    context().save();
    MacProjectTeamSheetViewModel team(context(), nullptr);
    team.setProjectID(uuidText(project->id()));
    EXPECT_TRUE(team.isLoading());
    ASSERT_TRUE(waitUntil([&] { return !team.isLoading(); }));
    ASSERT_EQ(team.rows()->count(), count);
    EXPECT_EQ(roleColumn(*team.rows(), "name").mid(0, 3), QStringList({"person 0", "person 1", "person 2"}));
    // Digits compare by value: row 10 is person 10, where plain text order would put it right
    // after person 1.
    EXPECT_EQ(roleValue(*team.rows(), 10, "name"), QStringLiteral("person 10"));

    struct Step {
        const char* what;
        std::function<void()> act;
        QList<int> changedRows;
    };
    const auto id = [&](int i) { return uuidText(contacts[i]->id()); };
    // The steps build on each other and must run in this order. Moving the lead to 7 touches two
    // rows because 5 was the lead before. When 7 then leaves as the lead, row 5 must stay
    // unchanged, so the lead does not fall back to it.
    const Step steps[] = {
        {"joining", [&] { team.toggleMembership(id(5)); }, {5}},
        {"made the lead", [&] { team.toggleLead(id(5)); }, {5}},
        {"another joins", [&] { team.toggleMembership(id(7)); }, {7}},
        {"the lead moves", [&] { team.toggleLead(id(7)); }, {5, 7}},
        {"the lead leaves", [&] { team.toggleMembership(id(7)); }, {7}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        RowSignals rows(team.rows());
        step.act();
        QList<int> changed = rows.changedRows();
        // The order in which the rows are reported is left open, so the changed rows are sorted
        // before the comparison.
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, step.changedRows);
        EXPECT_EQ(rows.reset.count() + rows.inserted.count() + rows.removed.count() + rows.moved.count(), 0);
    }
    EXPECT_TRUE(roleValue(*team.rows(), 5, "isMember").toBool());
    EXPECT_FALSE(roleValue(*team.rows(), 7, "isMember").toBool());
    EXPECT_FALSE(roleValue(*team.rows(), 7, "isLead").toBool());
    EXPECT_EQ(stored<Project>(project->id())->teamMemberIDs(), QList<QUuid>({contacts[5]->id()}));

    contacts[3]->setName(QStringLiteral("Zed"));
    context().remove(contacts[4]);
    context().save();
    EXPECT_EQ(team.rows()->count(), count - 1);
    // One contact is gone, so 1,099 rows remain and the last is row 1,098, where Zed now sorts.
    // With 3 moved and 4 deleted, person 5 shifts up from row 5 to row 3, and its member mark has
    // to move along with it.
    EXPECT_EQ(roleValue(*team.rows(), count - 2, "name"), QStringLiteral("Zed"));
    EXPECT_EQ(roleColumn(*team.rows(), "name").mid(2, 3), QStringList({"person 2", "person 5", "person 6"}));
    EXPECT_TRUE(roleValue(*team.rows(), 3, "isMember").toBool()) << "person 5 is still shown as a member";
}

TEST_F(ProjectSheetsTest, AssigneePickerOffersTheTeamFirstAndCreatesFromTheSearch)
{
    const auto ann = addContact(QStringLiteral("Ann Lee"));
    addContact(QStringLiteral("bob"));
    MacAssigneePickerViewModel picker(context(), nullptr);
    picker.setTeamMemberIDs({uuidText(ann->id())});
    QStringList rows;
    for (const QVariantMap& row : picker.rows()->rows())
        rows.append(row.value(QStringLiteral("kind")).toString() == QStringLiteral("contact") ? row.value(QStringLiteral("name")).toString()
                                                                                              : row.value(QStringLiteral("label")).toString());
    // Ann Lee is listed under the team and not again among all contacts.
    EXPECT_EQ(rows, QStringList({"PROJECT TEAM", "Ann Lee", "ALL CONTACTS", "bob"}));

    picker.choose(uuidText(ann->id()));
    EXPECT_EQ(picker.assignee(), QStringLiteral("Ann Lee"));
    picker.choose(uuidText(ann->id()));
    EXPECT_TRUE(picker.assignee().isEmpty()) << "choosing the assignee again unassigns";

    // Trimmed and with case ignored this is bob, so createFromSearch() picks the existing contact
    // and adds none. Only Cleo makes a new one, which is why three contacts are counted below.
    picker.setSearchText(QStringLiteral("BOB "));
    EXPECT_NE(picker.rows()->get(0).value(QStringLiteral("kind")), QStringLiteral("create")) << "bob exists";
    picker.createFromSearch();
    EXPECT_EQ(picker.assignee(), QStringLiteral("bob")) << "the stored name, in its stored case";
    picker.setSearchText(QStringLiteral(" Cleo "));
    EXPECT_EQ(picker.rows()->get(0).value(QStringLiteral("label")), QStringLiteral("Create \"Cleo\""));
    picker.createFromSearch();
    EXPECT_EQ(picker.assignee(), QStringLiteral("Cleo"));
    EXPECT_EQ(context().fetchCount<Contact>(), 3);
    picker.setSearchText(QStringLiteral("zzz"));
    EXPECT_EQ(picker.rows()->count(), 1) << "only the create row";
    // A tab matches no name and is blank once trimmed, so there is neither a contact nor a create
    // row, and the list shows its empty row.
    picker.setSearchText(QStringLiteral("\t"));
    EXPECT_EQ(picker.rows()->get(0).value(QStringLiteral("kind")).toString(), QStringLiteral("empty")) << "nothing matches and nothing to create";
}
