// The Projects section's QML views loaded offscreen over a real store with no QML warning: the
// list with its empty state, rows and menus, the form sheet, and the workspace with its tabs and
// the chat, document chat and compose sheets it presents;
// what the user sees is checked by object name, and each view is written as a screenshot into
// the build folder (light and dark).
#include "ProjectFixture.h"

#include "BoundTheme.h"
#include "ListScrolling.h"
#include "ViewTestSupport.h"
#include "analysis/reports/MacProjectIntelligenceService.h"
#include "platform/DateFormat.h"
#include "platform/UserDefaults.h"
#include "views/projects/MacProjectDetailViewModel.h"
#include "views/projects/MacProjectItemEditorViewModel.h"
#include "views/projects/MacProjectListViewModel.h"
#include "views/shared/Theme.h"

#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

#include <algorithm>

// Loads the Projects QML views into a window over a seeded store, drives them with clicks, keys
// and calls on their view models, and checks the items found by object name as well as the stored
// data. A case seeds the store, calls show() with a line of QML, takes the view model from the
// view's `viewModel` property and then acts. Sheets, menus and lists appear some time after the
// action that asks for them, so a case waits for an item before it reads or clicks it. The QML
// modules are static plugins, and a module the views import has to be named here to be linked in.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ProjectsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ComposePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ActionItemsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// show() hands this to the loader with every source, so the cases write just the component itself.
const QByteArray imports = "import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.Projects\n";

// Holds one store and one window for each case, with helpers to load a view, click, read texts and
// take pictures. A test object is made anew for every case, so no rows or items carry over.
class ProjectViewsTest : public ::testing::Test {
protected:
    // Each case starts from the value under which screenshots() takes its light picture; value 1
    // gives the dark one.
    ProjectViewsTest() { boundTheme().setSystemColorScheme(2); }
    ~ProjectViewsTest() override { boundTheme().setSystemColorScheme(0); }

    // Declared before the window and so destroyed after it: the views and their models go while
    // the store they read still exists.
    ProjectFixture store;
    QmlFixture qml{1180, 760};

    // `count` people stored as contacts, for a project's team.
    QList<QUuid> addTeam(int count)
    {
        // The contacts are inserted into the context without a save of their own. The IDs come
        // back in the order made, so the first chip of a team is expected to read "Member 0".
        QList<QUuid> team;
        for (int i = 0; i < count; ++i) {
            auto contact = Contact::create(QStringLiteral("Member %1").arg(i), QString(), QString(), QString(), QStringLiteral("manual"));
            store.context().insert(contact);
            team.append(contact->id());
        }
        return team;
    }

    // Returns the root item of the source, or null when it did not load, which is why the cases
    // assert the result before they use it.
    QQuickItem* show(const QByteArray& source)
    {
        QQuickItem* item = qml.load(imports, source);
        qml.show();
        return item;
    }
    // Clicks the middle of the item in window coordinates, so the item has to be scrolled into
    // view and uncovered first. The assertion ends just this helper: for a null item the failure
    // is recorded and the case goes on.
    void click(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&qml.window, Qt::LeftButton, {}, centre.toPoint());
    }
    void screenshot(const QString& name)
    {
        // Gives animations and late layout time to settle, so that the picture shows the finished
        // view.
        QTest::qWait(300);
        EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("projects-") + name));
    }
    // The same in the light and the dark look ("-dark" added).
    void screenshots(const QString& name)
    {
        // Ends on the light look again, so the steps that follow in the case see the same colours
        // as before.
        screenshot(name);
        boundTheme().setSystemColorScheme(1);
        screenshot(name + QStringLiteral("-dark"));
        boundTheme().setSystemColorScheme(2);
    }
    QString text(QQuickItem* root, const QString& name)
    {
        QQuickItem* item = visibleItems(root, name).value(0);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    // The data most cases share: three projects, of which the returned one fills every tab. Cases
    // count on its numbers, such as 3 tags, 2 members, 2 meetings, 3 milestones, 1 risk and 2
    // tasks of its own, so a change here has to be carried into their checks.
    std::shared_ptr<Project> fixtureProject()
    {
        const auto acme = store.addClient(QStringLiteral("Acme Corporation"));
        const auto ann = store.addContact(QStringLiteral("Ann Lee"));
        const auto raj = store.addContact(QStringLiteral("Raj Patel"));
        store.addProject(QStringLiteral("Internal tooling"), [](Project& p) { p.setStatusRaw(QStringLiteral("planning")); p.setColorHex(QStringLiteral("8B5CF6")); }, 40);
        store.addProject(QStringLiteral("A project with a very long name that cannot fit on one line of the list"),
                         [](Project& p) { p.setHealthRaw(QStringLiteral("red")); p.setIconName(QStringLiteral("globe")); }, 30);
        const auto project = store.addProject(QStringLiteral("NetSuite Rollout"), [&](Project& p) {
            p.setClientId(acme->id());
            p.setClientName(acme->name());
            p.setProjectType(QStringLiteral("Implementation"));
            p.setProjectDescription(QStringLiteral("Move finance and inventory onto NetSuite before the fiscal year ends."));
            p.setTagsString(QStringLiteral("NetSuite, Phase 1, Finance"));
            p.setHealthRaw(QStringLiteral("amber"));
            // The only favourite of the three, which gives the list its pinned section.
            p.setIsFavorite(true);
            p.setStartDate(store.now.addDays(-30));
            p.setTargetEndDate(store.now.addDays(12));
            // One completed milestone of three makes the 33% that the overview is checked for.
            QList<ProjectMilestone> milestones(3);
            milestones[0].title = QStringLiteral("Discovery");
            milestones[0].statusRaw = QStringLiteral("completed");
            milestones[1].title = QStringLiteral("Build");
            milestones[2].title = QStringLiteral("Go-live");
            p.setMilestones(milestones);
            // Has to come after the milestones are set, since the progress is worked out from them
            // and stored.
            p.recalculateProgress();
            ProjectRisk risk;
            risk.title = QStringLiteral("Data migration slips");
            p.setRisks({risk});
            // Both past their due dates, one of them still open.
            ProjectActionItem draft = ProjectFixture::task("Draft the cut-over plan");
            draft.dueDate = store.now.addDays(-2);
            ProjectActionItem booking = ProjectFixture::task("Book the training room", true);
            booking.dueDate = store.now.addDays(-3);
            // The open task is first in the list. The Tasks tab case compares the rows in this
            // order and ticks the first one.
            p.setStandaloneActionItems({draft, booking});
            ProjectDecision decision;
            decision.summary = QStringLiteral("Phase one covers finance only");
            decision.rationale = QStringLiteral("Inventory depends on the warehouse rollout.");
            decision.madeBy = QStringLiteral("Ann Lee");
            p.setManualDecisions({decision});
            ProjectDocumentRef link;
            link.title = QStringLiteral("Statement of work");
            link.urlString = QStringLiteral("https://example.com/sow.pdf");
            link.notes = QStringLiteral("Signed version, April.");
            p.setDocuments({link});
            p.setNotes(QStringLiteral("## Open questions\n- Who owns the chart of accounts?"));
            p.setTeamMemberIDs({ann->id(), raj->id()});
            p.setLeadContactId(ann->id());
        }, 5);
        // The "open:" and "done:" marks set the state of each action item. Of the three items in
        // the two meetings, the two open ones are expected in the Tasks tab.
        store.addMeeting(QStringLiteral("Kickoff with finance"), project, {QStringLiteral("open:Send the data map"), QStringLiteral("done:Share slides")},
                         store.now.addDays(-6), [](Meeting& m) {
                             m.setAudioDuration(3900);
                             m.setSummary(QStringLiteral("Agreed the scope of phase one and the owners of each data set."));
                             Decision decision = Decision::make(QStringLiteral("Go live on the first of October"), false);
                             decision.madeBy = QStringLiteral("Raj Patel");
                             // Together with the decision logged on the project this gives the
                             // Decisions tab its two cards, one from each source.
                             m.setDecisions({decision});
                         });
        store.addMeeting(QStringLiteral("Weekly sync"), project, {QStringLiteral("open:Confirm the test tenant")}, store.now.addDays(-1));
        return project;
    }
};

}  // namespace

