// The Action Items and Commitments sections' QML views, loaded offscreen over a real store with
// no QML warning: what the pages show for fixture data and for an empty store, chips, search,
// collapsing, the row's controls, popovers and confirmation, the composer, the commitment detail
// and the manual sheet, each driven as a user would and written to the build folder's
// screenshots in light and dark.
#include "ActionItemsFixture.h"
#include "BoundTheme.h"
#include "ListScrolling.h"
#include "ViewTestSupport.h"

#include "platform/AppNotificationCenter.h"
#include "platform/Ids.h"
#include "store/ActionItemsInbox.h"
#include "views/actionitems/AddActionItemComposerViewModel.h"
#include "views/actionitems/MacActionItemRowViewModel.h"
#include "views/actionitems/MacActionItemsViewModel.h"
#include "views/actionitems/MacCommitmentsViewModel.h"
#include "views/shared/Theme.h"
#include "views/shared/ButtonKeys.h"

#include <cmath>

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QWheelEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Drives the two QML pages of these sections, and single rows made on their own, through synthetic
// mouse and key input, and checks the result in three places: the items drawn, the view models
// behind them and the records in the store. Each test first fills a store through a fixture, then
// opens a page in the window held by Views, looks items up by object name, and waits for a
// condition before it reads what follows from it. The store comes before the window so that it
// outlives the page reading it. The theme is shared between tests, so each one has to leave it
// light. Nearly all tests end by checking that QML reported no warning on the way.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ActionItemsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {


// The window the tests load into, with the pointer helpers. The colour scheme is set before the
// window is shown and set back in the destructor, because boundTheme() outlives this object and
// the next test would otherwise begin with whatever scheme was left.
struct Views : QmlFixture {
    Views() : QmlFixture(1100, 720)
    {
        boundTheme().setSystemColorScheme(0);
        show();
    }
    ~Views() { boundTheme().setSystemColorScheme(0); }

