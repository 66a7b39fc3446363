// The Decisions, Favorites and Follow-ups pages loaded from their QML files offscreen over a real
// store with no QML warning: what each shows with fixture data and when empty, clicks on cards,
// chips, menus and buttons, and a screenshot of each page in light and dark.
#include "LedgerFixture.h"
#include "ViewTestSupport.h"
#include "ListScrolling.h"

#include "analysis/FollowUpService.h"
#include "models/Client.h"
#include "models/Project.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "views/ledger/MacDecisionLedgerViewModel.h"
#include "views/ledger/MacFavoritesViewModel.h"
#include "views/ledger/MacFollowUpsViewModel.h"
#include "views/shared/ButtonKeys.h"

#include <QQmlExtensionPlugin>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Q_IMPORT_QML_PLUGIN makes the test binary refer to a statically linked module's plugin class.
// Without such a reference the linker may drop the plugin, and the import of that module would
// then fail when a page loads.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_LedgerPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Handed to the loader along with a one-line source such as "MacFavoritesView {}", so a test has
// to name just the component it wants.
const QByteArray imports = "import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.Ledger\n";

// The store is the base and the window a member, so C++ builds the store first and destroys it
// last: the QML items are gone before the data they show. The color scheme and the clock are set
// outside the object, which is why the constructor sets both and the destructor puts them back.
struct ViewFixture : LedgerStore {
    QmlFixture qml{1180, 760};
    ViewFixture()
    {
        boundTheme().setSystemColorScheme(0);
        // The clock stands still at 15:00 UTC on March 20, 2025, so the range chips, "Today" and
        // the overdue deadlines come out the same on whatever day the tests run.
        Dates::setNowForTesting(utc(2025, 3, 20, 15));
    }
    ~ViewFixture()
    {
        // Runs also when a failed ASSERT leaves a test early, as that is a plain return. A test
        // that stopped between the two screenshots' schemes, or with the fixed clock, would
        // otherwise pass that state on to the next one in the process.
        boundTheme().setSystemColorScheme(0);
        Dates::setNowForTesting(std::nullopt);
    }
    // Shows the window even if the load gave no item, so callers assert the returned pointer
    // before they use it.
    QQuickItem* open(const QByteArray& source)
    {
        QQuickItem* item = qml.load(imports, source);
        qml.show();
        return item;
    }
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) { clickItem(qml.window, item, button); }
    // Past the entrance animations, in light and dark.
    void screenshots(const QString& name)
    {
        // qWait keeps the event loop running while it waits, so the animations go on. One call
        // takes at least 800 ms, 700 here and 100 after the change of scheme.
        QTest::qWait(700);
        EXPECT_TRUE(writeScreenshot(qml.window, name));
        boundTheme().setSystemColorScheme(1);
        QTest::qWait(100);
        EXPECT_TRUE(writeScreenshot(qml.window, name + QStringLiteral("-dark")));
        // Back to light, since the test goes on with the same window after its pictures.
        boundTheme().setSystemColorScheme(0);
    }
};

}  // namespace