// Also follows the empty state's button into the new-project form, up to the first typed letters.
TEST_F(ProjectViewsTest, TheEmptyListOffersTheFirstProject)
{
    QQuickItem* view = show("MacProjectListView {}");
    ASSERT_TRUE(view);
    EXPECT_EQ(text(view, QStringLiteral("emptyStateTitle")), QStringLiteral("No Projects Yet"));
    EXPECT_EQ(text(view, QStringLiteral("projectCount")), QStringLiteral("0"));
    ASSERT_EQ(visibleItems(view, QStringLiteral("emptyNewProjectButton")).size(), 1);
    EXPECT_EQ(visibleItems(view, QStringLiteral("noProjectSelected")).size(), 1);
    screenshot(QStringLiteral("list-empty"));

    click(visibleItems(view, QStringLiteral("emptyNewProjectButton")).first());
    auto* model = view->property("viewModel").value<MacProjectListViewModel*>();
    ASSERT_TRUE(model);
    // The click has to reach the view model first; the sheet itself is created later and is waited
    // for.
    EXPECT_TRUE(model->showCreateSheet());
    ASSERT_TRUE(test::waitUntil([&] { return bool(findItem(&qml.window, QStringLiteral("projectFormSheet")) != nullptr); }, 5000));
    // The name has the focus as the sheet opens: the first keys typed land in it.
    QQuickItem* name = findItem(findItem(&qml.window, QStringLiteral("projectFormSheet")), QStringLiteral("nameField"));
    ASSERT_TRUE(name);
    ASSERT_TRUE(test::waitUntil([&] { return name->hasActiveFocus(); }, 5000));
    // The keys go to the window and not to the field. They reach the name just because it has the
    // focus, which is what is being checked.
    for (const char key : std::string("Apollo"))
        QTest::keyClick(&qml.window, key);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Apollo"));
    screenshot(QStringLiteral("form-new"));
    // Bindings that fail at run time are reported as warnings and do not stop the view, so they
    // are checked at the end, when the case has been through its states.
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// Goes from the list through a client filter to the selected project's workspace, all within one
// loaded view.
TEST_F(ProjectViewsTest, TheListShowsSectionsRowsAndTheWorkspace)
{
    const auto project = fixtureProject();
    QQuickItem* view = show("MacProjectListView {}");
    ASSERT_TRUE(view);
    EXPECT_EQ(text(view, QStringLiteral("projectCount")), QStringLiteral("3"));
    // One of the three projects is a favourite, so there are two headers; the three rows below are
    // counted over both sections.
    QStringList headers;
    for (QQuickItem* header : visibleItems(view, QStringLiteral("sectionHeader")))
        headers.append(header->property("text").toString());
    EXPECT_EQ(headers, QStringList({"PINNED", "ALL PROJECTS"}));
    EXPECT_EQ(visibleItems(view, QStringLiteral("projectRow")).size(), 3);
    screenshot(QStringLiteral("list"));

    // A client with a long name: the client chip shortens it and keeps clear of the sort chip.
    const auto longClient = store.addClient(QStringLiteral("Consolidated International Holdings & Subsidiaries of North America"));
    auto* list = view->property("viewModel").value<MacProjectListViewModel*>();
    // Set on the view model and not through the menu: this part is about the chip's layout, and
    // the menu has a case of its own.
    list->setClientFilterText(uuidText(longClient->id()));
    QCoreApplication::processEvents();
    QQuickItem* clientChip = visibleItems(view, QStringLiteral("clientChip")).value(0);
    QQuickItem* sortChip = visibleItems(view, QStringLiteral("sortChip")).value(0);
    ASSERT_TRUE(clientChip && sortChip);
    QQuickItem* clientTitle = findItem(clientChip, QStringLiteral("chipTitle"));
    // A shortened text item still holds the whole name in `text`; that it is cut on screen shows
    // in `truncated`.
    EXPECT_EQ(clientTitle->property("text").toString(), longClient->name());
    EXPECT_TRUE(clientTitle->property("truncated").toBool());
    // The chips may have different parents, so their edges can be compared only after both are
    // mapped to the scene.
    const QRectF client = clientChip->mapRectToScene(QRectF(0, 0, clientChip->width(), clientChip->height()));
    const QRectF sort = sortChip->mapRectToScene(QRectF(0, 0, sortChip->width(), sortChip->height()));
    EXPECT_LT(client.right(), sort.left());
    // Just the right edge matters here, so any height will do for the mapped rectangle.
    EXPECT_LE(clientTitle->mapRectToScene(QRectF(0, 0, clientTitle->width(), 1)).right(), client.right());
    screenshots(QStringLiteral("list-long-client"));
    // Takes the filter off before a project is selected, because the selected project does not
    // belong to the client just filtered by.
    list->setClientFilterText(QString());

    auto* model = view->property("viewModel").value<MacProjectListViewModel*>();
    model->selectProject(uuidText(project->id()));
    // The workspace appears after the selection, so the header checks have to wait until its view
    // exists.
    ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(view, QStringLiteral("projectDetailView")).isEmpty()); }, 5000));
    EXPECT_EQ(text(view, QStringLiteral("headerName")), QStringLiteral("NetSuite Rollout"));
    // The stored health "amber" is shown as "At Risk".
    EXPECT_EQ(text(view, QStringLiteral("healthLabel")), QStringLiteral("At Risk"));
    EXPECT_EQ(visibleItems(view, QStringLiteral("tagChip")).size(), 3);
    screenshot(QStringLiteral("detail-overview"));

    boundTheme().setSystemColorScheme(1);
    screenshot(QStringLiteral("detail-overview-dark"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The workspace header in the detail column of the smallest main window (1024 wide, the sidebar
// taking 221): the name keeps whole words on one line and the actions move under it, to the
// trailing edge, inside the header; in a wide column they stay beside the name.
TEST_F(ProjectViewsTest, TheHeaderKeepsTheNameWholeInTheNarrowestColumn)
{
    const auto project = store.addProject(QStringLiteral("Website relaunch"), [](Project& p) {
        p.setClientName(QStringLiteral("Northwind Traders"));
        p.setProjectType(QStringLiteral("Design"));
    });
    // An item's own rectangle in scene coordinates, so that items at different depths of the
    // header can be compared.
    const auto box = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    // 803 is the 1024 of the smallest window less the 221 of the sidebar; 1180 is the width the
    // fixture's window starts with.
    for (const int width : {803, 1180}) {
        SCOPED_TRACE(width);
        // Resized before the view is loaded, so the first layout already has the width under test.
        qml.window.resize(width, 640);
        QQuickItem* view = show("MacProjectListView {}");
        ASSERT_TRUE(view);
        auto* model = view->property("viewModel").value<MacProjectListViewModel*>();
        ASSERT_TRUE(model);
        model->selectProject(uuidText(project->id()));
        QQuickItem* name = nullptr;
        // The predicate also keeps the item it finds, so `name` is set once the wait succeeds.
        ASSERT_TRUE(test::waitUntil([&] { return (name = visibleItem(view, QStringLiteral("headerName"))) != nullptr; }, 5000));
        QQuickItem* actions = visibleItem(view, QStringLiteral("headerActions"));
        QQuickItem* header = visibleItem(view, QStringLiteral("headerMainRow"));
        ASSERT_TRUE(actions && header);
        // Items exist before they are laid out. Compared at zero width, the edges below would say
        // nothing.
        ASSERT_TRUE(test::waitUntil([&] { return name->width() > 0 && header->width() > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(name->property("text").toString(), QStringLiteral("Website relaunch"));
        // One line alone could also be a shortened name; together with `truncated` being false it
        // means the whole name fits on that line.
        EXPECT_EQ(name->property("lineCount").toInt(), 1) << "width " << name->width();
        EXPECT_FALSE(name->property("truncated").toBool());
        // Half a pixel of slack allows for positions that the layout leaves at fractions of a
        // pixel.
        EXPECT_LE(box(actions).right(), box(header).right() + 0.5) << "the actions stay inside the header";
        EXPECT_GE(box(actions).left(), box(header).left());
        // Actions that begin above the name's lower edge share its row; when they have moved under
        // it, their top is at or below that edge.
        const bool besideTheName = box(actions).top() < box(name).bottom();
        EXPECT_EQ(besideTheName, width > 803);
        EXPECT_FALSE(box(actions).intersects(box(name)));
        screenshot(QStringLiteral("header-%1").arg(width));
        // Removes this view before the next width is tried. Otherwise two lists would share the
        // window and lie over each other.
        delete view;
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A row's menu and its delete question are made when asked for (no row holds them before), and
// work as before: the menu pins the project, the question's Cancel keeps it.
TEST_F(ProjectViewsTest, ARowMakesItsMenuAndDeleteQuestionWhenAskedFor)
{
    fixtureProject();
    QQuickItem* view = show("MacProjectListView {}");
    ASSERT_TRUE(view);
    const QList<QQuickItem*> rows = visibleItems(view, QStringLiteral("projectRow"));
    ASSERT_EQ(rows.size(), 3);
    // Both properties stay null until the user asks, so the list does not pay for a menu and a
    // question in every row.
    for (QQuickItem* row : rows) {
        EXPECT_FALSE(row->property("contextMenu").value<QObject*>());
        EXPECT_FALSE(row->property("deleteAlert").value<QObject*>());
    }
    EXPECT_FALSE(findItem(&qml.window, QStringLiteral("favoriteAction")));

    QQuickItem* row = rows.last();
    // Name and state are copied out now, because pinning regroups the list and the row item found
    // here may no longer stand for the project afterwards.
    const QString name = row->property("name").toString();
    const bool wasFavorite = row->property("isFavorite").toBool();
    // Right-clicks whatever `row` points to at the time of the call. It is captured by reference,
    // so the second use below acts on the row found again after the list has regrouped.
    const auto menuEntry = [&](const char* entry) {
        clickItem(qml.window, row, Qt::RightButton);
        QQuickItem* item = nullptr;
        // ASSERT cannot be used in a lambda that returns a value. A missing entry is recorded here
        // and returned as null, and the caller asserts on it.
        EXPECT_TRUE(test::waitUntil([&] { return (item = visibleItem(qml.window.contentItem(), QString::fromLatin1(entry))) != nullptr; }, 5000));
        return item;
    };
    QQuickItem* favorite = menuEntry("favoriteAction");
    ASSERT_TRUE(favorite);
    EXPECT_EQ(favorite->property("text").toString(), row->property("favoriteActionTitle").toString());
    click(favorite);
    // The list regroups the pinned project: find its row again by name.
    const auto rowNamed = [&] {
        for (QQuickItem* candidate : visibleItems(view, QStringLiteral("projectRow")))
            if (candidate->property("name").toString() == name)
                return candidate;
        // The cast gives this return the same type as the one in the loop, which the lambda's
        // deduced return type requires.
        return static_cast<QQuickItem*>(nullptr);
    };
    // Waits for the state to change and not just for the row: while the list is being rebuilt
    // there may be no row of that name at all.
    ASSERT_TRUE(test::waitUntil([&] { return rowNamed() && rowNamed()->property("isFavorite").toBool() != wasFavorite; }, 5000));

    // The old pointer is replaced before the second menu is opened, since the entry has to be
    // asked for on the row in its new place.
    row = rowNamed();
    QQuickItem* remove = menuEntry("deleteAction");
    ASSERT_TRUE(remove);
    click(remove);
    QQuickItem* title = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (title = visibleItem(qml.window.contentItem(), QStringLiteral("alertTitle"))) != nullptr; }, 5000));
    EXPECT_EQ(title->property("text").toString(), row->property("deleteAlertTitle").toString());
    click(visibleItem(qml.window.contentItem(), QStringLiteral("alertCancel")));
    // The question has to be gone before the rows are counted; three rows then show that Cancel
    // removed nothing.
    ASSERT_TRUE(test::waitUntil([&] { return !visibleItem(qml.window.contentItem(), QStringLiteral("alertTitle")); }, 5000));
    EXPECT_EQ(visibleItems(view, QStringLiteral("projectRow")).size(), 3);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The filter bar's menus are made when their chip is first clicked (the page opens with none),
// list the view model's choices, follow a client saved once made, and set the filters.
TEST_F(ProjectViewsTest, TheFilterMenusAreMadeOnFirstClickAndSetTheFilters)
{
    fixtureProject();
    QQuickItem* view = show("MacProjectListView {}");
    ASSERT_TRUE(view);
    auto* list = view->property("viewModel").value<MacProjectListViewModel*>();
    ASSERT_TRUE(list);
    // Searches the object tree and not the visible items, so a menu that exists but is closed
    // would be found as well.
    for (const char* menu : {"statusMenu", "clientMenu", "sortMenu"})
        EXPECT_TRUE(view->findChildren<QObject*>(QString::fromLatin1(menu)).isEmpty()) << menu;
    // Clicks a chip and waits until exactly `count` entries show. It searches from the window's
    // content item, as an open menu is not looked for inside the view. On a timeout it returns
    // what it found, so the callers check the size before they index.
    const auto openedItems = [&](const char* chip, const char* item, qsizetype count) {
        click(visibleItem(view, QString::fromLatin1(chip)));
        QList<QQuickItem*> items;
        EXPECT_TRUE(test::waitUntil([&] { return (items = visibleItems(qml.window.contentItem(), QString::fromLatin1(item))).size() == count; }, 5000))
            << chip << " shows " << items.size() << " of " << count;
        return items;
    };

    QList<QQuickItem*> clients = openedItems("clientChip", "clientItem", list->clientOptions().size());
    ASSERT_EQ(clients.size(), 1);
    // The first menu has to be closed, and its entries gone, before the chip is clicked again.
    // Otherwise the wait for two entries would begin with the old menu still on screen.
    QTest::keyClick(&qml.window, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return visibleItems(qml.window.contentItem(), QStringLiteral("clientItem")).isEmpty(); }, 5000));
    // Added after the menu was made, so the second opening shows whether the existing menu follows
    // the model's list. The count of one menu below rules out that a new one was built instead.
    store.addClient(QStringLiteral("Globex"));
    clients = openedItems("clientChip", "clientItem", 2);
    ASSERT_EQ(clients.size(), 2);
    EXPECT_EQ(view->findChildren<QObject*>(QStringLiteral("clientMenu")).size(), 1) << "one menu, made once";
    // The menu's items are found in the item tree's order, which need not be the menu's.
    const QVariantMap globex = list->clientOptions().last().toMap();
    // Found by its title, with the last of the model's options as the source of both the title and
    // the ID that is expected in the filter.
    const auto globexItem = std::find_if(clients.begin(), clients.end(), [&](QQuickItem* item) {
        return item->property("text").toString() == globex.value(QStringLiteral("title")).toString();
    });
    ASSERT_NE(globexItem, clients.end());
    // An item put in an open menu is placed at its next layout: clicked before, the click meets
    // the item that stood there.
    QQuickItem* allClients = visibleItem(qml.window.contentItem(), QStringLiteral("allClientsItem"));
    ASSERT_TRUE(allClients);
    // Met once the entry's top is at or below the lower edge of the entry for all clients, which
    // means that the layout has given it a place of its own.
    ASSERT_TRUE(test::waitUntil([&] { return (*globexItem)->mapToScene({}).y() >= allClients->mapToScene({}).y() + allClients->height(); }, 5000));
    click(*globexItem);
    EXPECT_EQ(list->clientFilterText(), globex.value(QStringLiteral("id")).toString());

    // The expected number comes from the view model, so the menu is checked against the choices it
    // offers and not against a fixed count.
    const QList<QQuickItem*> statuses = openedItems("statusChip", "statusItem", list->statusOptions().size());
    ASSERT_GE(statuses.size(), 2);
    // Takes the second entry, so that the check does not rest on the choice at the head of the
    // list. The model's option at the same index says which raw value to expect.
    click(statuses.value(1));
    EXPECT_EQ(list->statusFilterRaw(), list->statusOptions().value(1).toMap().value(QStringLiteral("raw")).toString());

    const QList<QQuickItem*> sorts = openedItems("sortChip", "sortItem", list->sortOptions().size());
    ASSERT_GE(sorts.size(), 2);
    click(sorts.value(1));
    EXPECT_EQ(list->sortModeRaw(), list->sortOptions().value(1).toMap().value(QStringLiteral("raw")).toString());
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// Walks one workspace through its tabs and sheets in a fixed order; later steps rely on earlier
// ones, such as the tab that is still selected.
TEST_F(ProjectViewsTest, EachWorkspaceTabShowsItsContent)
{
    const auto project = fixtureProject();
    QQuickItem* view = show("MacProjectDetailView { projectID: \"" + uuidText(project->id()).toUtf8() + "\" }");
    ASSERT_TRUE(view);
    auto* model = view->property("viewModel").value<MacProjectDetailViewModel*>();
    ASSERT_TRUE(model);
    EXPECT_EQ(text(view, QStringLiteral("progressPercent")), QStringLiteral("33%"));
    EXPECT_EQ(text(view, QStringLiteral("leadName")), QStringLiteral("Ann Lee"));
    EXPECT_EQ(visibleItems(view, QStringLiteral("memberChip")).size(), 2);
    EXPECT_EQ(visibleItems(view, QStringLiteral("recentMeetingRow")).size(), 2);

    // The first tab is changed with a click, which proves that the button drives the model. The
    // later ones are set on the model directly.
    click(findItem(view, QStringLiteral("tabButton_meetings")));
    EXPECT_EQ(model->selectedTab(), QStringLiteral("meetings"));
    ASSERT_TRUE(test::waitUntil([&] { return (visibleItems(view, QStringLiteral("projectMeetingRow")).size()) == (2); }, 5000)) << (visibleItems(view, QStringLiteral("projectMeetingRow")).size());
    // Newest first, each row with its own title, duration and summary.
    const QList<QQuickItem*> meetingRows = visibleItems(view, QStringLiteral("projectMeetingRow"));
    EXPECT_EQ(text(meetingRows.at(0), QStringLiteral("meetingTitle")), QStringLiteral("Weekly sync"));
    EXPECT_EQ(text(meetingRows.at(1), QStringLiteral("meetingTitle")), QStringLiteral("Kickoff with finance"));
    // The label comes from the audio duration that the fixture gives this meeting; the exact
    // wording is left open.
    EXPECT_FALSE(findItem(meetingRows.at(1), QStringLiteral("durationLabel"))->property("title").toString().isEmpty());
    EXPECT_EQ(text(meetingRows.at(1), QStringLiteral("meetingSummary")),
              QStringLiteral("Agreed the scope of phase one and the owners of each data set."));
    screenshot(QStringLiteral("detail-meetings"));

    model->setSelectedTab(QStringLiteral("tasks"));
    // Waits for the exact number of rows, because the tab's content is still being built after the
    // tab is selected.
    ASSERT_TRUE(test::waitUntil([&] { return (visibleItems(view, QStringLiteral("projectTaskRow")).size()) == (2); }, 5000)) << (visibleItems(view, QStringLiteral("projectTaskRow")).size());
    QStringList projectTasks;
    for (QQuickItem* row : visibleItems(view, QStringLiteral("projectTaskRow")))
        projectTasks.append(text(row, QStringLiteral("taskTitle")));
    EXPECT_EQ(projectTasks, QStringList({"Draft the cut-over plan", "Book the training room"}));
    // A past due date is drawn like any other, on the open task as on the completed one: the
    // calendar symbol and the date in the tertiary colour.
    const QStringList dueDates{DateFormat::abbreviatedDate(store.now.addDays(-2)), DateFormat::abbreviatedDate(store.now.addDays(-3))};
    const QList<QQuickItem*> taskRows = visibleItems(view, QStringLiteral("projectTaskRow"));
    for (qsizetype i = 0; i < taskRows.size(); ++i) {
        SCOPED_TRACE(projectTasks.at(i).toStdString());
        QQuickItem* due = findItem(taskRows.at(i), QStringLiteral("taskDueDate"));
        ASSERT_TRUE(due);
        EXPECT_EQ(due->property("title").toString(), dueDates.at(i));
        EXPECT_EQ(due->property("symbol").toString(), QStringLiteral("calendar"));
        // The colour is compared with the theme in use at the moment, so the check does not fix a
        // colour value.
        EXPECT_EQ(due->property("tint").value<QColor>(), Theme::shared().tertiaryLabel());
    }
    // The fixture's two meetings hold three action items. The completed one is not listed, so two
    // rows remain.
    EXPECT_EQ(visibleItems(view, QStringLiteral("meetingTaskRow")).size(), 2);
    // Meeting tasks are the shared editable rows, showing the item of their meeting.
    QStringList meetingTasks;
    for (QQuickItem* row : visibleItems(view, QStringLiteral("meetingTaskRow")))
        meetingTasks.append(text(row, QStringLiteral("itemDescription")));
    // Visible items come in the order of the item tree, which need not be the order on screen, so
    // both sides are compared sorted.
    meetingTasks.sort();
    EXPECT_EQ(meetingTasks, QStringList({"Confirm the test tenant", "Send the data map"}));
    // Each says which meeting it comes from.
    QStringList sources;
    for (QQuickItem* row : visibleItems(view, QStringLiteral("meetingTaskRow")))
        sources.append(text(row, QStringLiteral("contextMeetingLabel")));
    sources.sort();
    EXPECT_EQ(sources, QStringList({"Kickoff with finance", "Weekly sync"}));
    EXPECT_TRUE(visibleItems(view, QStringLiteral("allClearState")).isEmpty());
    screenshots(QStringLiteral("detail-tasks"));
    // The first check button belongs to the open task at the head of the project's own list; its
    // state is then read back from the store.
    click(visibleItems(view, QStringLiteral("taskCheckButton")).first());
    EXPECT_TRUE(store.stored<Project>(project->id())->standaloneActionItems().first().isCompleted);

    struct TabCase {
        const char* tab;
        const char* rowName;
        int rows;
    };
    // Two decision cards, one logged on the project and one from a meeting; one risk, three
    // milestones and one document, as in the fixture. The notes and insights tabs are known by a
    // single item each. Insights is last because the step after the loop needs that tab to be
    // open.
    for (const TabCase& row : {TabCase{"decisions", "decisionCard", 2}, TabCase{"risks", "riskRow", 1}, TabCase{"milestones", "milestoneRow", 3},
                               TabCase{"notes", "projectNotesEditor", 1}, TabCase{"documents", "documentRow", 1},
                               TabCase{"insights", "statusReportCard", 1}}) {
        SCOPED_TRACE(row.tab);
        model->setSelectedTab(QString::fromLatin1(row.tab));
        ASSERT_TRUE(test::waitUntil([&] { return (visibleItems(view, QString::fromLatin1(row.rowName)).size()) == (row.rows); }, 5000)) << (visibleItems(view, QString::fromLatin1(row.rowName)).size());
        screenshot(QStringLiteral("detail-") + QString::fromLatin1(row.tab));
    }
    // The insights tab is still selected from the loop, so the new summary shows without another
    // switch.
    model->regenerateInsights();
    ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(view, QStringLiteral("executiveSummary")).isEmpty()); }, 5000));
    screenshot(QStringLiteral("detail-insights-regenerated"));

    // These sheets share the title item `sheetTitle`. Each one is closed and waited out before the
    // next is opened, or the wait would be met by the title of the sheet before.
    for (const char* sheetName : {"addMilestone", "addRisk", "addTask", "addDecision", "addDocument", "team", "linkMeeting"}) {
        SCOPED_TRACE(sheetName);
        model->setSheet(QString::fromLatin1(sheetName));
        ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(qml.window.contentItem(), QStringLiteral("sheetTitle")).isEmpty()); }, 5000));
        screenshot(QStringLiteral("sheet-") + QString::fromLatin1(sheetName));
        model->closeSheet();
        ASSERT_TRUE(test::waitUntil([&] { return bool(visibleItems(qml.window.contentItem(), QStringLiteral("sheetTitle")).isEmpty()); }, 5000));
    }

    // The edit sheet is the project form with a title item of its own, which is why it is not part
    // of the loop above.
    model->setSheet(QStringLiteral("edit"));
    ASSERT_TRUE(test::waitUntil([&] { return bool(findItem(&qml.window, QStringLiteral("projectFormSheet")) != nullptr); }, 5000));
    EXPECT_EQ(text(findItem(&qml.window, QStringLiteral("projectFormSheet")), QStringLiteral("formTitle")), QStringLiteral("Edit Project"));
    screenshot(QStringLiteral("form-edit"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A project of 10,000 logged decisions and 10,000 risks: each tab makes only the rows in the
// page's view and a row's menu when it is opened; the menu acts on its row. Tab goes from the
// tab's header into the list and Down from row to row, each row reached scrolled into view.
TEST_F(ProjectViewsTest, TheDecisionAndRiskTabsOfTenThousandMakeTheRowsInView)
{
    constexpr int rowCount = 10'000;
    const QList<QUuid> team = addTeam(300);
    const auto project = store.addProject(QStringLiteral("Migration"), [&](Project& p) {
        p.setTeamMemberIDs(team);
        QList<ProjectDecision> decisions(rowCount);
        QList<ProjectRisk> risks(rowCount);
        for (int i = 0; i < rowCount; ++i) {
            decisions[i].summary = QStringLiteral("Decision %1").arg(i);
            // Each decision is a minute older than the one before it, so no two share a time and
            // the order of the rows is settled.
            decisions[i].madeAt = store.now.addSecs(-60 * i);
            risks[i].title = QStringLiteral("Risk %1").arg(i);
        }
        p.setManualDecisions(decisions);
        p.setRisks(risks);
    });
    // The detail view shares its parent with the focus ring, so it is found by object name below
    // instead of being the returned root.
    QQuickItem* root = show("Item {\n"
                            "    MacProjectDetailView { objectName: \"detail\"; anchors.fill: parent; projectID: \""
                            + uuidText(project->id()).toUtf8() + "\" }\n"
                            "    KeyboardFocusRing { anchors.fill: parent }\n"
                            "}");
    ASSERT_TRUE(root);
    QQuickItem* view = findItem(root, QStringLiteral("detail"));
    ASSERT_TRUE(view);
    auto* model = view->property("viewModel").value<MacProjectDetailViewModel*>();
    ASSERT_TRUE(model);
    QQuickItem* windowRoot = qml.window.contentItem();
    const auto sceneBox = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    // True when the whole height of the item lies inside the scrolling page, with half a pixel of
    // slack. An item can count as visible while it is scrolled out of the page, so visibility
    // alone is not enough.
    const auto inPage = [&](QQuickItem* item) {
        const QRectF page = sceneBox(findItem(view, QStringLiteral("tabScroll")));
        const QRectF box = sceneBox(item);
        return box.top() >= page.top() - 0.5 && box.bottom() <= page.bottom() + 0.5;
    };
    // Visible rows may include some made just outside the page, so an item must match its text and
    // also lie inside the page.
    const auto withText = [&](const QString& name, const QString& text) -> QQuickItem* {
        for (QQuickItem* item : visibleItems(view, name)) {
            if (item->property("text").toString() == text && inPage(item))
                return item;
        }
        return nullptr;
    };
    // An upper bound and not an expected number: how many rows are made depends on the page
    // height, but 200 is far from the 10,000 that a plain list would make.
    constexpr qsizetype madeRowsBound = 200;
    // The menus made by the rows' "…" buttons (each made on its button's first press).
    const auto madeMenus = [&](const char* button, const char* menu) {
        qsizetype count = 0;
        for (QQuickItem* item : findItems(view, QString::fromLatin1(button)))
            count += item->findChildren<QObject*>(QString::fromLatin1(menu)).size();
        return count;
    };

    // Decisions.
    model->setSelectedTab(QStringLiteral("decisions"));
    // Row 0 is the section header, so the first decision is at row 1, and step `n` below expects
    // row 1 + `n`.
    const QString first = roleValue(*model->decisionRows(), 1, "summary").toString();
    ASSERT_TRUE(test::waitUntil([&] { return withText(QStringLiteral("decisionSummary"), first) != nullptr; }, 20000));
    // No meeting is linked to this project, so there is one section and just one header besides
    // the 10,000 decisions.
    EXPECT_EQ(model->decisionRows()->count(), rowCount + 1) << "a header and every decision";
    EXPECT_LT(findItems(view, QStringLiteral("decisionCard")).size(), madeRowsBound);
    EXPECT_EQ(madeMenus("decisionMenuButton", "decisionMenu"), 0) << "no menu before one opens";

    // Tab from the header's button into the first row, Down through the rows.
    QQuickItem* add = visibleItems(view, QStringLiteral("tabAddButton")).value(0);
    ASSERT_TRUE(add);
    // Starts from the add button with the reason a Tab press would give, so that the next Tab
    // takes the same path as for a user.
    add->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&qml.window, Qt::Key_Tab);
    // The focus may be on an item deep inside a row. It climbs the parents until one has a
    // decision or risk ID, and gives null when the focus is outside the rows.
    const auto focusedRow = [&] {
        for (QQuickItem* item = qml.window.activeFocusItem(); item; item = item->parentItem()) {
            if (item->property("decisionID").isValid() || item->property("riskID").isValid())
                return item;
        }
        return static_cast<QQuickItem*>(nullptr);
    };
    ASSERT_TRUE(focusedRow());
    EXPECT_EQ(focusedRow()->property("summary").toString(), first);
    // Forty steps go well past the rows first in view, so new rows have to be made and scrolled to
    // while the focus moves on. The last step ends on model row 41.
    for (int step = 1; step <= 40; ++step) {
        QTest::keyClick(&qml.window, Qt::Key_Down);
        ASSERT_TRUE(focusedRow()) << step;
        ASSERT_EQ(focusedRow()->property("summary").toString(), roleValue(*model->decisionRows(), 1 + step, "summary").toString());
        // Scrolling follows the focus with some delay, so the position is waited for at each step
        // and not just at the end.
        ASSERT_TRUE(test::waitUntil([&] { return inPage(qml.window.activeFocusItem()); }, 5000)) << "row " << step << " in view";
    }
    // Back from row 41 to row 40, the row whose decision is deleted next.
    QTest::keyClick(&qml.window, Qt::Key_Up);
    EXPECT_EQ(focusedRow()->property("summary").toString(), roleValue(*model->decisionRows(), 40, "summary").toString());
    EXPECT_LT(findItems(view, QStringLiteral("decisionCard")).size(), madeRowsBound);

    // The menu of a row in view deletes that row's decision.
    const QString doomed = roleValue(*model->decisionRows(), 40, "summary").toString();
    QQuickItem* doomedRow = focusedRow();
    click(visibleItem(doomedRow, QStringLiteral("decisionMenuButton")));
    QQuickItem* deleteItem = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (deleteItem = visibleItem(windowRoot, QStringLiteral("deleteDecisionItem"))) != nullptr; }, 5000));
    // One menu in all: opening it made the menu for this row alone.
    EXPECT_EQ(madeMenus("decisionMenuButton", "decisionMenu"), 1);
    click(deleteItem);
    // 10,001 rows with the header, less the deleted one, leaves 10,000; the stored list without
    // the header has 9,999.
    ASSERT_TRUE(test::waitUntil([&] { return model->decisionRows()->count() == rowCount; }, 10000));
    const auto decisions = store.stored<Project>(project->id())->manualDecisions();
    EXPECT_EQ(decisions.size(), rowCount - 1);
    EXPECT_TRUE(std::none_of(decisions.begin(), decisions.end(), [&](const ProjectDecision& d) { return d.summary == doomed; }));

    // Risks: wheeled down, the menu of a row that came into view closes that risk.
    model->setSelectedTab(QStringLiteral("risks"));
    // The risk rows have no header, so row 0 is already a risk.
    const QString firstRisk = model->riskRows()->get(0).value(QStringLiteral("title")).toString();
    ASSERT_TRUE(test::waitUntil([&] { return withText(QStringLiteral("riskTitle"), firstRisk) != nullptr; }, 20000));
    EXPECT_LT(findItems(view, QStringLiteral("riskRow")).size(), madeRowsBound);
    QQuickItem* page = findItem(view, QStringLiteral("tabScroll"))->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(page);
    // Each notch waits until the page has begun to move, so that the steps add up. The result of
    // the wait is not checked here; the index check below shows whether the page went far enough.
    for (int notch = 0; notch < 30; ++notch) {
        const qreal before = page->property("contentY").toReal();
        wheelStep(qml.window, page, true);
        QTest::qWaitFor([&] { return page->property("contentY").toReal() != before; }, 2000);
    }
    // A row in the middle of the page's view, far down the list.
    QList<QQuickItem*> inView;
    ASSERT_TRUE(test::waitUntil([&] {
        // Every try starts from an empty list, because rows come and go while the page settles.
        inView.clear();
        for (QQuickItem* row : visibleItems(view, QStringLiteral("riskRow"))) {
            if (inPage(row))
                inView.append(row);
        }
        return inView.size() >= 3;
    }, 5000));
    // Sorted by index, as the item tree may hold the rows in another order. The middle one is
    // furthest from the page's edges, so its menu button can be clicked.
    std::sort(inView.begin(), inView.end(), [](QQuickItem* a, QQuickItem* b) { return a->property("index").toInt() < b->property("index").toInt(); });
    QQuickItem* riskRow = inView.at(inView.size() / 2);
    const QString target = riskRow->property("title").toString();
    EXPECT_GT(riskRow->property("index").toInt(), 10) << "the page was wheeled down";
    // Rows may be reused for other risks while scrolling, so the row's title is checked against
    // the model at the index it claims.
    EXPECT_EQ(target, model->riskRows()->get(riskRow->property("index").toInt()).value(QStringLiteral("title")).toString());
    EXPECT_LT(findItems(view, QStringLiteral("riskRow")).size(), madeRowsBound);
    EXPECT_EQ(madeMenus("riskMenuButton", "riskMenu"), 0);
    click(visibleItem(riskRow, QStringLiteral("riskMenuButton")));
    QQuickItem* closeItem = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (closeItem = visibleItem(windowRoot, QStringLiteral("closeOrReopenItem"))) != nullptr; }, 5000));
    EXPECT_EQ(madeMenus("riskMenuButton", "riskMenu"), 1);
    click(closeItem);
    // Looked up by title in the store, since a closed risk moves to the end of the listed rows and
    // its index no longer helps.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto risks = store.stored<Project>(project->id())->risks();
        return std::any_of(risks.begin(), risks.end(), [&](const ProjectRisk& r) { return r.title == target && r.statusRaw == u"closed"; });
    }, 10000));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A project of 10,000 milestones and 10,000 documents: each tab makes only the rows in the page's