    // Builds a page from its type name alone: page("MacActionItemsView") loads the imports
    // followed by "MacActionItemsView {}". The page makes its own view model, which tests then
    // read from its viewModel property.
    QQuickItem* page(const QByteArray& type)
    {
        return load("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.ActionItems", type + " {}");
    }
    // One frame drawn: positioners and lists place what just appeared while polishing for it,
    // so an item's place is only known after that.
    void settle()
    {
        // The spy is made before the update is asked for, so the frame cannot be drawn unseen
        // between the two. The wait ends after 2 seconds even if no frame came.
        QSignalSpy frame(&window, &QQuickWindow::afterRendering);
        window.update();
        frame.wait(2000);
    }
    // Clicks the middle of an item the way a user would. A null item fails the test here, so
    // callers can pass a lookup straight in, but the ASSERT only leaves this function: the test
    // body runs on, and its next wait is what stops it.
    void click(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        // Drawn once before the hover, so that the item's place is known, and once after it,
        // because the hover may itself change the layout. The centre is worked out again after the
        // second frame for the same reason.
        settle();
        // The pointer comes to the place first, as a user's does: a press out of nowhere can
        // be taken by the list under it instead of the row.
        hover(item);
        settle();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    // Moves the pointer to the middle of the item without pressing. The item must not be null and
    // must already be laid out, since its place is taken as it stands.
    void hover(QQuickItem* item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseMove(&window, centre.toPoint());
    }
    // Light, then dark.
    void screenshots(const QString& name)
    {
        // The pause gives what was just opened time to come to rest before it is pictured. For the
        // name "page" the two files are called actionitems-page and actionitems-page-dark. The
        // scheme goes back to light at the end, so the test carries on as it was.
        QTest::qWait(300);
        EXPECT_TRUE(writeScreenshot(window, QStringLiteral("actionitems-") + name));
        boundTheme().setSystemColorScheme(1);
        QTest::qWait(100);
        EXPECT_TRUE(writeScreenshot(window, QStringLiteral("actionitems-") + name + QStringLiteral("-dark")));
        boundTheme().setSystemColorScheme(0);
    }
};

// Reads the items' text in the order given, so a comparison with a list checks order, number and
// wording in one go. An item with no text property gives an empty string and is not skipped.
QStringList texts(const QList<QQuickItem*>& items)
{
    QStringList list;
    for (QQuickItem* item : items)
        list.append(item->property("text").toString());
    return list;
}

// The first visible item of that object name whose text is exactly `text`, case included, or null.
// Tests use it to pick one chip, client or fact among many that share an object name.
QQuickItem* withText(QQuickItem* root, const QString& name, const QString& text)
{
    for (QQuickItem* item : visibleItems(root, name)) {
        if (item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

// The row whose description is `text`.
QQuickItem* rowOf(QQuickItem* root, const QString& text)
{
    // Each row is searched by itself, because all descriptions share one object name. A match
    // means the row is visible and shows the full text unshortened; with two equal descriptions
    // the first row is returned.
    for (QQuickItem* row : visibleItems(root, QStringLiteral("actionItemRow"))) {
        if (withText(row, QStringLiteral("itemDescription"), text))
            return row;
    }
    return nullptr;
}

// Three meetings with five items, chosen so that every filter has something to count: one overdue,
// one due today, one due in three days, one completed and one with no date in the inbox. `overdue`
// is copied into the meeting, so it keeps its first values while the stored item changes; tests
// use it for its id and for the text they expect at the start.
struct PageData : ActionItemsFixture {
    std::shared_ptr<Meeting> review;
    ActionItem overdue = item(QStringLiteral("Send the revised budget to finance before the board pack goes out"));
    PageData() : ActionItemsFixture(15)
    {
        boundTheme();
        // One reading of the clock serves all due dates, so they keep their distance from each
        // other.
        const QDateTime now = Dates::now();
        overdue.dueDate = now.addDays(-2);
        overdue.assignee = QStringLiteral("Priya Shah");
        overdue.priorityRaw = QStringLiteral("high");
        review = addMeeting(QStringLiteral("Quarterly business review with the Northwind leadership team"), now.addDays(-1), [&](Meeting& m) {
            m.setClientName(QStringLiteral("Northwind"));
            m.setParticipantsString(QStringLiteral("Priya Shah, Tom Berg"));
            // The order matters to tests that read the stored items by position: the budget item
            // is first and the venue is at index 1. The venue is due at the end of today, which
            // makes it today's item without being overdue yet.
            m.setActionItems({overdue,
                              item(QStringLiteral("Book the venue for the offsite"), [&](ActionItem& i) { i.dueDate = ActionItems::endOfDayAfter(now, 0); }),
                              item(QStringLiteral("Share the notes"), [](ActionItem& i) { i.isCompleted = true; })});
        });
        addMeeting(QStringLiteral("Kickoff"), now.addDays(-4), [&](Meeting& m) {
            m.setClientName(QStringLiteral("Acme Corp"));
            m.setActionItems({item(QStringLiteral("Draft the roadmap"), [&](ActionItem& i) {
                i.dueDate = ActionItems::endOfDayAfter(now, 3);
                i.priorityRaw = QStringLiteral("low");
            })});
        });
        // The meeting with the inbox's location marker and no date holds tasks that belong to no
        // meeting. It has no client, so the page lists its item under "Unassigned".
        addMeeting(QStringLiteral("Personal Tasks"), std::nullopt, [](Meeting& m) {
            m.setLocation(QString::fromLatin1(ActionItemsInbox::locationMarker));
            m.setActionItems({item(QStringLiteral("Renew passport"))});
        });
    }
};

}  // namespace

// Walks one page through its main uses in a row. The steps build on each other: the date cleared
// early changes the later counts, and the collapsed client decides which rows are left at the end.
TEST(ActionItemsView, ShowsGroupsChipsAndCountsAndFollowsTheUser)
{
    // Declared before Views on purpose: C++ destroys locals in reverse order, so the page and its
    // models are gone before the store they read.
    PageData data;
    Views qml;
    QQuickItem* view = qml.page("MacActionItemsView");
    ASSERT_TRUE(view);
    auto* model = qvariant_cast<MacActionItemsViewModel*>(view->property("viewModel"));
    // The cast gives null when the property is missing or of another type, so this also catches a
    // page that failed to make its model.
    ASSERT_TRUE(model);
    // The page fills itself some time after loading, so the rows are waited for. Four of the five
    // items show because the page opens on the open ones and "Share the notes" is done.
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, QStringLiteral("actionItemRow")).size() == 4; }));

    EXPECT_EQ(visibleItem(view, QStringLiteral("pageTitle"))->property("text").toString(), QStringLiteral("Action Items"));
    // The first number is what the list shows, the second is everything in the store whatever the
    // filter.
    EXPECT_EQ(visibleItem(view, QStringLiteral("countBadgeText"))->property("text").toString(), QStringLiteral("4 of 5"));
    EXPECT_EQ(texts(visibleItems(view, QStringLiteral("chipTitle"))),
              (QStringList{"All", "Open", "Overdue", "Today", "This Week", "Completed"}));
    // Every chip with items shows its count.
    EXPECT_EQ(texts(visibleItems(view, QStringLiteral("chipCount"))), (QStringList{"5", "4", "1", "1", "2", "1"}));
    EXPECT_EQ(texts(visibleItems(view, QStringLiteral("clientName"))), (QStringList{"Acme Corp", "Northwind", "Unassigned"}));
    // Northwind has three items but counts two, since the completed one is left out.
    EXPECT_EQ(texts(visibleItems(view, QStringLiteral("clientOpenCount"))), (QStringList{"1 open", "2 open", "1 open"}));

    QQuickItem* overdueRow = rowOf(view, data.overdue.description);
    ASSERT_TRUE(overdueRow);
    // The expected due label comes from the row model's own function with the same clock, so this
    // checks which chips a row has and their order, not the wording of the date. The stored
    // priority "high" is shown as "High".
    EXPECT_EQ(texts(visibleItems(overdueRow, QStringLiteral("chipText"))),
              (QStringList{"Priya Shah", MacActionItemRowViewModel::dueLabel(*data.overdue.dueDate, Dates::now()), "High"}));
    EXPECT_EQ(visibleItem(overdueRow, QStringLiteral("completionSymbol"))->property("color").value<QColor>(), Theme::systemRed());
    // Has to come before the pointer is moved onto the row, as the bar depends on the hover.
    EXPECT_FALSE(visibleItem(overdueRow, QStringLiteral("hoverBar")));
    qml.screenshots(QStringLiteral("page"));

    // Hovering shows the bar; its calendar opens the due-date popover.
    qml.hover(overdueRow);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(overdueRow, QStringLiteral("hoverBar")) != nullptr; }));
    qml.click(visibleItem(overdueRow, QStringLiteral("dueDateButton")));
    QQuickItem* clear = nullptr;
    // The popover appears after the click, so the button is looked up anew on each try, and being
    // found is not enough: it has to be visible before it can be clicked. The last result stays in
    // `clear` for the click below.
    ASSERT_TRUE(waitUntil([&] {
        clear = findItem(overdueRow, QStringLiteral("clearDateButton"));
        return clear && clear->isVisible();
    }));
    qml.screenshots(QStringLiteral("row-due-popover"));
    qml.click(clear);
    // Clearing the date takes the item out of the overdue count, which goes from 1 to 0, but
    // leaves it open. The row count of 4 further down relies on that.
    ASSERT_TRUE(waitUntil([&] { return model->count(ActionItemsFilter::overdue) == 0; }));

    // A chip click narrows the list; the search narrows it further, its counts stay.
    qml.click(withText(view, QStringLiteral("chipTitle"), QStringLiteral("Completed")));
    ASSERT_TRUE(waitUntil([&] { return model->filterRaw() == QStringLiteral("Completed"); }));
    // The only completed item at this point. The passport joins it at the end of the test.
    EXPECT_EQ(texts(visibleItems(view, QStringLiteral("itemDescription"))), QStringList{"Share the notes"});
    model->setFilter(ActionItemsFilter::open);
    QQuickItem* search = findItem(view, QStringLiteral("searchInput"));
    ASSERT_TRUE(search);
    // Capitals on purpose: "ROADMAP" has to find "Draft the roadmap", so case must not matter to
    // the search.
    search->setProperty("text", QStringLiteral("ROADMAP"));
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, QStringLiteral("actionItemRow")).size() == 1; }));
    // The search lowers the first number only. The total stays 5, as the user still has that many
    // items.
    EXPECT_EQ(visibleItem(view, QStringLiteral("countBadgeText"))->property("text").toString(), QStringLiteral("1 of 5"));
    search->setProperty("text", QStringLiteral("zanzibar"));
    // Under the open filter an empty result reads "All caught up", and the message names the
    // search. An empty store under "All" has other wording, checked in the composer's test.
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, QStringLiteral("emptyState")) != nullptr; }));
    EXPECT_EQ(visibleItem(view, QStringLiteral("placeholderTitle"))->property("text").toString(), QStringLiteral("All caught up"));
    EXPECT_EQ(visibleItem(view, QStringLiteral("placeholderMessage"))->property("text").toString(), QStringLiteral("No items match \"zanzibar\"."));
    // The clear button empties the page's search.
    qml.click(visibleItem(view, QStringLiteral("clearSearch")));
    ASSERT_TRUE(waitUntil([&] { return model->searchText().isEmpty(); }));
    EXPECT_FALSE(visibleItem(view, QStringLiteral("clearSearch")));
    // A single space already counts as text for the clear button. A test on trimmed text would
    // hide the button while the field is not empty.
    search->setProperty("text", QStringLiteral(" "));
    EXPECT_TRUE(visibleItem(view, QStringLiteral("clearSearch")));
    search->setProperty("text", QString());

    // Collapsing a client keeps its header and counts (the budget item, its date cleared, is
    // still open).
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, QStringLiteral("actionItemRow")).size() == 4; }));
    qml.click(withText(view, QStringLiteral("clientName"), QStringLiteral("Northwind")));
    // Northwind's two open rows go, which leaves the roadmap and the passport.
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, QStringLiteral("actionItemRow")).size() == 2; }));
    EXPECT_EQ(texts(visibleItems(view, QStringLiteral("clientName"))), (QStringList{"Acme Corp", "Northwind", "Unassigned"}));

    // Completing from the row stores it.
    QQuickItem* passport = rowOf(view, QStringLiteral("Renew passport"));
    ASSERT_TRUE(passport);
    qml.click(visibleItem(passport, QStringLiteral("completionButton")));
    // "Share the notes" was completed from the start, so the passport makes two.
    ASSERT_TRUE(waitUntil([&] { return model->count(ActionItemsFilter::completed) == 2; }));
    // Reads the stored meetings and not the page's model, so the check fails if the click changed
    // only what is shown. The flag is kept with "or", as the item sits in one of several meetings.
    bool stored = false;
    for (const auto& meeting : data.storedRecords<Meeting>())
        for (const ActionItem& item : meeting->actionItems())
            stored = stored || (item.description == QStringLiteral("Renew passport") && item.isCompleted);
    EXPECT_TRUE(stored);
    // Comes last so that it covers all the steps above. The warnings are joined into the failure
    // message, which then says what QML complained about.
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The completion button's tool tip follows the item while the pointer stays on the button: it
// reads "Mark as done", and once the click has completed the item "Mark as not done" (the
// tip shown before the click stayed as it was).
TEST(ActionItemsView, TheCompletionToolTipFollowsTheItemUnderThePointer)
{
    PageData data;
    Views qml;
    QQuickItem* view = qml.page("MacActionItemsView");
    ASSERT_TRUE(view);
    auto* model = qvariant_cast<MacActionItemsViewModel*>(view->property("viewModel"));
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, QStringLiteral("actionItemRow")).size() == 4; }));
    // Under "All" the completed item keeps its row.
    qml.click(withText(view, QStringLiteral("chipTitle"), QStringLiteral("All")));
    ASSERT_TRUE(waitUntil([&] { return model->filterRaw() == QStringLiteral("All"); }));
    QQuickItem* row = nullptr;
    // The row is assigned inside the condition, so the pointer kept is the one from the try that
    // succeeded.
    ASSERT_TRUE(waitUntil([&] { return (row = rowOf(view, QStringLiteral("Book the venue for the offsite"))) != nullptr; }));
    QQuickItem* button = visibleItem(row, QStringLiteral("completionButton"));
    ASSERT_TRUE(button);
    // Whether the window's tool tip (a text shown over the page, not in it) reads `text`.
    const std::function<bool(QQuickItem*, const QString&)> showsText = [&](QQuickItem* item, const QString& text) {
        if (!item || !item->isVisible() || item == view)
            return false;
        // The class is matched by name, since QQuickText has no public C++ header. Types derived
        // from it match too.
        if (item->inherits("QQuickText") && item->property("text").toString() == text)
            return true;
        for (QQuickItem* child : item->childItems())
            if (showsText(child, text))
                return true;
        return false;
    };
    const auto tipShows = [&](const QString& text) { return showsText(qml.window.contentItem(), text); };
    // Worked out once and used for both clicks, as the pointer must not leave the button between
    // them. Views::click is not used here: it would move the pointer again and wait for frames in
    // which the tip could come up early.
    const QPoint on = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    // Clicked as the pointer arrives, before the tip has come up (it waits a moment), and again
    // with the tip shown.
    QTest::mouseMove(&qml.window, on);
    QTest::mouseClick(&qml.window, Qt::LeftButton, {}, on);
    ASSERT_TRUE(waitUntil([&] { return model->count(ActionItemsFilter::completed) == 2; }));
    // Looked up again and not reused from above, because the list may have made a new row when the
    // item changed.
    QQuickItem* completed = rowOf(view, QStringLiteral("Book the venue for the offsite"));
    ASSERT_TRUE(completed);
    // Confirms that the row already shows the completed state, so a wrong tip below can only be
    // the tip's own.
    ASSERT_EQ(visibleItem(completed, QStringLiteral("completionSymbol"))->property("name").toString(), QStringLiteral("checkmark.circle.fill"));
    // The pointer has not moved from the button: the tip names what a click does now.
    EXPECT_TRUE(waitUntil([&] { return tipShows(QStringLiteral("Mark as not done")); })) << "no tip, or the one from before the click";
    // The new text being there is not enough: the old one must be gone as well, or two tips would
    // pass.
    EXPECT_FALSE(tipShows(QStringLiteral("Mark as done")));
    QTest::mouseClick(&qml.window, Qt::LeftButton, {}, on);
    // The second click takes the completion back, which leaves only the item that was done from
    // the start.
    ASSERT_TRUE(waitUntil([&] { return model->count(ActionItemsFilter::completed) == 1; }));
    EXPECT_TRUE(waitUntil([&] { return tipShows(QStringLiteral("Mark as done")); })) << "no tip, or the one from before the click";
    EXPECT_FALSE(tipShows(QStringLiteral("Mark as not done")));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// Starts from a store with no meeting at all and follows the first task from the empty page to the