// One long session on a single page: each part starts from the filters and the selection the part
// before it left behind, so steps can't be moved or removed on their own.
TEST(LedgerViews, DecisionLedgerCardsDetailAndFilters)
{
    ViewFixture fixture;
    auto project = fixture.insert(Project::make(QUuid::createUuid(), QStringLiteral("Atlas Migration"), std::nullopt, QString(),
                                                QStringLiteral("10B981"), QStringLiteral("folder.fill")));
    auto client = fixture.insert(Client::create(QStringLiteral("Globex Corporation"), {}, {}, {}));
    // The project and the client are saved before the meeting that takes their ids and names.
    fixture.context().save();
    auto planning = fixture.addMeeting(
        QStringLiteral("Quarterly planning with the platform and infrastructure teams"), utc(2025, 3, 12, 10),
        {decision(QStringLiteral("Move the billing service to the new cluster before the April freeze, and keep the old one "
                                 "running read-only for two weeks so that finance can reconcile the March invoices."),
                  utc(2025, 3, 12, 10, 30), QStringLiteral("Joanna Lee"),
                  QStringLiteral("The old cluster's support contract ends in May; finance asked for a reconciliation window.")),
         decision(QStringLiteral("Hire a second SRE"), utc(2025, 3, 12, 10, 40))},
        [&](Meeting& m) {
            // The meeting carries the name as well as the id of its project and client.
            m.setProjectId(project->id());
            m.setProjectName(project->name());
            m.setClientId(client->id());
            m.setClientName(client->name());
        });
    fixture.addMeeting(QStringLiteral("Design sync"), utc(2025, 2, 3, 9),
                       {decision(QStringLiteral("Adopt the new colour tokens"), utc(2025, 2, 3, 9, 15), QStringLiteral("Sam"))});

    QQuickItem* view = fixture.open("MacDecisionLedgerView {}");
    ASSERT_TRUE(view);
    // qvariant_cast gives null when the property is missing or holds another type, so the pointer
    // is asserted before the later calls through it.
    auto* model = qvariant_cast<MacDecisionLedgerViewModel*>(view->property("viewModel"));
    ASSERT_TRUE(model);
    // The cards are waited for and not counted at once. It is an ASSERT because the checks below
    // pick cards by their index, and value() would give a null pointer for one that isn't there.
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "decisionCard").size() == 3; }));
    EXPECT_EQ(textOf(visibleItem(view, "ledgerCountLine")), QStringLiteral("3 total \u00B7 3 shown"));
    // Groups go by month, newest first: the two decisions of March 12 fall under March 2025 and
    // the one of February 3 under February 2025, which gives the counts 2 and 1.
    EXPECT_EQ(textsOf(visibleItems(view, "groupTitle")), (QStringList{"March 2025", "February 2025"}));
    EXPECT_EQ(textsOf(visibleItems(view, "groupCount")), (QStringList{"2", "1"}));
    // Newest first: the later decision of the same meeting leads.
    QQuickItem* hire = visibleItems(view, "decisionCard").value(0);
    EXPECT_EQ(textOf(visibleItem(hire, "cardDescription")), QStringLiteral("Hire a second SRE"));
    // This decision was made without a madeBy, so its card must leave the maker out and not show
    // an empty one.
    EXPECT_FALSE(visibleItem(hire, "cardMaker"));
    EXPECT_EQ(textOf(visibleItem(hire, "cardDate")), QStringLiteral("Mar 12, 2025"));
    QQuickItem* first = visibleItems(view, "decisionCard").value(1);
    EXPECT_EQ(textOf(visibleItem(first, "cardMakerName")), QStringLiteral("Joanna Lee"));
    // This decision has a maker and its meeting a project and a client, so two separators are
    // expected. The third card has the maker Sam but neither project nor client, and must have
    // none.
    EXPECT_EQ(visibleItems(first, "cardSeparator").size(), 2);
    EXPECT_TRUE(visibleItems(visibleItems(view, "decisionCard").value(2), "cardSeparator").isEmpty());
    // Nothing is selected yet, so the detail side still shows its placeholder.
    EXPECT_TRUE(visibleItem(view, "ledgerPlaceholder"));
    fixture.screenshots(QStringLiteral("ledger-list"));

    // A click selects the card and shows its detail; the maker narrows the list.
    fixture.click(first);
    // The detail pane comes up some time after the click, and the checks below look inside it.
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "decisionDetailView") != nullptr; }));
    EXPECT_TRUE(first->property("isSelected").toBool());
    QQuickItem* detail = visibleItem(view, "decisionDetailView");
    EXPECT_TRUE(textOf(visibleItem(detail, "detailDescription")).startsWith(QStringLiteral("Move the billing")));
    EXPECT_TRUE(visibleItem(detail, "factProject"));
    EXPECT_TRUE(visibleItem(detail, "contextBlock"));
    fixture.screenshots(QStringLiteral("ledger-detail"));
    // Scrolled to its end (in a window too short for it) the pane keeps its padding of 24 under
    // the last row.
    view->setHeight(360);
    // The tolerance of 1 leaves room for rounding in the layout.
    EXPECT_NEAR(spaceUnderAtEnd(fixture.qml.window, visibleItem(detail, "openSourceMeetingButton")), 24, 1);
    // Back to the full height, so that the clicks below work on the whole page again.
    view->setHeight(fixture.qml.window.height());

    // The observer's lambda writes to posted by reference. posted is declared before observing and
    // so is destroyed after it.
    QVariantMap posted;
    QObject observing;
    AppNotificationCenter::shared().addObserver(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting), &observing,
                                                [&](const QVariantMap& info) { posted = info; });
    fixture.click(visibleItem(detail, "openSourceMeetingButton"));
    // The id travels in the notification as text, so the meeting's own id is turned into text by
    // uuidText for the comparison.
    EXPECT_EQ(posted.value(QStringLiteral("meetingID")).toString(), uuidText(planning->id()));

    // The maker's name in the detail is a button that sets the person filter. Of the three
    // decisions just one is Joanna Lee's, so the wait is for the chip and a single card together.
    fixture.click(visibleItem(visibleItem(detail, "factMadeBy"), "factButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "personChip") != nullptr && visibleItems(view, "decisionCard").size() == 1; }));
    EXPECT_EQ(textOf(visibleItem(view, "personChipName")), QStringLiteral("Joanna Lee"));
    // The chip scrolls into view at the end of the filter row.
    QQuickItem* bar = visibleItem(view, "ledgerFilterBar");
    // The position is taken in the bar's coordinates: the clear button can be clicked once its
    // left edge lies between 0 and the bar's width. Before that the chip is still scrolled out,
    // and a click at its place would miss the bar.
    ASSERT_TRUE(waitUntil([&] {
        const QPointF end = visibleItem(view, "personChipClear")->mapToItem(bar, QPointF(0, 0));
        return end.x() > 0 && end.x() < bar->width();
    }));
    // Clearing the person brings back all three cards and takes the chip away.
    fixture.click(visibleItem(view, "personChipClear"));
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "decisionCard").size() == 3; }));
    EXPECT_FALSE(visibleItem(view, "personChip"));

    // A range chip, and a search that matches nothing.
    // Scrolled back to its start, as the user would.
    bar->setProperty("contentX", 0);
    fixture.click(visibleItem(view, "rangeChip_thisMonth"));

    // With the clock at March 20, "this month" keeps the two decisions of March 12 and drops the
    // one of February 3.
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "decisionCard").size() == 2; }));
    auto* input = visibleItem(view, "ledgerSearchInput");
    ASSERT_TRUE(input);
    // Keys sent to a window go to the item with active focus, so the field needs it before the
    // typing starts.
    input->forceActiveFocus();
    // Typed key by key, so the search takes the path a user's input takes and not a direct call on
    // the model.
    for (char key : QByteArray("zebra"))
        QTest::keyClick(&fixture.qml.window, key);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "ledgerEmptyState") != nullptr; }));
    EXPECT_EQ(textOf(visibleItem(view, "ledgerEmptyTitle")), QStringLiteral("No matches"));
    EXPECT_TRUE(visibleItem(view, "ledgerSearchClear"));
    fixture.screenshots(QStringLiteral("ledger-no-matches"));
    fixture.click(visibleItem(view, "ledgerSearchClear"));
    // Only the search is cleared here. The "this month" range chosen above stays on for the
    // project filter that follows.
    EXPECT_EQ(model->searchText(), QString());

    // The project menu lists the projects after "All projects".
    bar->setProperty("contentX", bar->property("contentWidth").toDouble() - bar->width());
    fixture.click(visibleItem(view, "projectChip"));
    QQuickItem* item = nullptr;
    // The menu's entries are looked for from the window's content item and not from view, because
    // a popup isn't a child of the page. The lambda also stores the item it finds, which saves a
    // second lookup.
    ASSERT_TRUE(waitUntil([&] { return (item = visibleItem(fixture.qml.window.contentItem(), "projectMenuItem")) != nullptr; }));
    fixture.click(item);
    ASSERT_TRUE(waitUntil([&] { return model->isProjectFilterActive(); }));
    // While the filter is on, the chip shows the chosen project's name. Atlas Migration is the one
    // project in this store.
    EXPECT_EQ(textOf(visibleItem(visibleItem(view, "projectChip"), "chipLabel")), QStringLiteral("Atlas Migration"));
    // Checked last, so that warnings raised by any of the steps above count too; the joined text
    // shows them in the failure message.
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The range chips from the keyboard: Tab from the search field reaches the first chip and then
// each of the others, Space and Return choose the focused chip, the arrows choose the chip beside
// it and take the focus along (stopping at either end), and the focused chip shows its ring.
TEST(LedgerViews, DecisionRangeChipsByKeyboard)
{
    // Called before the fixture makes its window, so the page is loaded with the key handling
    // already in place.
    ButtonKeys::install();
    ViewFixture fixture;
    // March 18 is two days before the fixed now, within the same month, quarter and year, so the
    // card is still there after the range has changed.
    fixture.addMeeting(QStringLiteral("Design sync"), utc(2025, 3, 18, 9),
                       {decision(QStringLiteral("Adopt the new colour tokens"), utc(2025, 3, 18, 9, 15), QStringLiteral("Sam"))});
    QQuickItem* view = fixture.open("MacDecisionLedgerView {}");
    ASSERT_TRUE(view);
    auto* model = qvariant_cast<MacDecisionLedgerViewModel*>(view->property("viewModel"));
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "decisionCard").size() == 1; }));
    // The starting point of the table below: its first Tab is pressed from the search field.
    visibleItem(view, "ledgerSearchInput")->forceActiveFocus();
    // A row holds the key to press, the chip that must then have the focus and the range that must
    // then be chosen. Rows depend on the ones before them. For example, Tab from thisWeek moves
    // the focus to thisMonth but leaves the range at thisWeek, and the Return in the next row
    // chooses thisMonth. The second Right on thisYear changes nothing, as that is the last chip.
    const struct {
        Qt::Key key;
        const char* focused;
        const char* range;
    } steps[] = {
        {Qt::Key_Tab, "rangeChip_all", "all"},
        {Qt::Key_Right, "rangeChip_thisWeek", "thisWeek"},
        {Qt::Key_Right, "rangeChip_thisMonth", "thisMonth"},
        {Qt::Key_Left, "rangeChip_thisWeek", "thisWeek"},
        {Qt::Key_Tab, "rangeChip_thisMonth", "thisWeek"},
        {Qt::Key_Return, "rangeChip_thisMonth", "thisMonth"},
        {Qt::Key_Tab, "rangeChip_thisQuarter", "thisMonth"},
        {Qt::Key_Space, "rangeChip_thisQuarter", "thisQuarter"},
        {Qt::Key_Right, "rangeChip_thisYear", "thisYear"},
        {Qt::Key_Right, "rangeChip_thisYear", "thisYear"},
        {Qt::Key_Backtab, "rangeChip_thisQuarter", "thisYear"},
    };
    for (const auto& step : steps) {
        // Names the expected chip and range in a failure, since the checks in the loop have the
        // same line for all rows.
        SCOPED_TRACE(std::string(step.focused) + " " + step.range);
        QTest::keyClick(&fixture.qml.window, step.key);
        // Lets events queued by the key press run before the focus and the range are read.
        QCoreApplication::processEvents();
        QQuickItem* focused = fixture.qml.window.activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->objectName(), QString::fromLatin1(step.focused));
        // visualFocus is true for focus that came from the keyboard, not just for any active
        // focus, and it has to hold after the arrows as well as after Tab.
        EXPECT_TRUE(focused->property("visualFocus").toBool());
        EXPECT_EQ(model->rangeRaw(), QString::fromLatin1(step.range));
    }
    // The last Backtab left the focus on thisQuarter while thisYear is the chosen range, so a
    // width of 2 here shows that the ring follows the focus and not the choice. border is a
    // grouped property, an object of its own, hence the two steps to reach width.
    EXPECT_EQ(visibleItem(visibleItem(view, "rangeChip_thisQuarter"), "chipFill")->property("border").value<QObject*>()->property("width").toDouble(), 2);
    // The decision of March 18 is in this quarter's and this year's range.
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "decisionCard").size() == 1; }));
    fixture.screenshots(QStringLiteral("ledger-range-keyboard"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(LedgerViews, DecisionLedgerWithoutDecisions)
{
    ViewFixture fixture;
    QQuickItem* view = fixture.open("MacDecisionLedgerView {}");
    ASSERT_TRUE(view);
    // The store holds no meetings at all. The title then reads "No decisions yet", unlike the "No
    // matches" shown when filters hide existing decisions.
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "ledgerEmptyState") != nullptr; }));
    EXPECT_EQ(textOf(visibleItem(view, "ledgerCountLine")), QStringLiteral("No decisions yet"));
    EXPECT_EQ(textOf(visibleItem(view, "ledgerEmptyTitle")), QStringLiteral("No decisions yet"));
    fixture.screenshots(QStringLiteral("ledger-empty"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(LedgerViews, FavoritesListSearchAndDetail)
{
    ViewFixture fixture;
    // Shared by both favorites: it is called inside the first meeting's longer edit and passed as
    // the whole edit of the second.
    const auto star = [](Meeting& m) { m.setIsFavorite(true); };
    fixture.addMeeting(QStringLiteral("Board meeting"), utc(2025, 3, 19, 16), {}, [&](Meeting& m) {
        star(m);
        m.setParticipantsString(QStringLiteral("Ann Lee, Bob Stone, Cy"));
        m.setClientName(QStringLiteral("Acme Corp"));
        m.setSummary(QStringLiteral("Budget approved."));
    });
    fixture.addMeeting(QStringLiteral("One-on-one with a very long title that has to be cut short somewhere"), utc(2025, 3, 2, 9), {}, star);
    // Added without an edit, so it isn't marked. Two rows out of three meetings show that the page
    // leaves it out.
    fixture.addMeeting(QStringLiteral("Not a favourite"), utc(2025, 3, 1, 9));

    QQuickItem* view = fixture.open("MacFavoritesView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "favoriteRow").size() == 2; }));
    EXPECT_EQ(textOf(visibleItem(view, "favoritesCount")), QStringLiteral("2"));
    EXPECT_EQ(textOf(visibleItem(view, "favoritesFooterText")), QStringLiteral("2 favorites"));
    EXPECT_TRUE(visibleItem(view, "favoritesPlaceholder"));
    fixture.screenshots(QStringLiteral("favorites-list"));

    // Nothing below depends on which of the two favorites comes first, just that the same row is
    // selected here and then unfavorited.
    fixture.click(visibleItems(view, "favoriteRow").value(0));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "meetingDetailView") != nullptr; }));
    fixture.screenshots(QStringLiteral("favorites-detail"));

    // The context menu's "Unfavorite" on the selected meeting brings the placeholder back.
    fixture.click(visibleItems(view, "favoriteRow").value(0), Qt::RightButton);
    QQuickItem* unfavorite = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (unfavorite = visibleItem(fixture.qml.window.contentItem(), "unfavoriteMenuItem")) != nullptr; }));
    fixture.click(unfavorite);
    // The selected meeting has left the list, so the detail must not go on showing it. The footer
    // also changes to the singular for one.
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "favoritesPlaceholder") != nullptr; }));
    EXPECT_EQ(textOf(visibleItem(view, "favoritesFooterText")), QStringLiteral("1 favorite"));

    auto* model = qvariant_cast<MacFavoritesViewModel*>(view->property("viewModel"));
    // Set on the model directly, as the typing isn't under test here. The word appears in neither
    // favorite, so whichever one is left is filtered out.
    model->setSearchText(QStringLiteral("nothing"));
    // A favorite still exists and is merely hidden by the search, so this is another state than
    // the noFavoritesState of an empty list.
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "favoritesNoMatches") != nullptr; }));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(LedgerViews, FavoritesEmpty)
{
    ViewFixture fixture;
    QQuickItem* view = fixture.open("MacFavoritesView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "noFavoritesState") != nullptr; }));
    // The badge is hidden at zero and doesn't show a 0, while the footer still counts and uses the
    // plural.
    EXPECT_FALSE(visibleItem(view, "favoritesCountBadge"));
    EXPECT_EQ(textOf(visibleItem(view, "favoritesFooterText")), QStringLiteral("0 favorites"));
    // The empty state's text wraps within the narrow list column instead of running past it.
    QQuickItem* state = visibleItem(view, "noFavoritesState");
    QQuickItem* subtitle = visibleItem(state, "emptyStateSubtitle");
    ASSERT_TRUE(subtitle);
    // The subtitle's rectangle is converted to the coordinates of the empty state, so its left
    // edge can be compared with 0 and its right edge with the state's width. Only the horizontal
    // extent is checked.
    const QRectF shown = subtitle->mapRectToItem(state, QRectF(0, 0, subtitle->width(), subtitle->height()));
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), state->width());
    fixture.screenshots(QStringLiteral("favorites-empty"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(LedgerViews, FollowUpsSectionsHoverAndActions)
{
    ViewFixture fixture;
    fixture.addMeeting(QStringLiteral("Vendor contract review"), Dates::now().addDays(-6), {}, [](Meeting& m) {
        // Due one day before the fixed now, so it is overdue, and that makes this suggestion high
        // priority.
        m.setDeadlines({Deadline{QUuid::createUuid(), QStringLiteral("Sign"), Dates::now().addDays(-1), std::nullopt, false, Dates::now()}});
        m.setActionItems({ActionItem::make(QStringLiteral("Send redlines")), ActionItem::make(QStringLiteral("Ping legal"))});
    });
    fixture.addMeeting(QStringLiteral("Roadmap"), Dates::now().addDays(-3), {}, [](Meeting& m) {
        QList<ActionItem> items;
        for (int i = 0; i < 3; ++i)
            items.append(ActionItem::make(QStringLiteral("Item %1").arg(i)));
        // Three open items and no deadline make this one medium priority, so the two meetings land
        // in different sections.
        m.setActionItems(items);
    });
    QQuickItem* view = fixture.open("MacFollowUpsView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "followUpRow").size() == 2; }));
    EXPECT_EQ(textOf(visibleItem(view, "followUpsSummary")), QStringLiteral("2 suggestions \u2022 1 high priority"));
    EXPECT_EQ(textsOf(visibleItems(view, "sectionLabel")), (QStringList{"High Priority", "Medium Priority"}));
    QQuickItem* first = visibleItems(view, "followUpRow").value(0);
    EXPECT_EQ(textOf(visibleItem(first, "followUpTitle")), QStringLiteral("Vendor contract review"));
    // The meeting also has two action items, yet the deadline's badge is the only one expected.
    EXPECT_EQ(textsOf(visibleItems(first, "followUpBadgeLabel")), (QStringList{"1 deadline"}));
    EXPECT_EQ(textOf(visibleItem(first, "suggestedDateText")), QStringLiteral("Today"));
    // The pointer hasn't been over the card yet. The hover further down makes the button appear.
    EXPECT_FALSE(visibleItem(first, "dismissButton"));
    fixture.screenshots(QStringLiteral("followups-list"));

    // The card opens its meeting; hovering shows the dismiss button, which dismisses only.
    QVariantMap posted;
    QObject observing;
    AppNotificationCenter::shared().addObserver(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting), &observing,
                                                [&](const QVariantMap& info) { posted = info; });
    fixture.click(visibleItem(first, "followUpReason"));
    EXPECT_FALSE(posted.value(QStringLiteral("meetingID")).toString().isEmpty());
    // Emptied after the card's click, so that posted being empty after the dismissal proves that
    // the button didn't open the meeting as well.
    posted.clear();
    // The point is 20 from the card's right edge at half its height, in scene coordinates as
    // mouseMove on a window expects.
    QTest::mouseMove(&fixture.qml.window, first->mapToScene(QPointF(first->width() - 20, first->height() / 2)).toPoint());
    QQuickItem* dismiss = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dismiss = visibleItem(first, "dismissButton")) != nullptr; }));
    fixture.click(dismiss);
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "followUpRow").size() == 1; }));
    EXPECT_TRUE(posted.isEmpty());
    // The high priority suggestion was the one dismissed, so the summary drops that part and uses
    // the singular.
    EXPECT_EQ(textOf(visibleItem(view, "followUpsSummary")), QStringLiteral("1 suggestion"));

    // The priority picker narrows the list; dismissing the last shows "All caught up".
    fixture.click(visibleItem(view, "segment_High"));
    // The suggestion left is of medium priority, so "High" empties the list. "All" has to bring it
    // back, which shows it was filtered and not lost.
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "followUpRow").isEmpty(); }));
    fixture.click(visibleItem(view, "segment_All"));
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "followUpRow").size() == 1; }));
    // Dismissed through the service and not the card, so the page has to follow a change it didn't
    // start. front() needs a non-empty list, which the row waited for above stands for.
    FollowUpService::shared().dismissSuggestion(FollowUpService::shared().suggestions().front().id);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "followUpsEmpty") != nullptr; }));
    fixture.screenshots(QStringLiteral("followups-empty"));
    fixture.click(visibleItem(view, "emptyReanalyzeButton"));
    // Both suggestions return, so a dismissal doesn't outlast a new analysis.
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "followUpRow").size() == 2; }));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// A right-click on a card opens its menu and not the meeting; "Open Meeting" opens the meeting
// once, "Dismiss Suggestion" dismisses the card and opens nothing. (The menu was never made: a
// bound component refused the Loader's context, and the click went on to open the meeting.)
TEST(LedgerViews, FollowUpCardContextMenuOpensOnARightClick)
{
    ViewFixture fixture;
    // Two meetings alike in date and items, so neither order of the rows is relied on. One is
    // dismissed and the other has to stay.
    for (const char* title : {"Budget approval", "Hiring sync"}) {
        fixture.addMeeting(QString::fromLatin1(title), Dates::now().addDays(-3), {}, [](Meeting& m) {
            QList<ActionItem> items;
            for (int i = 0; i < 3; ++i)
                items.append(ActionItem::make(QStringLiteral("Item %1").arg(i)));
            m.setActionItems(items);
        });
    }
    QQuickItem* view = fixture.open("MacFollowUpsView {}");
    ASSERT_TRUE(view);
    // The shared service may hold an earlier test's suggestions: these meetings' come with a new
    // analysis.
    QSignalSpy analysed(&FollowUpService::shared(), &FollowUpService::suggestionsChanged);
    fixture.click(visibleItem(view, "reanalyzeButton"));
    // Once that analysis has ended and its rows show: a later one gives the suggestions new
    // identities and the page new rows.
    ASSERT_TRUE(waitUntil([&] {
        // Both conditions are needed: the signal shows that something has changed since the click,
        // and isAnalyzing being false that the run is over and not just under way.
        if (analysed.isEmpty() || FollowUpService::shared().isAnalyzing())
            return false;
        QStringList titles;
        for (QQuickItem* row : visibleItems(view, "followUpRow"))
            titles.append(textOf(visibleItem(row, "followUpTitle")));
        // Sorted because the order of the rows isn't what is waited for; the expected list is in
        // alphabetical order to match.
        titles.sort();
        return titles == QStringList{"Budget approval", "Hiring sync"};
    }));
    // A list and not a single map, so that a meeting opened twice shows up as a size of 2.
    QList<QVariantMap> posted;
    QObject observing;
    AppNotificationCenter::shared().addObserver(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting), &observing,
                                                [&](const QVariantMap& info) { posted.append(info); });
    QQuickWindow& window = fixture.qml.window;
    const auto rightClick = [&](QQuickItem* card) {
        // A third of the way across and at half height, so that the click lands on the card's
        // body.
        const QPoint at = card->mapToScene(QPointF(card->width() / 3, card->height() / 2)).toPoint();
        QTest::mousePress(&window, Qt::RightButton, {}, at);
        QTest::mouseRelease(&window, Qt::RightButton, {}, at);
    };
    // Gives null while the item isn't visible, so the same lookup serves to wait for the menu and
    // to wait for it to close. It starts at the content item because the menu lies outside the
    // page.
    const auto shownItem = [&](const char* name) { return visibleItem(window.contentItem(), QString::fromLatin1(name)); };

    QQuickItem* first = visibleItems(view, "followUpRow").value(0);
    // Kept as text, because the row itself goes away when its suggestion is dismissed.
    const QString firstTitle = textOf(visibleItem(first, "followUpTitle"));
    rightClick(first);
    ASSERT_TRUE(waitUntil([&] { return shownItem("openMeetingItem") != nullptr; })) << "no menu";
    ASSERT_TRUE(shownItem("dismissSuggestionItem"));
    EXPECT_EQ(textOf(shownItem("openMeetingItem")), QStringLiteral("Open Meeting"));
    EXPECT_EQ(textOf(shownItem("dismissSuggestionItem")), QStringLiteral("Dismiss Suggestion"));
    // Checked after the menu has appeared, when the right-click has been handled.
    EXPECT_TRUE(posted.isEmpty()) << "the right-click opened the meeting";

    fixture.click(shownItem("openMeetingItem"));
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 1; }));
    EXPECT_FALSE(posted.front().value(QStringLiteral("meetingID")).toString().isEmpty());
    // The menu must have closed before the second right-click, or the wait for its items further
    // down could be met by the old menu.
    EXPECT_TRUE(waitUntil([&] { return shownItem("openMeetingItem") == nullptr; })) << "the menu stayed";
    EXPECT_EQ(visibleItems(view, "followUpRow").size(), 2);

    // The same pointer as before: opening a meeting leaves both rows in place, and no analysis has
    // replaced them since the wait above.
    rightClick(first);
    ASSERT_TRUE(waitUntil([&] { return shownItem("dismissSuggestionItem") != nullptr; }));
    fixture.click(shownItem("dismissSuggestionItem"));
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "followUpRow").size() == 1; }));
    EXPECT_NE(textOf(visibleItem(visibleItems(view, "followUpRow").value(0), "followUpTitle")), firstTitle);
    // Still the one notification from "Open Meeting", so dismissing added none.
    EXPECT_EQ(posted.size(), 1) << "dismissing opened a meeting";
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// Wheeled down to the end and back up, the follow-ups list makes only the rows near its
// viewport and keeps no memory: rows that had no height while they were laid out made it
// create rows without end.
TEST(LedgerViews, FollowUpsScrollDownAndUpWithRowsAndMemoryBounded)
{
    ViewFixture fixture;
    constexpr int meetingCount = 60;
    // High (an overdue deadline), medium (three open items) and low (nothing for weeks) priorities.
    for (int i = 0; i < meetingCount; ++i) {
        // The meetings start from 2 hours before now (i = 0) to 61 hours before (i = 59), so no
        // two share a start.
        fixture.addMeeting(QStringLiteral("Follow-up meeting %1").arg(i), Dates::now().addSecs(-3600 * (i + 2)), {}, [i](Meeting& m) {
            QList<ActionItem> items{ActionItem::make(QStringLiteral("Send the notes %1").arg(i))};
            // i % 3 deals the meetings out evenly, 20 to each priority. For example, 3 gets the
            // overdue deadline, 4 gets two more items for three in all, and 5 is set as last
            // updated 20 days ago.
            if (i % 3 == 1)
                items += {ActionItem::make(QStringLiteral("Book a room")), ActionItem::make(QStringLiteral("Share the slides"))};
            m.setActionItems(items);
            if (i % 3 == 0)
                m.setDeadlines({Deadline{QUuid::createUuid(), QStringLiteral("Sign"), Dates::now().addDays(-1), std::nullopt, false,
                                         Dates::now()}});
            if (i % 3 == 2)
                m.setUpdatedAt(Dates::now().addDays(-20));
        });
    }
    // Uses a window of its own on the fixture's engine. It is declared after the fixture and so is
    // destroyed first, while the engine still exists.
    QmlWindowHost host(fixture.qml.engine, imports, "MacFollowUpsView", {1100, 900});
    ASSERT_TRUE(host.view) << host.errors.toStdString();
    QQuickItem* view = host.view;
    QQuickWindow* win = host.window;
    // The shared service may hold an earlier test's suggestions: these meetings' come with a
    // new analysis.
    clickItem(*win, visibleItem(view, "reanalyzeButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleItems(view, "followUpRow").size() >= 4; }));
    QQuickItem* list = visibleItem(view, "followUpsList");
    ASSERT_TRUE(list);
    // In place before the wheeling starts and alive until the test ends, so it also covers the
    // part with the arrow keys.
    const MemoryWatchdog watchdog("FollowUpsScrollDownAndUp", 1024);
    int mostRows = 0;
    // Called during the wheeling and keeps the highest count, so a burst of rows counts even if
    // they are gone again by the end.
    const auto countRows = [&] { mostRows = std::max(mostRows, int(findItems(list, QStringLiteral("followUpRow")).size())); };
    // Taken after the page and its first rows exist, so that only what scrolling adds is measured.
    const qint64 before = residentBytes();
    ASSERT_TRUE(wheelToEnd(*win, list, true, countRows));
    ASSERT_TRUE(wheelToEnd(*win, list, false, countRows));
    // 60 / 3 allows 20 rows at once, well below the 60 there would be if the list made them all.
    EXPECT_LE(mostRows, meetingCount / 3);
    // 50 << 20 is 52,428,800 bytes, or 50 MiB, before growthAllowance is applied.
    EXPECT_LT(residentBytes() - before, growthAllowance(qint64(50) << 20));

    // The arrows take the focus from card to card down the long list, kept in sight (the list
    // moved a current row nothing showed, scrolling the focused card away).
    QQuickItem* first = visibleItems(view, "followUpRow").value(0);
    ASSERT_TRUE(first);
    // The Tab reason makes this count as keyboard focus, as if the user had tabbed to the card.
    first->forceActiveFocus(Qt::TabFocusReason);
    QStringList reached;
    // Thirty steps from the top of 60 rows stay short of the end, where Down would have nowhere to
    // go and the wait would fail.
    for (int down = 0; down < 30; ++down) {
        // The item focused before this key press, not the byte count of the same name outside the
        // loop.
        QQuickItem* before = win->activeFocusItem();
        QTest::keyClick(win, Qt::Key_Down);
        ASSERT_TRUE(waitUntil([&] { return win->activeFocusItem() != before; })) << "Down " << down + 1 << " moved nothing";
        QQuickItem* focused = win->activeFocusItem();
        ASSERT_EQ(focused->objectName(), QStringLiteral("followUpRow"));
        // Both rectangles are in scene coordinates, and contains() asks for the whole card: one
        // cut off at the edge of the list fails.
        const QRectF card = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        EXPECT_TRUE(shown.contains(card)) << "Down " << down + 1 << " left the card out of sight";
        reached.append(textOf(visibleItem(focused, "followUpTitle")));
    }
    // The set drops duplicates, so the sizes agree only if no title came twice. The titles are
    // numbered and therefore unique to their meetings.
    EXPECT_EQ(QSet<QString>(reached.begin(), reached.end()).size(), reached.size()) << "each Down reached another card";
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