// view, from its first row to its last once the page is scrolled to its end.
TEST_F(ProjectViewsTest, TheMilestoneAndDocumentTabsOfTenThousandMakeTheRowsInView)
{
    constexpr int rowCount = 10'000;
    constexpr qsizetype madeRowsBound = 100;
    const auto project = store.addProject(QStringLiteral("Migration"), [&](Project& p) {
        QList<ProjectMilestone> milestones(rowCount);
        QList<ProjectDocumentRef> documents(rowCount);
        for (int i = 0; i < rowCount; ++i) {
            milestones[i].title = QStringLiteral("Milestone %1").arg(i);
            // The dates rise with the number, so the order by due date is also the stored order:
            // Milestone 0 comes first and Milestone 9999 last.
            milestones[i].dueDate = store.now.addDays(i);
            documents[i].title = QStringLiteral("Document %1").arg(i);
            documents[i].urlString = QStringLiteral("https://example.com/%1").arg(i);
        }
        p.setMilestones(milestones);
        p.setDocuments(documents);
    });
    QQuickItem* view = show("MacProjectDetailView { anchors.fill: parent; projectID: \"" + uuidText(project->id()).toUtf8() + "\" }");
    ASSERT_TRUE(view);
    auto* model = view->property("viewModel").value<MacProjectDetailViewModel*>();
    ASSERT_TRUE(model);
    // The lists are decoded after the view opens. Until that is done the tabs have no rows to
    // make.
    ASSERT_TRUE(test::waitUntil([&] { return !model->isDecodingLists(); }, 20000));
    QQuickItem* page = findItem(view, QStringLiteral("tabScroll"))->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(page);
    // Compares the title inside each visible row; the row item itself is known only by its object
    // name.
    const auto shown = [&](const QString& rowName, const QString& titleName, const QString& title) {
        for (QQuickItem* row : visibleItems(view, rowName)) {
            if (text(row, titleName) == title)
                return true;
        }
        return false;
    };
    struct TabCase {
        const char* tab;
        const char* row;
        const char* title;
        const char* first;
        const char* last;
    };
    // Both tabs must behave alike, so one loop checks them through the object names of their rows
    // and titles.
    for (const TabCase& tab : {TabCase{"milestones", "milestoneRow", "milestoneTitle", "Milestone 0", "Milestone 9999"},
                               TabCase{"documents", "documentRow", "documentTitle", "Document 0", "Document 9999"}}) {
        SCOPED_TRACE(tab.tab);
        const QString row = QString::fromLatin1(tab.row);
        const QString title = QString::fromLatin1(tab.title);
        // Both tabs are shown in the same page. Back at its top, the second tab starts from its
        // first row and not from where the first was left.
        page->setProperty("contentY", 0);
        model->setSelectedTab(QString::fromLatin1(tab.tab));
        ASSERT_TRUE(test::waitUntil([&] { return shown(row, title, QString::fromLatin1(tab.first)); }, 20000));
        EXPECT_LT(findItems(view, row).size(), madeRowsBound);
        // The list's estimate of its height grows as it makes rows: scrolled again until the end stays.
        ASSERT_TRUE(test::waitUntil([&] {
            // Moves to the end as it is known at this moment. Each new try reads the content
            // height again and so follows the growing estimate.
            page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
            return shown(row, title, QString::fromLatin1(tab.last));
        }, 20000));
        // Checked again at the end of the list, to show that the rows passed on the way have been
        // let go.
        EXPECT_LT(findItems(view, row).size(), madeRowsBound);
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The Link Meetings and team sheets over 1,500 meetings and 1,500 contacts (read on a worker):
// each makes only the rows in its view; a click on a row links its meeting (or a membership
// button makes its contact a member) and shows it on that row; keys typed into the search field
// narrow the rows to the matching ones.
TEST_F(ProjectViewsTest, TheLinkAndTeamSheetsOfThousandsMakeTheRowsInView)
{
    constexpr int count = 1500;
    constexpr qsizetype madeRowsBound = 60;
    const auto project = store.addProject(QStringLiteral("Migration"));
    // The meetings are linked to no project, so all 1,500 can be offered for linking. The callback
    // also adds one contact for each meeting, which gives the team sheet its 1,500 people.
    store.addMeetings(count, nullptr, 3600, [&](Meeting& meeting, int i) {
        // Every seventh meeting, counted from 0, has the word that is searched for below, and it
        // stands in the summary and not in the title.
        meeting.setSummary(i % 7 == 0 ? QStringLiteral("The Budget for next year") : QStringLiteral("Hiring plans"));
        store.context().insert(Contact::create(QStringLiteral("Person %1").arg(i), QStringLiteral("p%1@example.com").arg(i), QString(),
                                               QString(), QStringLiteral("manual")));
    });
    QQuickItem* view = show("MacProjectDetailView { anchors.fill: parent; projectID: \"" + uuidText(project->id()).toUtf8() + "\" }");
    ASSERT_TRUE(view);
    // Counts the rows of the sheet's model, including those without an item. With no sheet or no
    // model it gives -1, which matches none of the counts waited for.
    const auto rowsOf = [](QQuickItem* sheet) {
        QObject* model = sheet ? sheet->property("viewModel").value<QObject*>() : nullptr;
        auto* rows = model ? model->property("rows").value<QAbstractItemModel*>() : nullptr;
        return rows ? rows->rowCount() : -1;
    };
    // The first rows in the sheet's view, top first.
    const auto shownRows = [&](QQuickItem* sheet, const char* name) {
        // Sorted by height on screen, because `visibleItems` follows the item tree.
        QList<QQuickItem*> rows = visibleItems(sheet, QString::fromLatin1(name));
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        return rows;
    };

    click(visibleItem(view, QStringLiteral("linkMeetingsButton")));
    QQuickItem* sheet = nullptr;
    // The sheet is looked up anew on each try, since it is created late. Waiting for the full
    // count as well means that the rows were read and not just that the sheet is there.
    ASSERT_TRUE(test::waitUntil([&] {
        sheet = findItem(&qml.window, QStringLiteral("linkMeetingSheet"));
        return rowsOf(sheet) == count && visibleItems(sheet, QStringLiteral("linkMeetingRow")).size() >= 3;
    }, 20000));
    EXPECT_LT(findItems(sheet, QStringLiteral("linkMeetingRow")).size(), madeRowsBound);
    QList<QQuickItem*> rows = shownRows(sheet, "linkMeetingRow");
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows.at(0)->property("title").toString(), QStringLiteral("Meeting 0")) << "newest first";
    QQuickItem* second = rows.at(1);
    ASSERT_EQ(second->property("title").toString(), QStringLiteral("Meeting 1"));
    click(second);
    ASSERT_TRUE(test::waitUntil([&] { return second->property("isLinked").toBool(); }, 10000));
    EXPECT_EQ(findItem(second, QStringLiteral("linkStateMark"))->property("name").toString(), QStringLiteral("checkmark.circle.fill"));
    // Asks the store which meetings belong to the project: exactly the one that was clicked.
    const auto linked = store.context().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("projectId"), project->id()));
    ASSERT_EQ(linked.size(), 1);
    EXPECT_EQ(linked.front()->title(), QStringLiteral("Meeting 1"));
    EXPECT_FALSE(rows.at(0)->property("isLinked").toBool()) << "the other rows stay as they were";

    click(findItem(sheet, QStringLiteral("meetingSearchField")));
    // The odd capitals show that the search ignores case.
    typeText(qml.window, QStringLiteral("bUDGET"));
    // The numbers 0, 7, 14 and so on up to 1,499 are 1,500 divided by 7, rounded up: (1500 + 6) /
    // 7 = 215.
    ASSERT_TRUE(test::waitUntil([&] { return rowsOf(sheet) == (count + 6) / 7; }, 20000)) << rowsOf(sheet);
    rows = shownRows(sheet, "linkMeetingRow");
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows.at(0)->property("title").toString(), QStringLiteral("Meeting 0"));
    EXPECT_EQ(rows.at(1)->property("title").toString(), QStringLiteral("Meeting 7"));
    EXPECT_LT(findItems(sheet, QStringLiteral("linkMeetingRow")).size(), madeRowsBound);
    click(findItem(sheet, QStringLiteral("linkDoneButton")));
    // `sheet` must not be used after this point, as its item is gone; the team sheet puts a new
    // one in its place.
    ASSERT_TRUE(test::waitUntil([&] { return findItem(&qml.window, QStringLiteral("linkMeetingSheet")) == nullptr; }, 5000));

    click(visibleItem(view, QStringLiteral("manageTeamButton")));
    ASSERT_TRUE(test::waitUntil([&] {
        sheet = findItem(&qml.window, QStringLiteral("teamSheet"));
        return rowsOf(sheet) == count && visibleItems(sheet, QStringLiteral("teamContactRow")).size() >= 3;
    }, 20000));
    EXPECT_LT(findItems(sheet, QStringLiteral("teamContactRow")).size(), madeRowsBound);
    rows = shownRows(sheet, "teamContactRow");
    ASSERT_GE(rows.size(), 3);
    // By name, runs of digits by their value.
    EXPECT_EQ(rows.at(0)->property("name").toString(), QStringLiteral("Person 0"));
    // Sorted as plain text, "Person 10" would come before "Person 2"; with digits compared by
    // value, 2 is third.
    EXPECT_EQ(rows.at(2)->property("name").toString(), QStringLiteral("Person 2"));
    QQuickItem* member = rows.at(2);
    click(findItem(member, QStringLiteral("memberButton")));
    ASSERT_TRUE(test::waitUntil([&] { return member->property("isMember").toBool(); }, 10000));
    // One member was stored, and the check below shows that the row above was not changed along
    // with it.
    ASSERT_EQ(store.stored<Project>(project->id())->teamMemberIDs().size(), 1);
    EXPECT_FALSE(rows.at(1)->property("isMember").toBool());
    click(findItem(sheet, QStringLiteral("teamSearchField")));
    // The names have a space before the number, so "P149" cannot match them. It matches the
    // addresses that begin with p149: one for 149 and ten for 1490 to 1499, 11 in all.
    typeText(qml.window, QStringLiteral("P149"));
    ASSERT_TRUE(test::waitUntil([&] { return rowsOf(sheet) == 11; }, 20000)) << "Person 149 and 1490 to 1499, by their addresses";
    EXPECT_LT(findItems(sheet, QStringLiteral("teamContactRow")).size(), madeRowsBound);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A project of 1,500 linked meetings, each with two open action items: the Meetings and Tasks