// stored record.
TEST(ActionItemsView, EmptyStoreAndTheComposer)
{
    ActionItemsFixture empty;
    boundTheme();
    {
        Views qml;
        QQuickItem* view = qml.page("MacActionItemsView");
        ASSERT_TRUE(view);
        auto* model = qvariant_cast<MacActionItemsViewModel*>(view->property("viewModel"));
        // Set to "All" because the title depends on the filter: under the open filter an empty
        // list says "All caught up".
        model->setFilter(ActionItemsFilter::all);
        ASSERT_TRUE(waitUntil([&] { return visibleItem(view, QStringLiteral("emptyState")) != nullptr; }));
        EXPECT_EQ(visibleItem(view, QStringLiteral("placeholderTitle"))->property("text").toString(), QStringLiteral("No action items yet"));
        EXPECT_EQ(visibleItem(view, QStringLiteral("placeholderMessage"))->property("text").toString(),
                  QStringLiteral("Record or import a meeting to start collecting tasks."));
        // With no items there is nothing to count, and with no meetings nothing to scan, so
        // neither the badge nor the scan button is shown.
        EXPECT_FALSE(visibleItem(view, QStringLiteral("countBadge")));
        EXPECT_FALSE(visibleItem(view, QStringLiteral("scanAllButton")));
        qml.screenshots(QStringLiteral("empty"));

        // The composer adds the first task to the inbox, made only then.
        qml.click(findItem(view, QStringLiteral("addActionItemButton")));
        QQuickItem* field = nullptr;
        // Looked up from the window's content item and not from the page, since the composer is
        // shown over the page and is not one of its children.
        ASSERT_TRUE(waitUntil([&] { return (field = visibleItem(qml.window.contentItem(), QStringLiteral("descriptionField"))) != nullptr; }));
        EXPECT_EQ(visibleItem(qml.window.contentItem(), QStringLiteral("attachToLabel"))->property("text").toString(),
                  QStringLiteral("Inbox · Personal Tasks"));
        // The inbox has no attendees to choose from, so the part for assigning someone is not
        // shown while it is selected.
        EXPECT_FALSE(visibleItem(qml.window.contentItem(), QStringLiteral("assignSection")));
        // Opening the composer must write nothing, not even the inbox meeting. The store is looked
        // at before the task is added, and again after it.
        EXPECT_TRUE(empty.storedRecords<Meeting>().isEmpty());
        QQuickItem* add = visibleItem(qml.window.contentItem(), QStringLiteral("addTaskButton"));
        // There is no description yet, so there is nothing to add. The button becomes usable once
        // there is text.
        EXPECT_FALSE(add->isEnabled());
        // The description has the focus as the composer opens: the first keys typed land in it.
        ASSERT_TRUE(waitUntil([&] {
            // Either the field or something inside it may hold the focus, as the object with this
            // name can be a wrapper around the real text input.
            QQuickItem* focused = qml.window.activeFocusItem();
            return focused && (focused == field || field->isAncestorOf(focused));
        }));
        // The literal is wrapped in a std::string because a loop over the bare array would also
        // send its closing null character as a key.
        for (const char key : std::string("Renew"))
            QTest::keyClick(&qml.window, key);
        EXPECT_EQ(field->property("text").toString(), QStringLiteral("Renew"));
        // The description is two lines high and grows to four with a longer text.
        const auto lines = [](QQuickItem* grown) {
            return std::lround((grown->height() - 10) / grown->property("lineHeight").toDouble());
        };
        EXPECT_EQ(lines(field), 2);
        // Thirty times 25 characters make 750, far more than four lines hold, so a result of 4
        // shows the cap and not the length of the text.
        field->setProperty("text", QStringLiteral("Renew the parking permit ").repeated(30));
        ASSERT_TRUE(waitUntil([&] { return lines(field) == 4; }));
        field->setProperty("text", QStringLiteral("Renew the parking permit"));
        // The field must also shrink again when the text gets shorter, and not just grow.
        ASSERT_TRUE(waitUntil([&] { return add->isEnabled() && lines(field) == 2; }));
        qml.click(withText(qml.window.contentItem(), QStringLiteral("dueChipTitle"), QStringLiteral("Tomorrow")));
        qml.screenshots(QStringLiteral("composer"));
        qml.click(add);
        ASSERT_TRUE(waitUntil([&] { return model->totalCount() == 1 && !model->showComposer(); }));
        // The one meeting is the inbox, made to hold the task. It is an ASSERT because front() in
        // the next line needs a list that is not empty.
        ASSERT_EQ(empty.storedRecords<Meeting>().size(), 1);
        EXPECT_EQ(empty.storedRecords<Meeting>().front()->actionItems().front().description, QStringLiteral("Renew the parking permit"));
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    }
}