// tabs make only the rows in the page's view, newest first, the last ones once the page is
// scrolled to its end; a row's menu unlinks its meeting.
TEST_F(ProjectViewsTest, TheMeetingsAndTasksTabsOfThousandsMakeTheRowsInView)
{
    constexpr int count = 1500;
    constexpr qsizetype madeRowsBound = 60;
    const auto project = store.addProject(QStringLiteral("Migration"));
    store.addMeetings(count, project, 3600, [](Meeting& meeting, int i) {
        ActionItem done = ActionItem::make(QStringLiteral("Done %1").arg(i));
        done.isCompleted = true;
        // The completed item stands between the two open ones, so leaving it out must not change
        // their order: a, then b.
        meeting.setActionItems({ActionItem::make(QStringLiteral("Task %1a").arg(i)), done, ActionItem::make(QStringLiteral("Task %1b").arg(i))});
    });
    QQuickItem* view = show("MacProjectDetailView { anchors.fill: parent; projectID: \"" + uuidText(project->id()).toUtf8() + "\" }");
    ASSERT_TRUE(view);
    auto* model = view->property("viewModel").value<MacProjectDetailViewModel*>();
    ASSERT_TRUE(model);
    // Waits for the meetings as well as for the project's own lists, since both are needed before
    // the counts can be right.
    ASSERT_TRUE(test::waitUntil([&] { return !model->isDecodingLists() && model->meetingCount() == count; }, 20000));
    QQuickItem* page = findItem(view, QStringLiteral("tabScroll"))->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(page);
    // The texts of the visible rows from top to bottom, so that the start of a tab can be compared
    // as a sequence.
    const auto shownTexts = [&](const char* rowName, const char* textName) {
        QList<QQuickItem*> rows = visibleItems(view, QString::fromLatin1(rowName));
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        QStringList texts;
        for (QQuickItem* row : rows)
            texts.append(text(row, QString::fromLatin1(textName)));
        return texts;
    };
    // Goes to the end as the content height stands now, and is called again in each try of a wait.
    const auto toEnd = [&] {
        page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
    };

    click(findItem(view, QStringLiteral("tabButton_meetings")));
    ASSERT_TRUE(test::waitUntil([&] { return shownTexts("projectMeetingRow", "meetingTitle").mid(0, 2) == QStringList({"Meeting 0", "Meeting 1"}); }, 20000));
    EXPECT_LT(findItems(view, QStringLiteral("projectMeetingRow")).size(), madeRowsBound);
    // Scrolled to the end (the list's estimate of its height grows as it makes rows: again until
    // the page stays there).
    ASSERT_TRUE(test::waitUntil([&] {
        toEnd();
        return shownTexts("projectMeetingRow", "meetingTitle").contains(QStringLiteral("Meeting 1499"));
    }, 20000));
    EXPECT_LT(findItems(view, QStringLiteral("projectMeetingRow")).size(), madeRowsBound);
    QQuickItem* last = nullptr;
    for (QQuickItem* row : visibleItems(view, QStringLiteral("projectMeetingRow"))) {
        // Found by its title, as the last item in the tree need not be the lowest row on screen.
        if (text(row, QStringLiteral("meetingTitle")) == u"Meeting 1499")
            last = row;
    }
    ASSERT_TRUE(last);
    // The menu is used at the far end of the list, where the row was made late and has to act on
    // its own meeting all the same.
    click(findItem(last, QStringLiteral("meetingRowMenuButton")));
    QQuickItem* unlink = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (unlink = visibleItem(qml.window.contentItem(), QStringLiteral("unlinkMeetingItem"))) != nullptr; }, 5000));
    click(unlink);
    ASSERT_TRUE(test::waitUntil([&] { return model->meetingCount() == count - 1; }, 10000));
    // The meeting itself is not looked at; the count shows that one fewer now belongs to the
    // project.
    EXPECT_EQ(store.context().fetchCount<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("projectId"), project->id())), count - 1);

    // The page was left at its end by the Meetings tab, and the Tasks tab is checked from its
    // first row.
    page->setProperty("contentY", 0);
    model->setSelectedTab(QStringLiteral("tasks"));
    ASSERT_TRUE(test::waitUntil([&] { return shownTexts("meetingTaskRow", "itemDescription").mid(0, 3) == QStringList({"Task 0a", "Task 0b", "Task 1a"}); }, 20000))
        << shownTexts("meetingTaskRow", "itemDescription").join(u',').toStdString();
    EXPECT_LT(findItems(view, QStringLiteral("meetingTaskRow")).size(), madeRowsBound);
    ASSERT_TRUE(test::waitUntil([&] {
        toEnd();
        // Meeting 1499 was unlinked above and its tasks went with it, so the last open task is the
        // second one of meeting 1498.
        return shownTexts("meetingTaskRow", "itemDescription").contains(QStringLiteral("Task 1498b"));
    }, 20000));
    EXPECT_LT(findItems(view, QStringLiteral("meetingTaskRow")).size(), madeRowsBound);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A project of thousands of risks, decisions and tags opens with its header at once and its