// A store of 3,000 meetings, one of them of 10,000 people: the composer's "Attach to" and "Assign
// to" menus are made when first opened and make only the rows in view; Down comes into the list
// and moves through it with the row reached kept in view, Return takes it.
TEST(ActionItemsView, TheComposerMenusOfThousandsOfMeetingsAndPeopleMakeTheRowsInView)
{
    ButtonKeys::install();
    ActionItemsFixture data;
    boundTheme();
    const QDateTime now = Dates::now();
    // The meetings go straight into the store, each a day older than the one before, all of them
    // before "All hands", which is dated now. That is what puts "All hands" near the top of the
    // menu.
    for (int i = 0; i < 3'000; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), now.addDays(-1 - i), std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        data.context().insert(meeting);
    }
    QStringList people;
    for (int person = 0; person < 10'000; ++person)
        people.append(QStringLiteral("Attendee %1").arg(person));
    data.addMeeting(QStringLiteral("All hands"), now, [&](Meeting& m) { m.setParticipantsString(people.join(QStringLiteral(", "))); });
    Views qml;
    QQuickItem* view = qml.page("MacActionItemsView");
    ASSERT_TRUE(view);
    auto* page = qvariant_cast<MacActionItemsViewModel*>(view->property("viewModel"));
    ASSERT_TRUE(page);
    // The page reads the meetings off the window's thread.
    ASSERT_TRUE(waitUntil([&] { return page->composerChoices().size() == 3'002; }, 30'000));
    qml.click(findItem(view, QStringLiteral("addActionItemButton")));
    QQuickItem* popups = qml.window.contentItem();
    ASSERT_TRUE(waitUntil([&] { return visibleItem(popups, QStringLiteral("attachToMenuButton")) != nullptr; }));
    // findItems is used here and not visibleItems: a menu that was made but kept hidden would
    // still cost its thousands of rows, and has to fail this check.
    EXPECT_TRUE(findItems(popups, QStringLiteral("attachToMenuItem")).isEmpty()) << "no menu before it opens";
    auto* composer = qvariant_cast<AddActionItemComposerViewModel*>(findItem(popups, QStringLiteral("addActionItemComposer"))->property("viewModel"));
    ASSERT_TRUE(composer);
    ASSERT_EQ(composer->choices().size(), 3'002);
    // Stays -1 when the meeting is not among the choices. The check for more than 0 below then
    // fails for a missing meeting as well as for one in the inbox's place at the top.
    int allHands = -1;
    for (int i = 0; i < composer->choices().size(); ++i) {
        if (composer->choices().at(i).displayName == u"All hands")
            allHands = i;
    }
    ASSERT_GT(allHands, 0);
    ASSERT_LT(allHands, 5) << "the latest meeting comes first after the inbox";

    // The row the keyboard is on, or null. It is recognised by its highlight, and only among
    // visible rows, as the list may hold others outside its view.
    const auto keyboardRow = [&](const char* name) -> QQuickItem* {
        for (QQuickItem* row : visibleItems(popups, QString::fromLatin1(name))) {
            if (row->property("highlighted").toBool())
                return row;
        }
        return nullptr;
    };
    // A row's parent is the list's content item and that one's parent is the list, hence two steps
    // up. Mapping into the list takes the scrolling into account, so a row scrolled out gives a
    // top below 0 or a bottom past the height. Half a pixel either way is allowed for rounding.
    const auto inItsList = [&](QQuickItem* row) {
        QQuickItem* list = row->parentItem()->parentItem();
        const QRectF box = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        return box.top() >= -0.5 && box.bottom() <= list->height() + 0.5;
    };
    qml.click(visibleItem(popups, QStringLiteral("attachToMenuButton")));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(popups, QStringLiteral("attachToMenuItem")) != nullptr; }));
    // 60 is far above what fits the menu and far below the 3,002 choices, so it tells a list that
    // makes rows as needed from one that makes them all.
    EXPECT_LT(findItems(popups, QStringLiteral("attachToMenuItem")).size(), 60) << "only the meetings in view are made";
    // The first Down only comes into the list, to index 0. The 30 that follow end at index 30,
    // well past the rows first in view, so the list has to scroll.
    QTest::keyClick(&qml.window, Qt::Key_Down);
    for (int step = 1; step <= 30; ++step)
        QTest::keyClick(&qml.window, Qt::Key_Down);
    QQuickItem* reached = keyboardRow("attachToMenuItem");
    ASSERT_TRUE(reached);
    EXPECT_EQ(reached->property("index").toInt(), 30);
    EXPECT_TRUE(inItsList(reached));
    // Goes back up to the meeting found above. If it stands at index 1, that takes 29 presses.
    for (int step = 30; step > allHands; --step)
        QTest::keyClick(&qml.window, Qt::Key_Up);
    EXPECT_EQ(keyboardRow("attachToMenuItem")->property("text").toString(), QStringLiteral("All hands"));
    QTest::keyClick(&qml.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return composer->selectedDisplayName() == u"All hands"; }));

    QQuickItem* assign = nullptr;
    // The button for people appears once a meeting that has some is chosen. It was not there for
    // the inbox.
    ASSERT_TRUE(waitUntil([&] { return (assign = visibleItem(popups, QStringLiteral("assignMenuButton"))) != nullptr; }));
    EXPECT_TRUE(findItems(popups, QStringLiteral("assignMenuItem")).isEmpty());
    qml.click(assign);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(popups, QStringLiteral("assignMenuItem")) != nullptr; }));
    EXPECT_LT(findItems(popups, QStringLiteral("assignMenuItem")).size(), 60) << "only the people in view are made";
    // "Unassigned", then into the people.
    QTest::keyClick(&qml.window, Qt::Key_Down);
    QTest::keyClick(&qml.window, Qt::Key_Down);
    for (int step = 1; step <= 20; ++step)
        QTest::keyClick(&qml.window, Qt::Key_Down);
    reached = keyboardRow("assignMenuItem");
    ASSERT_TRUE(reached);
    EXPECT_EQ(reached->property("text").toString(), QStringLiteral("Attendee 20"));
    EXPECT_TRUE(inItsList(reached));
    QTest::keyClick(&qml.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return composer->assignee() == u"Attendee 20"; }));
    // The model holds the name already. This checks that the button's own label follows it.
    EXPECT_EQ(visibleItem(popups, QStringLiteral("assignLabel"))->property("text").toString(), QStringLiteral("Attendee 20"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// "Scan all meetings now" (and the scan menu) with no model that could answer says why and
// offers the model settings; showing the page scans quietly.
TEST(ActionItemsView, ScanWithoutAModelSaysWhyAndOffersTheModelSettings)
{
    ActionItemsFixture noModel(12, false);
    // The meeting has a transcript, so there is something to scan and the missing model is the
    // only reason for not doing it.
    noModel.addMeeting(QStringLiteral("Planning"), noModel.now().addDays(-1),
                       [](Meeting& m) { m.setTranscript(QStringLiteral("**You:** Let us plan the launch.")); });
    boundTheme();
    Views qml;
    QQuickItem* view = qml.page("MacActionItemsView");
    ASSERT_TRUE(view);
    auto* model = qvariant_cast<MacActionItemsViewModel*>(view->property("viewModel"));
    model->setFilter(ActionItemsFilter::all);
    QQuickItem* scan = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (scan = visibleItem(view, QStringLiteral("scanAllButton"))) != nullptr; }));
    EXPECT_FALSE(model->showModelNeeded()) << "showing the page asks nothing of the user";
    QStringList posted;
    QObject context;
    // Has to be registered before the alert is accepted, as the request is sent during that click.
    // Each one adds an entry, so the comparison with a list of one also fails if the settings are
    // asked for twice.
    AppNotificationCenter::shared().addObserver(QString::fromLatin1(AppNotificationCenter::macOpenModelSettings), &context,
                                                [&](const QVariantMap&) { posted << QStringLiteral("open"); });

    qml.click(scan);
    ASSERT_TRUE(waitUntil([&] { return model->showModelNeeded(); }));
    QQuickItem* title = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (title = visibleItem(qml.window.contentItem(), QStringLiteral("alertTitle"))) != nullptr; }));
    EXPECT_EQ(textOf(title), QStringLiteral("No AI Model Available"));
    // No meeting reached the analysis, neither when the page was shown nor after the click.
    EXPECT_TRUE(noModel.analysedTitles.isEmpty());
    qml.screenshots(QStringLiteral("scan-without-model"));
    qml.click(visibleItem(qml.window.contentItem(), QStringLiteral("alertAccept")));
    ASSERT_TRUE(waitUntil([&] { return !model->showModelNeeded(); }));
    EXPECT_EQ(posted, QStringList{QStringLiteral("open")});
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The filter chips run past a narrow page's edge: the row shows that it goes on and scrolls with
// the wheel.
TEST(ActionItemsView, FilterChipsScrollWithTheWheelWhenTheyDoNotFit)
{
    PageData data;
    Views qml;
    // The window is made narrow before the page is loaded, and the page is then given the same
    // size, so that the row of chips has less room than it needs.
    qml.window.resize(420, 720);
    QQuickItem* view = qml.page("MacActionItemsView");
    ASSERT_TRUE(view);
    view->setSize(QSizeF(420, 720));
    QQuickItem* bar = findItem(view, QStringLiteral("filterBar"));
    ASSERT_TRUE(bar);
    qml.settle();
    // The rest of the test has meaning only if the chips really do not fit, so this stops it if
    // they ever do.
    ASSERT_TRUE(bar->property("overflows").toBool());
    EXPECT_TRUE(visibleItem(bar, QStringLiteral("scrollRowOn")));
    const QPointF at = bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2));
    // A plain vertical turn of two notches, at 120 units each, with no horizontal part. The row
    // has to turn it into sideways movement, as an ordinary mouse wheel has no other direction.
    QWheelEvent wheel(at, qml.window.mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&qml.window, &wheel);
    // sendEvent returns once the event has been handled, so the new position can be read without
    // waiting.
    EXPECT_GT(bar->property("contentX").toDouble(), 0);
    EXPECT_TRUE(visibleItem(bar, QStringLiteral("scrollRowBack")));
    qml.screenshots(QStringLiteral("narrow-filter-row"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A row makes its priority menu, popovers and alerts only when the user first asks for one,
// and keeps it for the next time: made with every row, they made filling, filtering and
// scrolling the list slow.
TEST(ActionItemsView, RowsMakeTheirMenuPopoversAndAlertsWhenFirstAsked)
{
    PageData data;
    Views qml;
    QQuickItem* view = qml.page("MacActionItemsView");
    ASSERT_TRUE(waitUntil([&] { return rowOf(view, QStringLiteral("Draft the roadmap")) != nullptr; }));
    const QStringList popups{"priorityMenu", "dueDatePopover", "assigneePopover", "deleteConfirmation", "rowErrorAlert"};
    // The list's rows are not the page's children: each row is looked into.
    const auto madeInRows = [&](const QString& name) {
        qsizetype count = 0;
        for (QQuickItem* row : visibleItems(view, QStringLiteral("actionItemRow")))
            count += row->findChildren<QObject*>(name).size();
        return count;
    };
    // Guards the zeros that follow: with no rows on the page the counts would be zero for the
    // wrong reason.
    ASSERT_EQ(visibleItems(view, QStringLiteral("actionItemRow")).size(), 4);
    for (const QString& name : popups)
        EXPECT_EQ(madeInRows(name), 0) << name.toStdString();

    QQuickItem* row = rowOf(view, QStringLiteral("Draft the roadmap"));
    auto* rowModel = qvariant_cast<MacActionItemRowViewModel*>(row->property("viewModel"));
    ASSERT_TRUE(rowModel);
    // Two rounds with different choices. The roadmap starts as "low", so "high" and then "normal"
    // each change it, and a count of 1 after both shows that the second round used the first one's
    // menu.
    for (int time = 0; time < 2; ++time) {
        qml.hover(row);
        ASSERT_TRUE(waitUntil([&] { return visibleItem(row, QStringLiteral("priorityButton")) != nullptr; }));
        qml.click(visibleItem(row, QStringLiteral("priorityButton")));
        QQuickItem* choice = nullptr;
        const char* name = time == 0 ? "highPriorityItem" : "normalPriorityItem";
        ASSERT_TRUE(waitUntil([&] { return (choice = visibleItem(qml.window.contentItem(), QLatin1String(name))) != nullptr; }));
        qml.click(choice);
        ASSERT_TRUE(waitUntil([&] { return rowModel->priority() == (time == 0 ? u"high" : u"normal"); }));
        EXPECT_EQ(madeInRows(QStringLiteral("priorityMenu")), 1);
    }
    rowModel->setShowDatePopover(true);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(qml.window.contentItem(), QStringLiteral("dueCalendar")) != nullptr; }));
    // Closed and opened again at once: the popover made the first time has to serve again, so the
    // count stays 1.
    rowModel->setShowDatePopover(false);
    rowModel->setShowDatePopover(true);
    EXPECT_EQ(madeInRows(QStringLiteral("dueDatePopover")), 1);
    rowModel->setShowDatePopover(false);
    // What was never asked for has still not been made, also in the row that was used.
    for (const QString& name : {QStringLiteral("assigneePopover"), QStringLiteral("deleteConfirmation"), QStringLiteral("rowErrorAlert")})
        EXPECT_EQ(madeInRows(name), 0) << name.toStdString();
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// Made by QML, a row is given its meeting, its item, its context line and its accent one by one;
// it looks the item up once all are set and is told once, then follows the saves of its meeting.
TEST(ActionItemsView, ARowIsToldOfItsItemOnceAsItIsMade)
{
    PageData data;
    Views qml;
    // The row is made by itself and not by the page's list, so that the test can step in between
    // its creation and its completion.
    QQmlComponent component(&qml.engine);
    component.setData("import QtQuick\nimport Tanvo.Views.ActionItems\nMacActionItemRow { width: 700; meetingID: \""
                          + uuidText(data.review->id()).toLatin1() + "\"; itemID: \"" + uuidText(data.overdue.id).toLatin1()
                          + "\"; showMeetingContext: true; accent: \"#FF9500\" }",
                      QUrl(QStringLiteral("qrc:/row.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // beginCreate returns the row before it is complete, which leaves room to attach the spy;
    // create() would finish the row first and the notice would be missed. The unique_ptr owns the
    // row, and completeCreate has to follow before it is used.
    std::unique_ptr<QObject> made(component.beginCreate(qml.engine.rootContext()));
    ASSERT_TRUE(made);
    auto* rowModel = made->findChild<MacActionItemRowViewModel*>();
    ASSERT_TRUE(rowModel);
    QSignalSpy notices(rowModel, &MacActionItemRowViewModel::itemChanged);
    component.completeCreate();
    EXPECT_EQ(notices.count(), 1);
    auto* row = qobject_cast<QQuickItem*>(made.get());
    ASSERT_TRUE(row);
    // Puts the row into the window, without which it would be neither visible nor laid out. This
    // sets the visual parent only, so the row still belongs to the unique_ptr.
    row->setParentItem(qml.window.contentItem());
    qml.settle();
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(texts(visibleItems(row, QStringLiteral("chipText"))),
              (QStringList{"Priya Shah", MacActionItemRowViewModel::dueLabel(*data.overdue.dueDate, Dates::now()), "High"}));
    EXPECT_EQ(visibleItem(row, QStringLiteral("contextMeetingLabel"))->property("text").toString(), data.review->title());

    // Its item changed elsewhere and saved, then its meeting deleted.
    data.review->updateActionItemDescription(data.overdue.id, QStringLiteral("Send the budget"));
    // The change reaches the row with the save. The text is checked straight after it with no
    // wait, so the row has to follow within the save call.
    data.context().save();
    EXPECT_TRUE(withText(row, QStringLiteral("itemDescription"), QStringLiteral("Send the budget")));
    data.context().remove(data.review);
    data.context().save();
    // With its meeting gone the row has no item to show. It hides and gives up its height, so that
    // it would leave no gap in a list.
    EXPECT_FALSE(row->isVisible());
    EXPECT_EQ(row->implicitHeight(), 0);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A task of 100 KB (a pasted document, a model that looped): its row lays out the first part,
// names the rest under it and shows more on "Show more"; editing starts from the whole text.
TEST(ActionItemsView, ALongDescriptionShowsItsFirstPartAndMoreOnRequest)
{
    PageData data;
    QString requirements;
    // Each sentence has its own number, so no part of the text repeats another and the comparisons
    // of its beginning below are exact.
    for (int sentence = 0; requirements.size() < 100'000; ++sentence)
        requirements += QStringLiteral("Requirement %1 says the exporter keeps every field of the record. ").arg(sentence);
    data.review->updateActionItemDescription(data.overdue.id, requirements);
    data.context().save();
    // Read back from the meeting and used as the measure from here on, so the test does not depend
    // on the text being stored character for character as it was put together.
    const QString stored = data.review->actionItems().first().description;
    Views qml;
    QQmlComponent component(&qml.engine);
    component.setData("import QtQuick\nimport Tanvo.Views.ActionItems\nMacActionItemRow { width: 700; meetingID: \""
                          + uuidText(data.review->id()).toLatin1() + "\"; itemID: \"" + uuidText(data.overdue.id).toLatin1() + "\" }",
                      QUrl(QStringLiteral("qrc:/longrow.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickItem> row(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(row);
    row->setParentItem(qml.window.contentItem());
    qml.settle();

    QQuickItem* text = visibleItem(row.get(), QStringLiteral("itemDescription"));
    ASSERT_TRUE(text);
    const QString shown = text->property("text").toString();
    // The limit of 2,500 includes the note about the rest, which is part of the same text. The
    // next line requires the first 1,000 characters to be there unchanged.
    EXPECT_LT(shown.size(), 2'500) << "the first part only is laid out";
    EXPECT_TRUE(shown.startsWith(stored.left(1'000)));
    EXPECT_TRUE(shown.contains(QStringLiteral("more characters are not shown"))) << "the rest is named";
    // The window is 720 high, so the limit is 1,440. The whole text at this width would be many
    // times that.
    EXPECT_LT(row->height(), 2 * qml.window.height()) << "the row stays within a few screens";

    QQuickItem* more = visibleItem(row.get(), QStringLiteral("descriptionShowMore"));
    ASSERT_TRUE(more);
    qml.click(more);
    // The same item grows in place. The first text was kept in `shown`, so longer than that means
    // the next part was added, and the first 3,000 characters must then be there.
    ASSERT_TRUE(waitUntil([&] { return text->property("text").toString().size() > shown.size(); }));
    EXPECT_TRUE(text->property("text").toString().startsWith(stored.left(3'000)));

    auto* rowModel = qvariant_cast<MacActionItemRowViewModel*>(row->property("viewModel"));
    ASSERT_TRUE(rowModel);
    rowModel->beginEditing();
    EXPECT_EQ(rowModel->draftDescription(), stored) << "nothing of the text is lost to the editor";
    // Leaves the editor without storing anything.
    rowModel->cancelEditing();
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A meeting of 10,000 attendees: the assignee picker, opened by a click on the row's button,
// makes the attendee rows in its view only; Tab goes into the list, Down moves from row to row
// with the row reached kept in view, and Return assigns the person the keyboard is on.
TEST(ActionItemsView, TheAssigneePickerOfTenThousandAttendeesMakesTheRowsInView)
{
    ButtonKeys::install();
    PageData data;
    QStringList people;
    for (int person = 0; person < 10'000; ++person)
        people.append(QStringLiteral("Attendee %1").arg(person));
    // The attendees replace the two that the meeting had, before the page is opened.
    data.review->setParticipantsString(people.join(QStringLiteral(", ")));
    data.context().save();
    Views qml;
    QQuickItem* view = qml.page("MacActionItemsView");
    const QString description = QStringLiteral("Book the venue for the offsite");
    ASSERT_TRUE(waitUntil([&] { return rowOf(view, description) != nullptr; }));
    QQuickItem* row = rowOf(view, description);
    auto* rowModel = qvariant_cast<MacActionItemRowViewModel*>(row->property("viewModel"));
    ASSERT_TRUE(rowModel);
    EXPECT_EQ(rowModel->attendees()->count(), 0) << "no row holds the attendees until its picker opens";

    qml.hover(row);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(row, QStringLiteral("assigneeButton")) != nullptr; }));
    qml.click(visibleItem(row, QStringLiteral("assigneeButton")));
    QQuickItem* popups = qml.window.contentItem();
    QQuickItem* list = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (list = visibleItem(popups, QStringLiteral("attendeeList"))) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return withText(popups, QStringLiteral("attendeeName"), QStringLiteral("Attendee 0")) != nullptr; }));
    // The list knows of all 10,000 although it has made fewer than 60 rows. Both numbers are
    // needed: a list cut short would pass the second check alone.
    EXPECT_EQ(list->property("count").toInt(), 10'000);
    EXPECT_LT(findItems(popups, QStringLiteral("attendeeRow")).size(), 60) << "only the rows in view are made";

    // The name of the attendee row that has the focus, or an empty string when the focus is
    // elsewhere or nowhere, so it can be compared without a null check.
    const auto focusedName = [&] {
        QQuickItem* focused = qml.window.activeFocusItem();
        return focused && focused->objectName() == u"attendeeRow" ? focused->property("name").toString() : QString();
    };
    const auto inView = [&](QQuickItem* item) {
        const QRectF box = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
        return box.top() >= -0.5 && box.bottom() <= list->height() + 0.5;
    };
    QTest::keyClick(&qml.window, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == u"Attendee 0"; })) << focusedName().toStdString();
    for (int step = 1; step <= 40; ++step) {
        QTest::keyClick(&qml.window, Qt::Key_Down);
        // Checked at every step and not only at the end, since the focus could be lost on the way
        // when the list scrolls and makes new rows. ASSERT stops at the first step that fails.
        ASSERT_EQ(focusedName(), QStringLiteral("Attendee %1").arg(step));
        ASSERT_TRUE(inView(qml.window.activeFocusItem())) << step;
    }
    QTest::keyClick(&qml.window, Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("Attendee 39"));
    // Checked again after 40 steps of scrolling: rows that were passed must not pile up.
    EXPECT_LT(findItems(popups, QStringLiteral("attendeeRow")).size(), 60);
    QTest::keyClick(&qml.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !rowModel->showAssigneePopover(); }));
    // The venue is the second item of the review meeting, hence index 1.
    EXPECT_EQ(data.review->actionItems().at(1).assignee, std::optional<QString>(QStringLiteral("Attendee 39")));
    EXPECT_EQ(rowModel->attendees()->count(), 0) << "a closed picker lets its attendees go";
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// Goes through three things a row can open: the delete confirmation, the editor in place and the
// assignee popover. Most are opened through the row's model, as the clicks on its buttons are
// covered in other tests.
TEST(ActionItemsView, DeleteConfirmationAndEditing)
{
    PageData data;
    // The delete confirmation removes the item only on "Delete".
    Views qml;
    QQuickItem* view = qml.page("MacActionItemsView");
    ASSERT_TRUE(waitUntil([&] { return rowOf(view, QStringLiteral("Draft the roadmap")) != nullptr; }));
    QQuickItem* row = rowOf(view, QStringLiteral("Draft the roadmap"));
    auto* rowModel = qvariant_cast<MacActionItemRowViewModel*>(row->property("viewModel"));
    ASSERT_TRUE(rowModel);
    rowModel->setShowDeleteConfirm(true);
    QQuickItem* message = nullptr;
    // The alert quotes the item's description, so the user can see which one is about to go.
    ASSERT_TRUE(waitUntil([&] { return (message = withText(qml.window.contentItem(), QStringLiteral("alertMessage"), QStringLiteral("Draft the roadmap"))) != nullptr; }));
    qml.screenshots(QStringLiteral("delete-confirmation"));
    qml.click(visibleItem(qml.window.contentItem(), QStringLiteral("alertCancel")));
    ASSERT_TRUE(waitUntil([&] { return !rowModel->showDeleteConfirm(); }));
    // Cancelling only closes the alert. The item is still there and the question can be asked
    // again.
    EXPECT_TRUE(rowModel->exists());
    rowModel->setShowDeleteConfirm(true);
    QQuickItem* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = visibleItem(qml.window.contentItem(), QStringLiteral("alertAccept"))) != nullptr; }));
    qml.click(confirm);
    // After "Delete" the row has to leave the page by itself.
    ASSERT_TRUE(waitUntil([&] { return rowOf(view, QStringLiteral("Draft the roadmap")) == nullptr; }));

    // Editing in place.
    QQuickItem* budget = rowOf(view, data.overdue.description);
    auto* budgetModel = qvariant_cast<MacActionItemRowViewModel*>(budget->property("viewModel"));
    budgetModel->beginEditing();
    ASSERT_TRUE(waitUntil([&] { return visibleItem(budget, QStringLiteral("descriptionEditor")) != nullptr; }));
    QQuickItem* inlineEditor = visibleItem(budget, QStringLiteral("descriptionEditor"));
    EXPECT_EQ(inlineEditor->property("text").toString(), data.overdue.description);
    EXPECT_TRUE(inlineEditor->property("textActiveFocus").toBool()) << "typing goes into the editor at once";
    // One line high, growing to at most three for a long sentence.
    const auto editorLines = [&] { return std::lround((inlineEditor->height() - 10) / inlineEditor->property("lineHeight").toDouble()); };
    EXPECT_EQ(editorLines(), 1);
    // Six times 72 characters, 432 in all, so the text needs more than the three lines allowed.
    budgetModel->setDraftDescription(QStringLiteral("Finish the budget review with finance and send the numbers to the board ").repeated(6));
    ASSERT_TRUE(waitUntil([&] { return editorLines() == 3; }));
    qml.screenshots(QStringLiteral("row-editing"));
    // The long draft is dropped before the popover is opened, so the stored description stays as
    // it was.
    budgetModel->cancelEditing();

    // The assignee popover lists the meeting's attendees, the current one marked; choosing
    // another assigns it and closes the popover.
    budgetModel->openAssigneePicker();
    QQuickItem* popups = qml.window.contentItem();
    // The two attendees come from the meeting's participants, "Priya Shah, Tom Berg".
    ASSERT_TRUE(waitUntil([&] { return visibleItems(popups, QStringLiteral("attendeeRow")).size() == 2; }));
    EXPECT_EQ(texts(visibleItems(popups, QStringLiteral("attendeeName"))), (QStringList{"Priya Shah", "Tom Berg"}));
    // The item has an assignee, so removing it is offered. With attendees to choose from there is
    // no field for typing a name.
    EXPECT_TRUE(visibleItem(popups, QStringLiteral("unassignButton")));
    EXPECT_FALSE(visibleItem(popups, QStringLiteral("typedAssigneeField")));
    qml.screenshots(QStringLiteral("row-assignee-popover"));
    qml.click(withText(popups, QStringLiteral("attendeeName"), QStringLiteral("Tom Berg")));
    ASSERT_TRUE(waitUntil([&] { return !budgetModel->showAssigneePopover(); }));
    // Read from the stored meeting, whose first item is the budget one. It was assigned to Priya
    // Shah before.
    EXPECT_EQ(data.review->actionItems().front().assignee, std::optional<QString>(QStringLiteral("Tom Berg")));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// --- Commitments -----------------------------------------------------------------------------------

namespace {

// Three promises for the filters to tell apart: one overdue and owed to the user, one by the user
// and already fulfilled, and one between neither that is due in four days. The shared pointers let
// a test read a record's state directly after a click.
struct CommitmentData : ActionItemsFixture {
    QUuid meetingID = QUuid::createUuid();
    std::shared_ptr<Commitment> overdue, fulfilled, plain;
    CommitmentData() : ActionItemsFixture(15)
    {
        boundTheme();
        // The name by which the page knows the user. "From me" compares promisers with it, and the
        // manual sheet fills its "From" field from it.
        defaults->setValue(QStringLiteral("userName"), QStringLiteral("Sarah Chen"));
        const QDateTime now = Dates::now();
        overdue = addCommitment(QStringLiteral("Send the signed statement of work to Northwind"), QStringLiteral("Dev Patel"),
                                QStringLiteral("me"), [&](Commitment& c) {
                                    c.setDueDate(now.addDays(-2));
                                    // Only the id and title are set and no such meeting is stored.
                                    // The link in the detail passes the id on, which is all its
                                    // test looks at.
                                    c.setMeetingId(meetingID);
                                    c.setMeetingTitle(QStringLiteral("Weekly sync"));
                                    c.setProjectName(QStringLiteral("Apollo"));
                                    c.setTranscriptSnippet(QStringLiteral("I'll get the SOW over to you by Friday."));
                                    c.setUtteredAt(now.addDays(-5));
                                    c.setNotes(QStringLiteral("Chased once."));
                                });
        fulfilled = addCommitment(QStringLiteral("Share the pricing deck"), QStringLiteral("Sarah Chen"), QStringLiteral("Tom Berg"),
                                  [&](Commitment& c) {
                                      c.setStatusRaw(QStringLiteral("fulfilled"));
                                      c.setUtteredAt(now.addDays(-3));
                                  });
        plain = addCommitment(QStringLiteral("Introduce the data team"), QStringLiteral("James"), QString(),
                              [&](Commitment& c) { c.setDueDate(now.addDays(4)); c.setUtteredAt(now.addDays(-1)); });
    }
};

// Joins each chip's label and count, as in "Overdue 1", so that one comparison covers names,
// counts and order.
QStringList chipLabels(QQuickItem* view)
{
    QStringList list;
    for (QQuickItem* chip : visibleItems(view, QStringLiteral("commitmentFilterChip")))
        list.append(chip->property("label").toString() + u' ' + QString::number(chip->property("count").toInt()));
    return list;
}

}  // namespace

// The line under a promise names its meeting and project: long ones are shortened to stay inside
// the row, short ones shown whole.
TEST(CommitmentsView, ARowsMeetingAndProjectStayInsideIt)
{
    Views qml;
    const QString longTitle = QStringLiteral("Sprint planning: the marketing budget and the launch checklist for the spring");
    const QString longProject = QStringLiteral("Data platform migration and the warehouse consolidation");
    // Both long, only one of them long, and no meeting at all: the room left for the project
    // differs each time.
    const std::pair<QString, QString> cases[] = {{longTitle, longProject}, {QStringLiteral("Weekly sync"), longProject},
                                                 {longTitle, QStringLiteral("Apollo")}, {QString(), longProject}};
    for (const auto& [title, project] : cases) {
        SCOPED_TRACE((title + u'|' + project).toStdString());
        QQuickItem* row = qml.load("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.ActionItems",
                                   "CommitmentRow { promise: \"Send the deck\"; fromPerson: \"Dev\"; toPerson: \"Ann\" }");
        ASSERT_TRUE(row);
        row->setSize(QSizeF(270, row->implicitHeight()));  // a row as narrow as the list makes it
        row->setProperty("meetingTitle", title);
        row->setProperty("projectName", project);
        qml.settle();
        QQuickItem* name = visibleItem(row, QStringLiteral("projectNameText"));
        ASSERT_TRUE(name);
        const QRectF shown = name->mapRectToItem(row, QRectF(0, 0, name->width(), name->height()));
        // The project comes last in the line, so its right edge tells whether the two together
        // fit. The width above 0 makes sure it was not squeezed out altogether.
        EXPECT_LE(shown.right(), row->width());
        EXPECT_GT(name->width(), 0);
        // Short means under 10 characters here, as "Apollo" is. A short project must show whole
        // even beside a long meeting title.
        if (project.size() < 10)
            EXPECT_FALSE(name->property("truncated").toBool());
        // Removed at the end of each round, so that the next case is laid out in the window alone.
        delete row;
    }
}

// The people of a promise share what the due capsule leaves of their line: long names are
// shortened so that they end before the capsule and inside the card, a short one beside a long
// one keeps its whole width, and short ones show whole.
TEST(CommitmentsView, ARowsNamesEndBeforeItsDueCapsule)
{
    Views qml;
    const QString longFrom = QStringLiteral("Hannah Cohen Montgomery-Featherstonehaugh");
    const QString longTo = QStringLiteral("Jonas Bergstrom-Wilhelmsen of Procurement");
    const QString overdue = QStringLiteral("Overdue \u00B7 1 wk. ago");
    // One line of people and due date. An empty name or due text stands for a part the row leaves
    // out.
    struct Case {
        const char* name;
        QString from;
        QString to;
        QString due;
    };
    const Case cases[] = {
        {"both long, overdue", longFrom, longTo, overdue},
        {"a long promiser", longFrom, QStringLiteral("Ann"), overdue},
        {"a long recipient", QStringLiteral("Dev"), longTo, QStringLiteral("in 2 days")},
        {"only a long recipient", QString(), longTo, overdue},
        {"both long, no due date", longFrom, longTo, QString()},
        {"both short", QStringLiteral("Dev"), QStringLiteral("Ann"), overdue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* row = qml.load("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.ActionItems",
                                   "CommitmentRow { promise: \"Send the deck\"; meetingTitle: \"Weekly sync\" }");
        ASSERT_TRUE(row);
        row->setSize(QSizeF(270, row->implicitHeight()));  // a row as narrow as the list makes it
        row->setProperty("fromPerson", c.from);
        row->setProperty("toPerson", c.to);
        row->setProperty("dueText", c.due);
        // Only the overdue text sets the flag, so "in 2 days" and a row with no date are drawn as
        // not overdue.
        row->setProperty("isDueOverdue", c.due == overdue);
        qml.settle();
        const auto shown = [row](QQuickItem* item) { return item->mapRectToItem(row, QRectF(0, 0, item->width(), item->height())); };
        QQuickItem* capsule = visibleItem(row, QStringLiteral("dueCapsule"));
        // The capsule has to be there exactly when there is a due text, checked in both
        // directions.
        ASSERT_EQ(capsule != nullptr, !c.due.isEmpty());
        // The end of the names' room: the capsule's left edge, else the card's inner edge.
        const qreal end = capsule ? shown(capsule).left() : row->width() - 12;
        qreal namesEnd = 0;
        for (const char* name : {"fromPersonText", "toPersonText"}) {
            const QString text = QString::fromLatin1(name) == QStringLiteral("fromPersonText") ? c.from : c.to;
            QQuickItem* label = visibleItem(row, QString::fromLatin1(name));
            // A label is shown exactly when its name is not empty. A missing one is then skipped,
            // as there is nothing to measure.
            ASSERT_EQ(label != nullptr, !text.isEmpty()) << name;
            if (!label)
                continue;
            // The two sorts of names have different rules: a short one must not be cut at all, a
            // long one may be cut but must keep more than 40 of width, enough to still be read as
            // a name.
            if (text.size() < 10)
                EXPECT_FALSE(label->property("truncated").toBool()) << name << " is shortened";
            else
                EXPECT_GT(label->width(), 40) << name << " is squeezed away";
            namesEnd = std::max(namesEnd, shown(label).right());
        }
        EXPECT_LE(namesEnd, end + 0.5);
        // Nothing of the card draws past its edges.
        for (QQuickItem* item : row->findChildren<QQuickItem*>()) {
            // Hidden and empty items draw nothing, so their places do not matter.
            if (!item->isVisible() || item->width() <= 0)
                continue;
            const QRectF place = shown(item);
            EXPECT_GE(place.left(), -0.5) << item->objectName().toStdString();
            EXPECT_LE(place.right(), row->width() + 0.5) << item->objectName().toStdString();
        }
        delete row;
    }
}

// Follows one overdue promise from the list to its detail, through its links, to being fulfilled.
// The store is watched on the way, so that looking is told apart from changing.
TEST(CommitmentsView, ListFiltersDetailAndLinks)
{
    CommitmentData data;
    Views qml;
    QQuickItem* view = qml.page("MacCommitmentsView");
    ASSERT_TRUE(view);
    auto* model = qvariant_cast<MacCommitmentsViewModel*>(view->property("viewModel"));
    ASSERT_TRUE(model);
    // One row of three, because the page opens on the "Overdue" filter.
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, QStringLiteral("commitmentRow")).size() == 1; }));

    // The fulfilled promise is in the total but not among the pending ones.
    EXPECT_EQ(visibleItem(view, QStringLiteral("headerSubtitle"))->property("text").toString(), QStringLiteral("3 total · 2 pending"));
    EXPECT_EQ(visibleItem(view, QStringLiteral("overdueBadgeText"))->property("text").toString(), QStringLiteral("1 overdue"));
    // James is not the user, so "From me" counts only Sarah's own promise.
    EXPECT_EQ(chipLabels(view), (QStringList{"Overdue 1", "Owed to me 1", "From me 1", "All 3", "Resolved 1"}));
    QQuickItem* row = visibleItems(view, QStringLiteral("commitmentRow")).value(0);
    EXPECT_TRUE(visibleItem(row, QStringLiteral("dueText"))->property("text").toString().startsWith(u"Overdue · "));
    EXPECT_TRUE(visibleItem(view, QStringLiteral("commitmentPlaceholder")));

    // Selecting shows the detail; viewing writes nothing.
    const QDateTime updated = data.overdue->updatedAt();
    QSignalSpy saves(&data.context(), &DataContext::didSave);
    qml.click(row);
    QQuickItem* detail = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (detail = visibleItem(view, QStringLiteral("commitmentDetail"))) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return visibleItems(detail, QStringLiteral("factRow")).size() == 6; }));
    EXPECT_EQ(texts(visibleItems(detail, QStringLiteral("factLabel"))), (QStringList{"From", "To", "Due", "Made", "Meeting", "Project"}));
    EXPECT_EQ(visibleItem(detail, QStringLiteral("receiptText"))->property("text").toString(),
              QStringLiteral("\u201CI'll get the SOW over to you by Friday.\u201D"));
    EXPECT_EQ(visibleItem(detail, QStringLiteral("notesEditor"))->property("text").toString(), QStringLiteral("Chased once."));
    EXPECT_TRUE(visibleItem(detail, QStringLiteral("overdueBadge")));
    // Long enough for a delayed save, such as one that stores the notes some time after they
    // change, to show up in the count.
    QTest::qWait(800);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(data.storedRecords<Commitment>().size(), 3);
    EXPECT_EQ(data.overdue->updatedAt(), updated);
    qml.screenshots(QStringLiteral("commitments"));
    // Scrolled to its end (in a window too short for it) the pane keeps its padding of 24 under
    // the status buttons.
    view->setHeight(360);
    EXPECT_NEAR(spaceUnderAtEnd(qml.window, visibleItem(detail, QStringLiteral("statusButton"))), 24, 1);
    view->setHeight(qml.window.height());

    // The meeting link asks the main window to open the meeting.
    QVariantMap posted;
    AppNotificationCenter::shared().addObserver(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting), view,
                                                [&](const QVariantMap& userInfo) { posted = userInfo; });
    qml.click(withText(detail, QStringLiteral("factValue"), QStringLiteral("Weekly sync")));
    ASSERT_TRUE(waitUntil([&] { return !posted.isEmpty(); }));
    // The id is sent as text, in the form that uuidText gives.
    EXPECT_EQ(posted.value(QStringLiteral("meetingID")).toString(), uuidText(data.meetingID));

    // A status button stores at once.
    qml.click(withText(detail, QStringLiteral("statusButtonLabel"), QStringLiteral("Fulfilled")));
    ASSERT_TRUE(waitUntil([&] { return data.overdue->statusRaw() == QStringLiteral("fulfilled"); }));
    // An exact comparison of times, which holds only because Dates::now() gives the same moment to
    // the button's handler and to this line.
    EXPECT_EQ(data.overdue->resolvedAt(), Dates::now());
    EXPECT_FALSE(visibleItem(detail, QStringLiteral("overdueBadge")));
    // The selection stays while the Overdue filter no longer lists it.
    EXPECT_TRUE(visibleItem(view, QStringLiteral("commitmentsEmptyList")));
    EXPECT_EQ(visibleItem(view, QStringLiteral("placeholderTitle"))->property("text").toString(), QStringLiteral("Nothing overdue"));

    // The promiser link narrows to that person under All.
    qml.click(withText(detail, QStringLiteral("factValue"), QStringLiteral("Dev Patel")));
    ASSERT_TRUE(waitUntil([&] { return model->hasPersonFilter(); }));
    // The link has to change the filter as well: under "Overdue" the person's only promise, now
    // fulfilled, would not be listed.
    EXPECT_EQ(model->filterRaw(), QStringLiteral("all"));
    EXPECT_EQ(visibleItem(view, QStringLiteral("personChipText"))->property("text").toString(), QStringLiteral("From: Dev Patel"));
    EXPECT_EQ(visibleItems(view, QStringLiteral("commitmentRow")).size(), 1);
    qml.click(visibleItem(view, QStringLiteral("clearPersonFilter")));
    // Clearing the person leaves the filter at "all", so all three promises show and not the empty
    // overdue list from before.
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, QStringLiteral("commitmentRow")).size() == 3; }));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A speaker the user named in a meeting reads by that name in the commitments the meeting's
// analysis took from its transcript, before and after a restart and after a rename: in the
// rows, the detail's people and receipt, the filters that know the user, the person narrowing
// and the search. A commitment of another meeting keeps its label.
TEST(CommitmentsView, RenamedSpeakersShowTheirNamesEverywhere)
{
    ActionItemsFixture data(15);
    boundTheme();
    data.defaults->setValue(QStringLiteral("userName"), QStringLiteral("Priya Shah"));
    const QDateTime now = Dates::now();
    const auto named = data.addMeeting(QStringLiteral("Weekly sync"), now.addDays(-2), [](Meeting& m) {
        m.setTranscript(QStringLiteral("**Speaker A:** I'll send the deck by Friday.\n\n**Speaker B:** Thanks."));
        // The given name comes first and the transcript's label second. Speaker B gets no name, so
        // that an unnamed speaker can be checked in the same promise.
        m.setSpeakerLabel(QStringLiteral("Priya Shah"), QStringLiteral("Speaker A"));
    });
    const auto unnamed = data.addMeeting(QStringLiteral("Kickoff"), now.addDays(-3));
    // The commitment is stored with the label "Speaker A", in the person as well as in the
    // snippet. The name is found through the meeting id when it is shown, which is why a later
    // rename can reach it.
    data.addCommitment(QStringLiteral("Send the deck"), QStringLiteral("Speaker A"), QStringLiteral("Speaker B"), [&](Commitment& c) {
        c.setMeetingId(named->id());
        c.setMeetingTitle(named->title());
        c.setTranscriptSnippet(QStringLiteral("Speaker A: I'll send the deck by Friday."));
        c.setUtteredAt(now.addDays(-2));
    });
    // The same label in a meeting where nobody was named. If names were looked up by label alone,
    // this one would wrongly become Priya Shah too.
    data.addCommitment(QStringLiteral("Book the room"), QStringLiteral("Speaker A"), QString(), [&](Commitment& c) {
        c.setMeetingId(unnamed->id());
        c.setMeetingTitle(unnamed->title());
        c.setUtteredAt(now.addDays(-3));
    });

    Views qml;
    QQuickItem* view = qml.page("MacCommitmentsView");
    ASSERT_TRUE(view);
    auto* model = qvariant_cast<MacCommitmentsViewModel*>(view->property("viewModel"));
    ASSERT_TRUE(model);
    // The user promised the deck under the name given to Speaker A.
    ASSERT_TRUE(waitUntil([&] { return chipLabels(view).contains(QStringLiteral("From me 1")); })) << chipLabels(view).join(u',').toStdString();
    for (QQuickItem* chip : visibleItems(view, QStringLiteral("commitmentFilterChip")))
        if (chip->property("label").toString() == QLatin1String("All"))
            qml.click(chip);
    ASSERT_TRUE(waitUntil([&] { return model->filterRaw() == QLatin1String("all"); }));
    // The promisers as the rows show them, from top to bottom. It needs each row to have one,
    // which holds for both commitments here.
    const auto promisers = [&] {
        QStringList list;
        for (QQuickItem* row : visibleItems(view, QStringLiteral("commitmentRow")))
            list.append(visibleItem(row, QStringLiteral("fromPersonText"))->property("text").toString());
        return list;
    };
    // The deck, promised two days ago, stands before the room, promised three days ago.
    ASSERT_TRUE(waitUntil([&] { return promisers() == QStringList({"Priya Shah", "Speaker A"}); })) << promisers().join(u',').toStdString();

    // Typed into the search field, the name finds the commitment it stands in.
    QQuickItem* search = findItem(view, QStringLiteral("commitmentsSearchField"));
    qml.click(search);
    // Typed in small letters. The stored record says only "Speaker A", so a search of the stored
    // text would find nothing.
    for (const char key : std::string("priya"))
        QTest::keyClick(&qml.window, key);
    ASSERT_TRUE(waitUntil([&] { return promisers() == QStringList({"Priya Shah"}); })) << promisers().join(u',').toStdString();

    qml.click(visibleItems(view, QStringLiteral("commitmentRow")).value(0));
    QQuickItem* detail = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (detail = visibleItem(view, QStringLiteral("commitmentDetail"))) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return withText(detail, QStringLiteral("factValue"), QStringLiteral("Priya Shah")) != nullptr; }));
    EXPECT_TRUE(withText(detail, QStringLiteral("factValue"), QStringLiteral("Speaker B"))) << "an unnamed speaker keeps the label";
    // The label at the start of the quoted line is replaced as well, not just the person's field.
    EXPECT_EQ(visibleItem(detail, QStringLiteral("receiptText"))->property("text").toString(),
              QStringLiteral("\u201CPriya Shah: I'll send the deck by Friday.\u201D"));

    // The promiser link narrows to the name shown, and the list keeps the commitment.
    qml.click(withText(detail, QStringLiteral("factValue"), QStringLiteral("Priya Shah")));
    ASSERT_TRUE(waitUntil([&] { return model->hasPersonFilter(); }));
    EXPECT_EQ(model->personFilterText(), QStringLiteral("Priya Shah"));
    ASSERT_TRUE(waitUntil([&] { return promisers() == QStringList({"Priya Shah"}); }));

    // Renamed in the meeting: the list and the detail follow without being opened again.
    named->setSpeakerLabel(QStringLiteral("Ravi Kumar"), QStringLiteral("Speaker A"));
    data.context().save();
    model->clearPersonFilter();
    qml.click(search);  // the list took the keys with the click on its row
    // Select all and delete, as a user would. The search still holds "priya", which no longer
    // matches anyone and would keep the list empty.
    QTest::keyClick(&qml.window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&qml.window, Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return promisers() == QStringList({"Ravi Kumar", "Speaker A"}); })) << promisers().join(u',').toStdString();
    // `detail` is still the item found before the rename, so this shows that the open pane was
    // updated in place.
    EXPECT_TRUE(waitUntil([&] { return withText(detail, QStringLiteral("factValue"), QStringLiteral("Ravi Kumar")) != nullptr; }));
    EXPECT_EQ(visibleItem(detail, QStringLiteral("receiptText"))->property("text").toString(),
              QStringLiteral("\u201CRavi Kumar: I'll send the deck by Friday.\u201D"));
    // The user is still Priya Shah, but Speaker A is now someone else, so the count drops from 1
    // to 0.
    ASSERT_TRUE(waitUntil([&] { return chipLabels(view).contains(QStringLiteral("From me 0")); })) << "no longer the user's name";
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// Records a promise by hand and checks what the sheet fills in on its own: the promiser, the due
// date and the receipt.
TEST(CommitmentsView, ManualSheetRecordsAndSelects)
{
    CommitmentData data;
    // The spaces are there on purpose: the sheet has to show the name without them, and the stored
    // promise must not have them either.
    data.defaults->setValue(QStringLiteral("userName"), QStringLiteral("  Sarah Chen  "));
    Views qml;
    QQuickItem* view = qml.page("MacCommitmentsView");
    auto* model = qvariant_cast<MacCommitmentsViewModel*>(view->property("viewModel"));
    qml.click(findItem(view, QStringLiteral("addCommitmentButton")));
    QQuickItem* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = visibleItem(qml.window.contentItem(), QStringLiteral("promiseEditor"))) != nullptr; }));
    EXPECT_EQ(visibleItem(qml.window.contentItem(), QStringLiteral("fromField"))->property("text").toString(), QStringLiteral("Sarah Chen"));
    EXPECT_TRUE(visibleItem(qml.window.contentItem(), QStringLiteral("promisePlaceholder")));
    QQuickItem* save = visibleItem(qml.window.contentItem(), QStringLiteral("saveCommitmentButton"));
    // Nothing can be saved without a promise, even though the other fields are already filled in.
    EXPECT_FALSE(save->isEnabled());
    qml.screenshots(QStringLiteral("manual-sheet"));
    // The promise has the focus as the sheet opens: the first keys typed land in it.
    ASSERT_TRUE(waitUntil([&] { return editor->hasActiveFocus(); }));
    for (const char key : std::string("Send"))
        QTest::keyClick(&qml.window, key);
    EXPECT_EQ(editor->property("text").toString(), QStringLiteral("Send"));
    // Spaces and a line break around the text, which must be gone from the stored record below.
    editor->setProperty("text", QStringLiteral("  Send Tom the Q3 numbers \n"));
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    qml.click(save);
    // The three from the fixture and the new one. The sheet has to be closed as well.
    ASSERT_TRUE(waitUntil([&] { return !model->showingNewCommitment() && model->allCommitments().size() == 4; }));
    // The page opened on "Overdue", where a promise due in a week would not be listed, so the
    // filter moves to "all" for the new one to be seen.
    EXPECT_EQ(model->filterRaw(), QStringLiteral("all"));
    ASSERT_TRUE(model->hasSelection());
    std::shared_ptr<Commitment> made;
    // The stored record is found by the id the page has selected, which shows two things at once:
    // the promise was stored, and it is the one that was selected.
    for (const auto& commitment : data.storedRecords<Commitment>())
        if (uuidText(commitment->id()) == model->selectedCommitmentID())
            made = commitment;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->text(), QStringLiteral("Send Tom the Q3 numbers"));
    EXPECT_EQ(made->fromPerson(), QStringLiteral("Sarah Chen"));
    EXPECT_EQ(made->transcriptSnippet(), QStringLiteral("Manually recorded"));
    // Due a week from today by default. Calendar days in local time are compared, so the time of
    // day makes no difference.
    EXPECT_EQ(made->dueDate()->toLocalTime().date(), Dates::now().toLocalTime().date().addDays(7));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, QStringLiteral("commitmentDetail")) != nullptr; }));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