// Overview once the lists are decoded (on a worker): the Overview's counts and the Risks tab's
// badge count every open risk, a change made to the project meanwhile shows, and the header's
// tags and the team lay out their first chips with "+N more", which shows the next ones.
TEST_F(ProjectViewsTest, AProjectOfLongListsOpensOnItsOverviewWithItsCountsAndFirstTags)
{
    constexpr int rowCount = 3000;
    QStringList tags;
    for (int i = 0; i < 10'000; ++i)
        tags.append(QStringLiteral("Tag %1").arg(i));
    const QList<QUuid> team = addTeam(300);
    const auto project = store.addProject(QStringLiteral("Migration"), [&](Project& p) {
        p.setTeamMemberIDs(team);
        QList<ProjectDecision> decisions(rowCount);
        QList<ProjectRisk> risks(rowCount);
        for (int i = 0; i < rowCount; ++i) {
            decisions[i].summary = QStringLiteral("Decision %1").arg(i);
            risks[i].title = QStringLiteral("Risk %1").arg(i);
            // Every third risk from 0 on is closed, 1,000 of the 3,000, which leaves 2,000 open
            // ones.
            if (i % 3 == 0)
                risks[i].setStatus(RiskStatus::closed);
        }
        p.setManualDecisions(decisions);
        p.setRisks(risks);
        p.setTagsString(tags.join(u','));
    });
    // A precondition of the case: if the lists were already decoded here, nothing would be left to
    // decode while the view opens.
    ASSERT_FALSE(project->undecodedLongLists().isEmpty());
    QQuickItem* view = show("MacProjectDetailView { anchors.fill: parent; projectID: \"" + uuidText(project->id()).toUtf8() + "\" }");
    ASSERT_TRUE(view);
    auto* model = view->property("viewModel").value<MacProjectDetailViewModel*>();
    ASSERT_TRUE(model);
    // A risk added while the lists may still be decoding counts too.
    QList<ProjectRisk> risks = project->risks();
    risks.append(ProjectRisk{});
    ASSERT_TRUE(project->setRisks(risks));
    store.context().save();

    // Gives an empty text while the Overview is not shown yet, so the wait below covers both its
    // appearance and the right number.
    const auto statValue = [&] {
        QQuickItem* stat = visibleItems(view, QStringLiteral("openRisksStat")).value(0);
        return stat ? stat->property("value").toString() : QString();
    };
    // 2,000 open risks from the seed and the one added since, which is open by default. A count of
    // 2000 would mean that the view kept the older list.
    ASSERT_TRUE(test::waitUntil([&] { return statValue() == QStringLiteral("2001"); }, 20000)) << statValue().toStdString();
    EXPECT_FALSE(model->isDecodingLists());
    // The badge is looked for inside its own tab button, as each tab may have one of the same
    // name.
    const auto badgeOf = [&](const char* tab) {
        QQuickItem* button = findItem(view, QStringLiteral("tabButton_") + QLatin1String(tab));
        QQuickItem* badge = button ? visibleItems(button, QStringLiteral("tabBadgeText")).value(0) : nullptr;
        return badge ? badge->property("text").toString() : QString();
    };
    EXPECT_EQ(badgeOf("risks"), QStringLiteral("2001"));

    // The header's tags and the Overview's team: their first chips, then more on a click.
    struct ChipRow {
        const char* row;
        const char* chip;
        const char* chipText;
        const char* firstText;
        const char* moreText;
        const char* nextMoreText;
    };
    // 24 chips come first: 10,000 tags less 24 leaves 9,976, and 300 members less 24 leaves 276. A
    // click adds 200, so 9,776 and 76 remain.
    const ChipRow rows[] = {
        {"headerTags", "tagChip", "tagText", "Tag 0", "+9,976 more", "+9,776 more"},
        {"memberChips", "memberChip", "memberName", "Member 0", "+276 more", "+76 more"},
    };
    for (const ChipRow& row : rows) {
        SCOPED_TRACE(row.row);
        QQuickItem* chips = visibleItems(view, QString::fromLatin1(row.row)).value(0);
        ASSERT_TRUE(chips);
        // Counts the chips that exist, visible or not, so chips made but hidden would be noticed.
        const auto made = [&] { return findItems(chips, QString::fromLatin1(row.chip)).size(); };
        EXPECT_EQ(made(), 24);
        EXPECT_EQ(text(chips, QString::fromLatin1(row.chipText)), QString::fromLatin1(row.firstText));
        QQuickItem* more = visibleItems(chips, QStringLiteral("moreChipsButton")).value(0);
        ASSERT_TRUE(more);
        EXPECT_EQ(text(more, QStringLiteral("moreChipsText")), QString::fromLatin1(row.moreText));
        // Below the tags laid out by now, the page wheeled down to it.
        QQuickItem* page = findItem(view, QStringLiteral("tabScroll"))->property("contentItem").value<QQuickItem*>();
        // The header needs no scrolling. The comparison goes through a string view because
        // comparing two character pointers would compare addresses and not the text.
        if (row.row != std::string_view("headerTags"))
            ASSERT_TRUE(test::wheelIntoView(qml.window, page, more));
        // A click while the page still glides only stops it.
        ASSERT_TRUE(test::waitUntil([&] { return !page->property("moving").toBool(); }, 5000));
        click(more);
        // The first 24 chips and 200 more. The button stays the same item, so its new text can be
        // read from the pointer kept above.
        ASSERT_TRUE(test::waitUntil([&] { return made() == 224; }, 5000)) << made();
        EXPECT_EQ(text(more, QStringLiteral("moreChipsText")), QString::fromLatin1(row.nextMoreText));
    }
}

// The item editors lay out their fields as the user reads them (the risk's severity beside its
// status, the task's assignee beside its priority), the assignee popover stays inside the window
// with a dozen contacts, and Return is Done in the team and link sheets.
TEST_F(ProjectViewsTest, TheEditingSheetsLayOutTheirFieldsAndKeepTheirPopoversInside)
{
    const auto project = fixtureProject();
    // The number is padded to two digits, so the twelfth contact stays behind the ninth in plain
    // text order and "Contact 07" names exactly one of them.
    for (int i = 1; i <= 12; ++i)
        store.addContact(QStringLiteral("Contact %1").arg(i, 2, 10, QLatin1Char('0')));
    QQuickItem* view = show("MacProjectDetailView { projectID: \"" + uuidText(project->id()).toUtf8() + "\" }");
    ASSERT_TRUE(view);
    auto* model = view->property("viewModel").value<MacProjectDetailViewModel*>();
    QQuickItem* root = qml.window.contentItem();
    // Searches from the window's content item, where the sheets are found, and gives null when
    // nothing of that name is visible.
    const auto shown = [&](const char* name) { return visibleItems(root, QString::fromLatin1(name)).value(0); };
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };

    // An existing item opens in its editor with its own values, also straight after another one.
    struct EditCase {
        std::function<void()> open;
        const char* title;
        QString itemTitle;
    };
    const QList<EditCase> edits{
        {[&] { model->editRisk(uuidText(project->risks().first().id)); }, "Edit Risk", QStringLiteral("Data migration slips")},
        {[&] { model->editMilestone(uuidText(project->milestones().at(1).id)); }, "Edit Milestone", QStringLiteral("Build")},
        {[&] { model->editTask(uuidText(project->standaloneActionItems().first().id)); }, "Edit Task", QStringLiteral("Draft the cut-over plan")},
    };
    // The sheet is not closed between the rows, so each editor has to replace the values of the
    // one before.
    for (const EditCase& edit : edits) {
        SCOPED_TRACE(edit.title);
        edit.open();
        ASSERT_TRUE(test::waitUntil([&] { return text(root, QStringLiteral("sheetTitle")) == QString::fromLatin1(edit.title); }, 5000))
            << text(root, QStringLiteral("sheetTitle")).toStdString();
        EXPECT_EQ(text(root, QStringLiteral("itemTitleField")), edit.itemTitle);
    }
    model->closeSheet();
    ASSERT_TRUE(test::waitUntil([&] { return visibleItems(root, QStringLiteral("sheetTitle")).isEmpty(); }, 5000));

    model->setSheet(QStringLiteral("addRisk"));
    ASSERT_TRUE(test::waitUntil([&] { return shown("severityStatusRow") != nullptr; }, 5000));
    QQuickItem* severity = shown("severityPicker");
    QQuickItem* status = shown("statusPicker");
    ASSERT_TRUE(severity && status);
    // The middles are compared and not the tops, so the two pickers may differ in height and still
    // count as being on one line.
    EXPECT_NEAR(sceneRect(severity).center().y(), sceneRect(status).center().y(), 0.5) << "side by side";
    EXPECT_LT(sceneRect(severity).right(), sceneRect(status).left());
    EXPECT_EQ(shown("mitigationSection")->property("title").toString(), QStringLiteral("Mitigation Plan"));
    // The owner has to stand above the mitigation plan, with no overlap.
    EXPECT_LT(sceneRect(shown("ownerSection")).bottom(), sceneRect(shown("mitigationSection")).top());
    EXPECT_DOUBLE_EQ(shown("detailsEditor")->height(), 70 + 16);
    EXPECT_DOUBLE_EQ(shown("mitigationEditor")->height(), 60 + 16);
    screenshots(QStringLiteral("sheet-addRisk-layout"));

    // The owner popover opens below the chip, or higher when the window has no room for it there,
    // never past the window's edge; its list scrolls to the last contact.
    click(shown("personField"));
    ASSERT_TRUE(test::waitUntil([&] { return shown("assigneePopoverFrame") != nullptr; }, 5000));
    QTest::qWait(300);
    QQuickItem* popover = shown("assigneePopoverFrame");
    const QRectF window(0, 0, qml.window.width(), qml.window.height());
    // Once placed, however slowly its opening runs.
    waitUntil([&] { return window.contains(sceneRect(popover)); }, 10000);
    EXPECT_TRUE(window.contains(sceneRect(popover))) << "popover at " << sceneRect(popover).top() << "…" << sceneRect(popover).bottom();
    QQuickItem* list = shown("assigneeList");
    ASSERT_TRUE(list);
    // Goes straight to the last contact, as the list need not have made its row before it is
    // scrolled there.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QTest::qWait(100);
    waitUntil([&] {
        const QList<QQuickItem*> rows = visibleItems(list, QStringLiteral("assigneeRow_contact"));
        // The list may still be moving or making rows, so the last visible row must lie within
        // both the window and the popover before the positions are checked.
        return !rows.isEmpty() && sceneRect(rows.last()).bottom() <= std::min(window.bottom(), sceneRect(popover).bottom());
    }, 10000);
    const QList<QQuickItem*> rows = visibleItems(list, QStringLiteral("assigneeRow_contact"));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_LE(sceneRect(rows.last()).bottom(), window.bottom());
    EXPECT_LE(sceneRect(rows.last()).bottom(), sceneRect(popover).bottom());
    screenshots(QStringLiteral("sheet-addRisk-assignee"));
    // The popover takes the keyboard: typing searches it and leaves the sheet's title alone.
    const QString titleBefore = text(root, QStringLiteral("itemTitleField"));
    QQuickItem* search = shown("assigneeSearch");
    ASSERT_TRUE(search);
    // Typed before the search field has the focus, the first letters would go elsewhere.
    ASSERT_TRUE(test::waitUntil([&] { return search->property("focused").toBool(); }, 2000));
    for (const char key : std::string("Contact 07"))
        QTest::keyClick(&qml.window, key);
    EXPECT_EQ(search->property("text").toString(), QStringLiteral("Contact 07"));
    EXPECT_EQ(text(root, QStringLiteral("itemTitleField")), titleBefore);
    // Escape is meant for the popover. The sheet is then closed through the model, so the next
    // step starts without either.
    QTest::keyClick(&qml.window, Qt::Key_Escape);
    model->closeSheet();
    ASSERT_TRUE(test::waitUntil([&] { return visibleItems(root, QStringLiteral("sheetTitle")).isEmpty(); }, 5000));

    model->setSheet(QStringLiteral("addTask"));
    ASSERT_TRUE(test::waitUntil([&] { return shown("assigneePriorityRow") != nullptr; }, 5000));
    // Here the tops are compared, unlike in the risk sheet: the assignee and the priority line up
    // at their upper edges.
    EXPECT_NEAR(sceneRect(shown("personField")).top(), sceneRect(shown("priorityPicker")).top(), 0.5) << "aligned at their tops";
    // Read downwards, the sheet has the title, then the assignee and priority row, the due date
    // and the notes. Each part must end before the next begins.
    EXPECT_LT(sceneRect(shown("itemTitleField")).bottom(), sceneRect(shown("assigneePriorityRow")).top());
    EXPECT_LT(sceneRect(shown("assigneePriorityRow")).bottom(), sceneRect(shown("dueDateToggle")).top());
    EXPECT_LT(sceneRect(shown("dueDateToggle")).bottom(), sceneRect(shown("notesSection")).top());
    EXPECT_DOUBLE_EQ(shown("notesEditor")->height(), 70 + 16);
    model->closeSheet();
    ASSERT_TRUE(test::waitUntil([&] { return visibleItems(root, QStringLiteral("sheetTitle")).isEmpty(); }, 5000));

    // Return is Done; in the field that adds a person it adds the typed name instead.
    model->setSheet(QStringLiteral("team"));
    ASSERT_TRUE(test::waitUntil([&] { return shown("newPersonField") != nullptr; }, 5000));
    QQuickItem* newPerson = shown("newPersonField");
    newPerson->forceActiveFocus();
    newPerson->setProperty("text", QStringLiteral("Dana Kim"));
    // A text set from code does not raise `textEdited`, which belongs to typing, so the signal is
    // raised by hand for the field to take note of the new text.
    QMetaObject::invokeMethod(newPerson, "textEdited");
    QTest::keyClick(&qml.window, Qt::Key_Return);
    QTest::qWait(100);
    // The fixture's project has two members, so the typed person makes three. The wait only gives
    // the save time; the check itself follows below.
    waitUntil([&] { return store.stored<Project>(project->id())->teamMemberIDs().size() == 3; }, 10000);
    // The sheet must still be open: Return in this field belongs to the field and may not reach
    // Done.
    EXPECT_EQ(model->sheet(), QStringLiteral("team"));
    EXPECT_EQ(store.stored<Project>(project->id())->teamMemberIDs().size(), 3) << "Return in the field added Dana Kim";
    // Takes the focus out of the field, so that the same key now reaches the sheet.
    shown("teamSheet")->forceActiveFocus();
    QTest::keyClick(&qml.window, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return model->sheet().isEmpty(); }, 5000));

    model->setSheet(QStringLiteral("linkMeeting"));
    ASSERT_TRUE(test::waitUntil([&] { return shown("linkMeetingSheet") != nullptr; }, 5000));
    QTest::qWait(100);
    // No item is given the focus here: Return must work in the link sheet as it opens.
    QTest::keyClick(&qml.window, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return model->sheet().isEmpty(); }, 5000));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The status report card: a report's Markdown drawn as headings and lists, its age ("now", not
// "in 0 seconds"), and while a report streams the reasoning disclosure, opened, standing above the
// answer inside the card instead of over it.
TEST_F(ProjectViewsTest, TheStatusReportCardShowsItsMarkdownAndReasoning)
{
    // A project without meetings gets the service's fixed report, so the card can be filled
    // without a language model.
    const auto project = store.addProject(QStringLiteral("Solo"));
    QQuickItem* view = show("MacProjectDetailView { projectID: \"" + uuidText(project->id()).toUtf8() + "\" }");
    ASSERT_TRUE(view);
    auto* model = view->property("viewModel").value<MacProjectDetailViewModel*>();
    model->setSelectedTab(QStringLiteral("insights"));
    ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(view, QStringLiteral("generateReportButton")).isEmpty()); }, 5000));
    click(visibleItems(view, QStringLiteral("generateReportButton")).first());
    ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(view, QStringLiteral("reportText")).isEmpty()); }, 5000));
    // The helper gives each heading as its level and text, so "2" shows that the two number signs
    // were drawn as a heading and not left as characters.
    EXPECT_EQ(markdownHeadings(visibleItems(view, QStringLiteral("reportText")).first()), QStringList{QStringLiteral("2 Where we stand")});
    EXPECT_EQ(text(view, QStringLiteral("reportSubtitle")), QStringLiteral("Last generated now."));
    EXPECT_EQ(text(view, QStringLiteral("reportGeneratedText")), QStringLiteral("Generated now"));
    screenshots(QStringLiteral("detail-insights-report"));

    // The card is put into its streaming state by hand through the shared service. The key made
    // from the project's ID ties the stream to this project's card.
    ReportStreamingService& stream = MacProjectIntelligenceService::shared();
    stream.beginStreaming(MacProjectIntelligenceService::scopeKey(project->id()));
    QString reasoning;
    // Twelve lines make the opened reasoning tall enough to cover the answer if the card did not
    // make room for it.
    for (int i = 1; i <= 12; ++i)
        reasoning += QStringLiteral("Step %1: weigh the milestones against the open risks of the project.\n").arg(i);
    stream.setStreamingThinking(reasoning);
    stream.setStreamingMarkdown(QStringLiteral("## Where we stand\nThe rollout is **on track**.\n\n- Finance first\n- Inventory later"));
    ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(view, QStringLiteral("streamingReport")).isEmpty()); }, 5000));
    QQuickItem* card = visibleItems(view, QStringLiteral("statusReportCard")).first();
    // Raises the toggle's signal directly, so the step does not depend on where the toggle stands
    // in the page.
    QMetaObject::invokeMethod(visibleItems(view, QStringLiteral("reasoningToggle")).first(), "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(view, QStringLiteral("reasoningBox")).isEmpty()); }, 5000));
    QTest::qWait(100);
    // The rectangles are taken relative to the card, so scrolling the page cannot change the
    // comparison.
    const auto inCard = [&](QQuickItem* item) { return item->mapRectToItem(card, QRectF(0, 0, item->width(), item->height())); };
    // Once the card is laid out around both, however slowly.
    waitUntil([&] {
        const QRectF box = inCard(visibleItems(view, QStringLiteral("reasoningBox")).first());
        const QRectF answer = inCard(visibleItems(view, QStringLiteral("streamingReport")).first());
        return box.bottom() <= answer.top() && box.right() <= card->width() && answer.bottom() <= card->height();
    }, 10000);
    const QRectF box = inCard(visibleItems(view, QStringLiteral("reasoningBox")).first());
    const QRectF answer = inCard(visibleItems(view, QStringLiteral("streamingReport")).first());
    EXPECT_LE(box.bottom(), answer.top()) << "the reasoning pushes the answer down";
    EXPECT_LE(box.right(), card->width());
    EXPECT_LE(answer.bottom(), card->height()) << "the card grows around both";
    EXPECT_EQ(markdownHeadings(visibleItems(view, QStringLiteral("streamingReport")).first()), QStringList{QStringLiteral("2 Where we stand")});
    screenshots(QStringLiteral("detail-insights-reasoning"));
    // The service is shared and outlives this case. Its state, reasoning and text are all emptied,
    // so that no later case finds a stream going on.
    stream.resetStreamingState();
    stream.setStreamingThinking(QString());
    stream.setStreamingMarkdown(QString());
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// Without team, meetings, milestones and tasks, the views must show their own empty texts and
// leave out the progress card.
TEST_F(ProjectViewsTest, AnEmptyWorkspaceShowsItsEmptyStates)
{
    const auto project = store.addProject(QStringLiteral("Blank"));
    QQuickItem* view = show("MacProjectDetailView { projectID: \"" + uuidText(project->id()).toUtf8() + "\" }");
    ASSERT_TRUE(view);
    auto* model = view->property("viewModel").value<MacProjectDetailViewModel*>();
    EXPECT_FALSE(visibleItems(view, QStringLiteral("noTeamLine")).isEmpty());
    EXPECT_FALSE(visibleItems(view, QStringLiteral("noRecentMeetings")).isEmpty());
    EXPECT_TRUE(visibleItems(view, QStringLiteral("progressCard")).isEmpty());
    model->setSelectedTab(QStringLiteral("meetings"));
    ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(view, QStringLiteral("noMeetingsLinked")).isEmpty()); }, 5000));
    model->setSelectedTab(QStringLiteral("tasks"));
    // The same item must be absent when there are tasks, which is checked in the case that walks
    // through the tabs.
    ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(view, QStringLiteral("allClearState")).isEmpty()); }, 5000));
    screenshot(QStringLiteral("detail-tasks-empty"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The three sheets come from other parts of the app. Each has to open with this project's data
// and, once closed, leave the model's `sheet` empty, or the workspace would still count it as
// open.
TEST_F(ProjectViewsTest, TheWorkspacePresentsTheChatComposeAndDocumentSheets)
{
    const auto project = fixtureProject();
    QQuickItem* view = show("MacProjectDetailView { projectID: \"" + uuidText(project->id()).toUtf8() + "\" }");
    ASSERT_TRUE(view);
    auto* model = view->property("viewModel").value<MacProjectDetailViewModel*>();
    ASSERT_TRUE(model);
    QQuickItem* root = qml.window.contentItem();
    ASSERT_FALSE(visibleItems(view, QStringLiteral("deltaDigestCard")).isEmpty()) << "the overview holds the week-over-week card";
    // The card has to be given the ID of the project on show, as it works out its content from
    // that.
    EXPECT_EQ(findItem(view, QStringLiteral("deltaDigestCard"))->property("projectID").toString(), uuidText(project->id()));

    // Chat: the header button opens the sheet about this project; Done closes it and clears the flag.
    click(visibleItems(view, QStringLiteral("chatButton")).value(0));
    ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(root, QStringLiteral("projectBadge")).isEmpty()); }, 5000));
    // The title item of the workspace's own sheets must be missing, so it is the real chat that
    // shows.
    EXPECT_TRUE(visibleItems(root, QStringLiteral("sheetTitle")).isEmpty()) << "no stand-in frame";
    screenshot(QStringLiteral("sheet-chat"));
    click(visibleItems(root, QStringLiteral("doneButton")).value(0));
    // Both are waited for: the flag can be cleared while the sheet's items are still there, and
    // the next step needs them gone.
    ASSERT_TRUE(test::waitUntil([&] { return bool(model->sheet().isEmpty() && !findItem(root, QStringLiteral("projectBadge"))); }, 5000));

    // Compose: opened for this project, locked to it; its close request clears the flag.
    click(visibleItems(view, QStringLiteral("composeButton")).value(0));
    ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(root, QStringLiteral("composeSheet")).isEmpty()); }, 5000));
    QQuickItem* compose = visibleItems(root, QStringLiteral("composeSheet")).first();
    // The kind and ID tell the composer where it was opened from; the scope name below shows that
    // it found the project by them.
    EXPECT_EQ(compose->property("originKind").toString(), QStringLiteral("project"));
    EXPECT_EQ(compose->property("originID").toString(), uuidText(project->id()));
    EXPECT_EQ(text(compose, QStringLiteral("scopeName")), QStringLiteral("NetSuite Rollout"));
    screenshot(QStringLiteral("sheet-compose"));
    // Calls the sheet's own close, so the path from its request back to the model is what gets
    // checked.
    QMetaObject::invokeMethod(compose, "close");
    ASSERT_TRUE(test::waitUntil([&] { return bool(model->sheet().isEmpty() && visibleItems(root, QStringLiteral("composeSheet")).isEmpty()); }, 5000));

    // Document chat: an indexed document of the project opens its own sheet in the project's colour.
    const QString path = store.folder + QStringLiteral("/Scope notes.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("The project covers finance and inventory. Cut-over happens in October after user testing.\n");
    file.close();
    // The editor's model is used without its QML sheet. It has to be given the workspace first, as
    // that is what leads it to the project that gets the document.
    MacProjectItemEditorViewModel editor;
    editor.setWorkspace(model);
    editor.setKind(QStringLiteral("document"));
    editor.pickFile(QUrl::fromLocalFile(path));
    editor.save();
    // Indexing goes on after save() returns. An error ends the wait as well, so a failure is
    // reported with its text at once and not after 20 seconds.
    ASSERT_TRUE(test::waitUntil([&] { return bool(project->documents().size() == 2 || !editor.indexingError().isEmpty()); }, 20000));
    ASSERT_TRUE(editor.indexingError().isEmpty()) << editor.indexingError().toStdString();
    model->closeSheet();
    // The new document is appended after the fixture's link, so the last one is the indexed file.
    const QString documentID = uuidText(project->documents().last().id);
    model->chatWithDocument(documentID);
    ASSERT_EQ(model->sheet(), QStringLiteral("pdfChat"));
    ASSERT_TRUE(test::waitUntil([&] { return bool(!visibleItems(root, QStringLiteral("documentTile")).isEmpty()); }, 5000));
    EXPECT_EQ(text(root, QStringLiteral("sheetSubtitle")), QStringLiteral("Scope notes"));
    screenshot(QStringLiteral("sheet-document-chat"));
    click(visibleItems(root, QStringLiteral("doneButton")).value(0));
    ASSERT_TRUE(test::waitUntil([&] { return bool(model->sheet().isEmpty() && !findItem(root, QStringLiteral("documentTile"))); }, 5000));
    // The index service is shared beyond this case, so the entry made here is taken out again.
    MacPDFIndexService::shared().removeDocument(documentID);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
