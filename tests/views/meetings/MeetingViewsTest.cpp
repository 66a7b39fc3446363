// The Meetings section's QML views, loaded offscreen over a real store with no QML warning:
// the list with its sections, rows, menus, empty states and detail column, the template library
// with its confirmation and the custom template editor, each driven as a user would and written
// to the build folder's screenshots in light and dark.
#include "MeetingViewFixture.h"
#include "MeetingListFixture.h"
#include "ListScrolling.h"

#include "models/MeetingTemplate.h"
#include "models/MeetingValueRecords.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "views/meetings/MacMeetingListViewModel.h"
#include "views/meetings/MacMeetingTemplatePickerViewModel.h"

#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QTextDocument>

#include <gtest/gtest.h>

// Runs the section's views against a store filled per test and checks them from three sides: items
// found by objectName, the view's own model and the records in the store. Each test declares the
// store fixture before the QML one, so on the way out the views are destroyed while the services
// they read still exist. Most steps follow one path: a click or property change, a wait until the
// item or model value appears, then the checks. Warnings gather over the whole test and must be
// empty at its end. The plugin imports link in the static QML modules that the loaded views need.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The shared test data. Tests that need an empty store or rows of their own simply leave addWeek()
// out. boundTheme() is called for its effect alone, so the theme is bound before a view is loaded.
struct ViewsFixture : MeetingListFixture {
    ViewsFixture() : MeetingListFixture(15) { boundTheme(); }
    // Adds five meetings whose times are relative to now, so the sections stay the same on
    // whatever day the test runs: two from the last hours, one from yesterday, one from 40 days
    // ago and one two days ahead. Each covers a different row state, and the checks count on these
    // exact values.
    void addWeek()
    {
        const QDateTime now = Dates::now();
        // The full row: a title too long for a narrow column, and more participants and tags than
        // a row shows, so that the limits can be checked.
        add(QStringLiteral("Design review with the platform team and the new contractors from the agency"), now.addSecs(-3600),
            [](Meeting& m) {
                m.setParticipantsString(QStringLiteral("Ann Lee, Bob, Cy Dee, Eve, Fay"));
                m.setTagsString(QStringLiteral("design, q3, extra"));
                m.setTranscript(QStringLiteral("**You:** let us ship"));
                m.setSummary(QStringLiteral("Ship on Friday."));
                m.setActionItems({ActionItem::make(QStringLiteral("Deck")), ActionItem::make(QStringLiteral("Notes")),
                                  ActionItem::make(QStringLiteral("Invite"))});
                m.setIsFavorite(true);
                m.setIsCalendarImport(true);
                // In seconds: 3900 is 65 minutes, which the row must show as "1h 5m".
                m.setAudioDuration(3900);
            });
        // The bare row: no participants, badges or tags. Being an hour older than the design
        // review, it is the second visible row, and the first test finds it by that index.
        add(QStringLiteral("Standup"), now.addSecs(-7200), [](Meeting& m) { m.setStatusRaw(QStringLiteral("in_progress")); });
        // An empty title, which the row must replace with "Untitled Meeting".
        add(QString(), now.addDays(-1), [](Meeting& m) { m.setStatusRaw(QStringLiteral("cancelled")); });
        // The doubled comma puts an empty name between two real ones. At 40 days back this meeting
        // also supplies the "EARLIER" section.
        add(QStringLiteral("Quarterly planning"), now.addDays(-40), [](Meeting& m) { m.setParticipantsString(QStringLiteral("Ann,,Bob")); });
        add(QStringLiteral("Board meeting"), now.addDays(2), [](Meeting& m) { m.setStatusRaw(QStringLiteral("scheduled")); });
    }
};

// Gives null when the property holds no model of this type. The view itself is dereferenced at
// once, so callers check it before they call.
MacMeetingListViewModel* listModel(QQuickItem* view)
{
    return qvariant_cast<MacMeetingListViewModel*>(view->property("viewModel"));
}

}  // namespace

// One long walk through the list where each step starts from the state the last one left: the rows
// as loaded, selection, the expanded section, duplicate, delete, then search. The meeting count
// goes 5, 6, 5 along the way, so a step put in between shifts the numbers after it.
TEST(MeetingListView, SectionsRowsSelectionAndDetail)
{
    ViewsFixture fixture;
    fixture.addWeek();
    QmlViewFixture qml;
    QQuickItem* view = qml.load("MacMeetingListView {}");
    ASSERT_TRUE(view);
    auto* model = listModel(view);
    ASSERT_TRUE(model);
    // Rows turn up some time after load() returns, so nothing about them can be read before this
    // wait.
    ASSERT_TRUE(waitUntil([&] { return !visibleItems(view, "meetingRow").isEmpty(); }));

    EXPECT_EQ(visibleItem(view, "sectionTitle")->property("text").toString(), QStringLiteral("Meetings"));
    // The count covers the whole store: the meeting in the collapsed section is one of the 5
    // although its row is not shown.
    EXPECT_EQ(visibleItem(view, "meetingCount")->property("text").toString(), QStringLiteral("5"));
    const QStringList headers = texts(visibleItems(view, "sectionHeaderTitle"));
    // value(0) gives an empty string for an empty list, so a missing header fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(headers.value(0), QStringLiteral("UPCOMING"));
    EXPECT_TRUE(headers.contains(QStringLiteral("TODAY")));
    EXPECT_EQ(headers.last(), QStringLiteral("EARLIER"));
    // "Upcoming" starts collapsed, its count still shown.
    EXPECT_EQ(visibleItems(view, "sectionCount").value(0)->property("text").toString(), QStringLiteral("1"));
    const QStringList titles = texts(visibleItems(view, "rowTitle"));
    EXPECT_FALSE(titles.contains(QStringLiteral("Board meeting")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Untitled Meeting")));

    QQuickItem* first = visibleItems(view, "meetingRow").value(0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(visibleItem(first, "favoriteMark"));
    EXPECT_TRUE(visibleItem(first, "calendarMark"));
    EXPECT_EQ(visibleItem(first, "rowDuration")->property("text").toString(), QStringLiteral("1h 5m"));
    // Five participants give four avatars, with initials from at most two words: "Ann Lee" becomes
    // AL and "Bob" becomes B. Fay, the fifth, is left to the overflow mark.
    EXPECT_EQ(texts(visibleItems(first, "avatarInitials")), (QStringList{"AL", "B", "CD", "E"}));
    EXPECT_TRUE(visibleItem(first, "participantOverflow"));
    EXPECT_EQ(texts(visibleItems(first, "badgeLabel")), (QStringList{"Transcript", "Summary", "3 tasks"}));
    // The third tag, "extra", is not shown: a row stops at two.
    EXPECT_EQ(texts(visibleItems(first, "tagLabel")), (QStringList{"#design", "#q3"}));
    EXPECT_FALSE(visibleItem(first, "liveBadge"));
    // Without participants, badges and tags, those lines are gone.
    QQuickItem* standup = visibleItems(view, "meetingRow").value(1);
    EXPECT_FALSE(visibleItem(standup, "participantsLine"));
    EXPECT_FALSE(visibleItem(standup, "badgeLine"));
    EXPECT_TRUE(visibleItem(view, "noMeetingSelected"));

    // A click selects and shows the meeting in the detail column, building its view once.
    QObject* column = view->findChild<QObject*>(QStringLiteral("meetingDetailColumn"));
    ASSERT_TRUE(column);
    // The spy is in place before the click, so it counts every build the click causes. The signal
    // is named as a string because the column is known here only as a QObject.
    QSignalSpy built(column, SIGNAL(loaded()));
    qml.click(first);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "meetingDetailView") != nullptr; }));
    EXPECT_EQ(built.count(), 1);
    EXPECT_TRUE(visibleItem(view, "titleField")->property("text").toString().startsWith(QStringLiteral("Design review")));
    EXPECT_TRUE(first->property("isSelected").toBool());
    // Another selection builds a new detail view.
    QQuickItem* detail = visibleItem(view, "meetingDetailView");
    // Waiting for the old view's destruction matters for the next lookup: while both views exist,
    // "titleField" could be found in the one on its way out. From then on the detail pointer must
    // not be used.
    QSignalSpy gone(detail, &QObject::destroyed);
    qml.click(standup);
    ASSERT_TRUE(waitUntil([&] { return gone.count() == 1; }));
    EXPECT_EQ(visibleItem(view, "titleField")->property("text").toString(), QStringLiteral("Standup"));
    EXPECT_EQ(built.count(), 2);
    qml.screenshot(QStringLiteral("list"));

    // "Upcoming" is the first header, so this click expands it and brings in the one row that was
    // missing before.
    qml.click(visibleItems(view, "sectionHeader").value(0));
    ASSERT_TRUE(waitUntil([&] { return texts(visibleItems(view, "rowTitle")).contains(QStringLiteral("Board meeting")); }));
    boundTheme().setSystemColorScheme(1);
    qml.screenshot(QStringLiteral("list-dark"));
    // The theme is shared by all tests in the program, so dark mode is taken back as soon as its
    // picture is written.
    boundTheme().setSystemColorScheme(0);

    // The context menu of a row.
    qml.click(standup, Qt::RightButton);
    QQuickItem* menuItem = nullptr;
    // Menus are drawn in the window's overlay and not below the view, so the search starts at the
    // window's content item. The condition also stores the item it finds, which the click below
    // then uses.
    ASSERT_TRUE(waitUntil([&] { return (menuItem = visibleItem(qml.window.contentItem(), "duplicateMenuItem")) != nullptr; }));
    EXPECT_EQ(visibleItem(qml.window.contentItem(), "favoriteMenuItem")->property("text").toString(), QStringLiteral("Favorite"));
    qml.screenshot(QStringLiteral("row-menu"));
    qml.click(menuItem);
    // Five meetings plus the copy. Later no row may be titled exactly "Standup", so the copy has
    // to carry a different title.
    ASSERT_TRUE(waitUntil([&] { return model->meetingCount() == 6; }));

    // Delete asks first: Cancel keeps the meeting, Delete in the question removes it.
    const auto deleteFromMenu = [&] {
        qml.click(standup, Qt::RightButton);
        QQuickItem* deleteItem = nullptr;
        // An ASSERT here would leave only the lambda and let the test run on. If the item never
        // comes, the null check inside click() reports it.
        EXPECT_TRUE(waitUntil([&] { return (deleteItem = visibleItem(qml.window.contentItem(), "deleteMenuItem")) != nullptr; }));
        qml.click(deleteItem);
        // Waits for the question's own text and not just for some alert, so the answer that
        // follows goes to the right one.
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem* title = visibleItem(qml.window.contentItem(), "alertTitle");
            return title && title->property("text").toString() == QStringLiteral("Delete this meeting?");
        }));
    };
    deleteFromMenu();
    EXPECT_EQ(visibleItem(qml.window.contentItem(), "alertMessage")->property("text").toString(),
              QStringLiteral("“Standup” will be deleted. This can’t be undone."));
    EXPECT_EQ(model->meetingCount(), 6) << "nothing is deleted before the answer";
    qml.screenshot(QStringLiteral("delete-meeting-question"));
    qml.click(visibleItem(qml.window.contentItem(), "alertCancel"));
    // The question must be gone before the menu is opened again, or the second round's wait could
    // be met by the first round's alert.
    ASSERT_TRUE(waitUntil([&] { return !visibleItem(qml.window.contentItem(), "alertTitle"); }));
    EXPECT_EQ(model->meetingCount(), 6);
    deleteFromMenu();
    qml.click(visibleItem(qml.window.contentItem(), "alertAccept"));
    ASSERT_TRUE(waitUntil([&] { return model->meetingCount() == 5; }));
    // The list's rows follow the count on a later turn (the rows are merged in place).
    EXPECT_TRUE(waitUntil([&] { return !texts(visibleItems(view, "rowTitle")).contains(QStringLiteral("Standup")); }));

    // A search that finds nothing.
    auto* search = visibleItem(view, "searchInput");
    ASSERT_TRUE(search);
    // Sets the text without key presses. The model is read on the next line with no wait, so the
    // field has to pass its text on at once.
    search->setProperty("text", QStringLiteral("zebra crossing"));
    EXPECT_EQ(model->searchText(), QStringLiteral("zebra crossing"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "noMatchesState") != nullptr; }));
    EXPECT_TRUE(visibleItems(view, "meetingRow").isEmpty());
    qml.screenshot(QStringLiteral("no-matches"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    // Deleting the view here, with both fixtures still alive, clears the QPointer that the QML
    // fixture keeps for it, so that fixture's own clean-up then deletes nothing a second time.
    delete view;
}

// Scrolled down to the end and back up a wheel step at a time, the list makes only the rows
// near its viewport, every step ends, and the process holds no more memory after than before:
// a row without a height while its content loads made the list create rows without end.
TEST(MeetingListView, ScrollingDownAndUpKeepsRowsAndMemoryBounded)
{
    ViewsFixture fixture;
    const QDateTime now = Dates::now();
    constexpr int meetingCount = 60;
    for (int i = 0; i < meetingCount; ++i) {
        // One meeting a day going back, so "Meeting 0" is the newest and sits at the top. The
        // three remainders mix the row contents: 0 has participants, tags and a summary, 1 has
        // none of them, 2 only participants, 3 only tags. Rows with different lines are what makes
        // the list work out heights while it scrolls.
        fixture.add(QStringLiteral("Meeting %1").arg(i), now.addDays(-i).addSecs(-600), [i](Meeting& m) {
            if (i % 2 == 0)
                m.setParticipantsString(QStringLiteral("Ann Lee, Bob"));
            if (i % 3 == 0)
                m.setTagsString(QStringLiteral("design"));
            if (i % 4 == 0)
                m.setSummary(QStringLiteral("Shipped."));
        });
    }
    QmlViewFixture qml;
    // The host loads the view with the fixture's engine but scrolls it in a window of its own.
    // Declared after the fixture, it is destroyed before the engine it uses.
    QmlWindowHost host(qml.engine, "import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.Meetings", "MacMeetingListView", {1100, 800});
    ASSERT_TRUE(host.view) << host.errors.toStdString();
    QQuickItem* view = host.view;
    QList<QQuickItem*> lists;
    collectItems(view, QStringLiteral("meetingList"), lists);
    ASSERT_EQ(lists.size(), 1);
    QQuickItem* list = lists.front();
    ASSERT_TRUE(waitUntil([&] { return !visibleItems(view, "meetingRow").isEmpty(); }));
    QTest::qWait(100);
    const MemoryWatchdog watchdog("MeetingListScrollingDownAndUp", 1024);

    // What a viewport of rows (and the list's buffer around it) takes, with room to spare; far
    // below the rows of the whole list.
    const int rowBound = meetingCount / 3;
    int mostRows = 0;
    const auto countRows = [&] {
        QList<QQuickItem*> rows;
        // Counts hidden rows too, which visibleItems() would leave out: a row that was created but
        // is not shown still costs memory. The highest count over both directions is kept.
        collectItems(list, QStringLiteral("meetingRow"), rows);
        mostRows = std::max(mostRows, int(rows.size()));
    };
    // Taken after the first rows are up, so the cost of loading the view is not counted as growth
    // from scrolling.
    const qint64 before = residentBytes();
    ASSERT_TRUE(wheelToEnd(*host.window, list, true, countRows));
    ASSERT_TRUE(wheelToEnd(*host.window, list, false, countRows));
    EXPECT_LE(mostRows, rowBound);
    // 50 shifted left by 20 bits is 50 MiB in bytes. Resident memory can also shrink, and a
    // negative difference passes.
    EXPECT_LT(residentBytes() - before, growthAllowance(qint64(50) << 20));
    // Back at the top, the newest meeting shows.
    EXPECT_TRUE(texts(visibleItems(view, "rowTitle")).contains(QStringLiteral("Meeting 0")));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// Texts from a calendar, a model or a file may hold markup: every shown text that would read
// as rich text must be plain, whatever view shows it.
TEST(MeetingListView, MarkupFromACalendarOrAModelIsShownAsWritten)
{
    ViewsFixture fixture;
    // Each field gets a different tag, so a failure message shows by its text which field was
    // rendered as markup.
    const QString title = QStringLiteral("<b>Sync</b><img src=\"http://127.0.0.1:9/title.png\">");
    fixture.add(title, Dates::now().addSecs(-600), [](Meeting& m) {
        m.setParticipantsString(QStringLiteral("<i>Ann</i>, <font color=red>Bob</font>"));
        m.setTagsString(QStringLiteral("<u>q3</u>"));
        m.setTranscript(QStringLiteral("**You:** <img src=\"http://127.0.0.1:9/t.png\"> ship it"));
        m.setSummary(QStringLiteral("<h1>Big</h1> summary"));
        m.setActionItems({ActionItem::make(QStringLiteral("<a href=\"http://x\">Deck</a>"))});
        m.setIsCalendarImport(true);
    });
    QmlViewFixture qml;
    QQuickItem* view = qml.load("MacMeetingListView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return !visibleItems(view, "meetingRow").isEmpty(); }));
    // The text property returns the string it was given whatever the format, so this only shows
    // that the title arrives unchanged. Whether it is drawn as markup is tested by the walk below.
    EXPECT_TRUE(texts(visibleItems(view, "rowTitle")).contains(title));
    qml.click(visibleItems(view, "meetingRow").value(0));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "meetingDetailView") != nullptr; }));

    // Walks every visible item in the window, the list and the detail column alike, with a stack
    // in place of recursion. A hidden item is skipped with its whole subtree, since its children
    // cannot be visible either. It returns how many texts with markup it met.
    const auto check = [&] {
        int markedUp = 0;
        QList<QQuickItem*> pending{qml.window.contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeLast();
            if (!item->isVisible())
                continue;
            pending.append(item->childItems());
            // Matched by class name because the class is not part of Qt's public headers. Types
            // derived from it in QML match as well.
            if (!item->inherits("QQuickText"))
                continue;
            const QString text = item->property("text").toString();
            // mightBeRichText() is the same guess a Text item makes when its format is left on
            // automatic. A text such as "a < b" has the sign but no tag, would be drawn as written
            // anyway, and is not counted.
            if (!text.contains(u'<') || !Qt::mightBeRichText(text))
                continue;
            ++markedUp;
            // QQuickText::TextFormat: PlainText is 0.
            EXPECT_EQ(item->property("textFormat").toInt(), 0)
                << item->objectName().toStdString() << " shows as rich text: " << text.toStdString();
        }
        return markedUp;
    };
    // Without this the test would pass if no text with markup were on screen at all.
    EXPECT_GT(check(), 0) << "the fixture's markup is shown somewhere";
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}

// A title of a million combining marks took a second to lay out in the row and the detail's
// title field: both show it cut at a number of characters; the focused field holds it whole, and
// only an edit changes the title.
TEST(MeetingListView, AHugeTitleIsShownCutAndKeptWholeUntilItIsEdited)
{
    ViewsFixture fixture;
    // One letter with a million combining acute accents: 1,000,001 code units that read as a
    // single character. A cut that counted only visible characters would leave it whole.
    const QString title = QStringLiteral("a") + QString(1'000'000, QChar(0x0301));
    const auto meeting = fixture.add(title, Dates::now().addSecs(-600));
    QmlViewFixture qml;
    QQuickItem* view = qml.load("MacMeetingListView {}");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return !visibleItems(view, "meetingRow").isEmpty(); }));
    const QString shown = Text::displayTitle(title);
    // Pins the cut in code units: 33 are left of the 1,000,001.
    EXPECT_EQ(shown.size(), 33);
    EXPECT_TRUE(texts(visibleItems(view, "rowTitle")).contains(shown));
    qml.click(visibleItems(view, "meetingRow").value(0));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "meetingDetailView") != nullptr; }));
    QQuickItem* field = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (field = visibleItem(view, "titleField")) != nullptr; }));
    EXPECT_EQ(field->property("text").toString(), shown);
    // Reads the record back from the store: a field that wrote its shortened text back would
    // destroy the rest of the title.
    EXPECT_EQ(fixture.stored(meeting->id())->title(), title) << "showing it cut changes nothing";
    qml.click(field);
    // The field swaps the short text for the whole title when it gets focus, so the text is read
    // only after that.
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    EXPECT_EQ(field->property("text").toString(), title);
    EXPECT_EQ(fixture.stored(meeting->id())->title(), title) << "focusing it changes nothing";
    // Selects everything first, so the typed words replace the old title and are not inserted into
    // it.
    QTest::keyClick(&qml.window, Qt::Key_A, Qt::ControlModifier);
    typeText(qml.window, QStringLiteral("Design review"));
    EXPECT_EQ(fixture.stored(meeting->id())->title(), QStringLiteral("Design review"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}

// Goes through the filter chips from left to right on one view. Each menu has to be closed before
// the next chip is clicked, and the sort order and date range set on the way are what the clear
// button must undo at the end.
TEST(MeetingListView, FilterMenusAndTheCalendarFeedback)
{
    ViewsFixture fixture;
    fixture.addWeek();
    QmlViewFixture qml;
    QQuickItem* view = qml.load("MacMeetingListView {}");
    ASSERT_TRUE(view);
    auto* model = listModel(view);
    EXPECT_FALSE(visibleItem(view, "clearFiltersButton"));

    qml.click(visibleItem(view, "sortChip"));
    QList<QQuickItem*> items;
    // Collects the items anew on each try until all nine are there. The first carries the
    // checkmark because no sort order has been chosen yet.
    ASSERT_TRUE(waitUntil([&] { return (items = visibleItems(qml.window.contentItem(), "sortMenuItem")).size() == 9; }));
    EXPECT_TRUE(visibleItem(items[0], "menuItemCheckmark"));
    EXPECT_FALSE(visibleItem(items[1], "menuItemCheckmark"));
    qml.screenshot(QStringLiteral("sort-menu"));
    qml.click(items[5]);
    ASSERT_TRUE(waitUntil([&] { return model->sortLabel() == QStringLiteral("Title A-Z"); }));
    EXPECT_EQ(visibleItem(visibleItem(view, "sortChip"), "chipLabel")->property("text").toString(), QStringLiteral("Title A-Z"));
    // A changed sort order alone is enough to bring up the clear button.
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "clearFiltersButton") != nullptr; }));

    qml.click(visibleItem(view, "clientChip"));
    // None of the meetings in the store was given a client, so the menu holds only its
    // placeholder.
    ASSERT_TRUE(waitUntil([&] { return visibleItem(qml.window.contentItem(), "noClientsItem") != nullptr; }));
    QTest::keyClick(&qml.window, Qt::Key_Escape);

    // Choosing "Custom…" in the date menu closes the menu and opens the range popover.
    qml.click(visibleItem(view, "dateRangeChip"));
    ASSERT_TRUE(waitUntil([&] { return visibleItems(qml.window.contentItem(), "dateRangeMenuItem").size() == 8; }));
    // The items exist before the menu has finished opening. A click during the transition would
    // aim at a place they are still moving from.
    qml.waitForMenu(view, QStringLiteral("dateRangeMenu"));
    qml.click(visibleItems(qml.window.contentItem(), "dateRangeMenuItem").last());
    ASSERT_TRUE(waitUntil([&] { return visibleItem(qml.window.contentItem(), "customRangeContent") != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return visibleItems(qml.window.contentItem(), "dateRangeMenuItem").isEmpty(); })) << "the menu closed";
    // Choosing the entry already makes the range active, before a date has been edited.
    EXPECT_TRUE(model->isDateRangeActive());
    EXPECT_EQ(visibleItem(visibleItem(qml.window.contentItem(), "fromDateField"), "dateText")->property("text").toString(),
              model->customRangeStartText());
    qml.screenshot(QStringLiteral("custom-range"));
    qml.click(visibleItem(qml.window.contentItem(), "customRangeDone"));
    ASSERT_TRUE(waitUntil([&] { return !model->showCustomRangePopover(); }));

    // 60000 ms keeps the feedback up for a minute, far longer than the waits and the screenshot
    // below take. With a short time it could vanish between two checks.
    model->setFeedbackDurationForTesting(60000);
    model->showRefreshFeedback({MacMeetingListViewModel::CalendarRefreshFeedback::Kind::synced, 2, 0, 1});
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "refreshFeedbackChip") != nullptr; }));
    // From the counts 2, 0 and 1 only the first and last are shown: a zero is left out of the
    // text.
    EXPECT_EQ(visibleItem(view, "feedbackText")->property("text").toString(), QStringLiteral("2 added \u00B7 1 removed"));
    // The chip fades in, so its text and position are measured once it is fully shown.
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "refreshFeedbackChip")->opacity() == 1; }));
    EXPECT_FALSE(visibleItem(view, "feedbackText")->property("truncated").toBool()) << "the outcome is read whole in the list column";
    // Both edges are mapped to the scene, because the chips and the button may have different
    // parents and their own x values could not be compared. Touching edges are allowed,
    // overlapping ones are not.
    const auto right = [](QQuickItem* item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
    const auto left = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).x(); };
    EXPECT_LE(right(visibleItem(view, "refreshFeedbackChip")), left(visibleItem(view, "calendarRefreshButton")));
    EXPECT_LE(right(visibleItem(view, "sortChip")), left(visibleItem(view, "refreshFeedbackChip")));
    qml.screenshot(QStringLiteral("filters-and-feedback"));
    qml.click(visibleItem(view, "clearFiltersButton"));
    EXPECT_FALSE(model->hasActiveFilters());
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}

// Starts with nothing in the store and ends with one meeting that is selected and open. The
// entrance has to be checked first, since it plays only once after loading.
TEST(MeetingListView, EmptyStoreOffersTheFirstRecording)
{
    ViewsFixture fixture;
    QmlViewFixture qml;
    QQuickItem* view = qml.load("MacMeetingListView {}");
    ASSERT_TRUE(view);
    EXPECT_FALSE(visibleItem(view, "meetingCountBadge"));
    QQuickItem* empty = visibleItem(view, "noMeetingsState");
    ASSERT_TRUE(empty);
    EXPECT_EQ(visibleItem(empty, "emptyStateTitle")->property("text").toString(), QStringLiteral("No Meetings Yet"));
    // The entrance: nothing but the halo at first, then everything.
    EXPECT_FALSE(empty->property("appeared").toBool());
    EXPECT_DOUBLE_EQ(visibleItem(empty, "emptyStateIcon")->opacity(), 0);
    ASSERT_TRUE(waitUntil([&] { return empty->property("appeared").toBool(); }));
    qml.screenshot(QStringLiteral("empty"));
    boundTheme().setSystemColorScheme(1);
    qml.screenshot(QStringLiteral("empty-dark"));
    boundTheme().setSystemColorScheme(0);

    qml.click(visibleItem(empty, "emptyStateButton"));
    auto* model = listModel(view);
    ASSERT_TRUE(waitUntil([&] { return model->hasSelection(); }));
    EXPECT_EQ(fixture.context().fetchCount<Meeting>(), 1);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "meetingRow") != nullptr; }));
    EXPECT_TRUE(visibleItem(view, "meetingRow")->property("isSelected").toBool());
    // Only the start is compared, since the rest of the generated title is not fixed.
    EXPECT_TRUE(visibleItem(view, "titleField")->property("text").toString().startsWith(QStringLiteral("Meeting \u2014 ")));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}

// Follows the library from browsing to creating a meeting, then edits a template, starts a new one
// and cancels it, and closes the sheet last. The sheet stays loaded throughout, so the category
// picked early on still applies in the later steps.
TEST(MeetingTemplateViews, LibraryConfirmationAndEditor)
{
    ViewsFixture fixture;
    auto custom = CustomMeetingTemplate::make(QStringLiteral("Investor update"), QStringLiteral("Monthly numbers and asks"),
                                              QStringLiteral("dollarsign.circle.fill"), QStringLiteral("34C759"), 45,
                                              {QStringLiteral("Numbers"), QStringLiteral("Asks")}, {QStringLiteral("Runway")});
    // Saved before the sheet is loaded, so the library has its one custom template from the start.
    fixture.context().insert(custom);
    fixture.context().save();
    QmlViewFixture qml({1000, 680});
    QQuickItem* sheet = qml.load("MacMeetingTemplatePickerSheet {}");
    ASSERT_TRUE(sheet);
    QSignalSpy created(sheet, SIGNAL(created(QString)));
    QSignalSpy dismissed(sheet, SIGNAL(dismissed()));
    const auto builtIn = visibleItems(sheet, "builtInTemplateCard");
    ASSERT_EQ(builtIn.size(), 9);
    EXPECT_EQ(visibleItem(builtIn[0], "templateName")->property("text").toString(), QStringLiteral("Blank Meeting"));
    // No agenda: the minutes alone.
    EXPECT_FALSE(visibleItem(builtIn[0], "templateAgendaCount"));
    EXPECT_FALSE(visibleItem(builtIn[0], "templateMenuButton"));
    EXPECT_GE(builtIn[0]->height(), 200);
    EXPECT_EQ(visibleItem(builtIn[1], "templateAgendaCount")->property("text").toString(), QStringLiteral("7 items"));
    QQuickItem* customCard = visibleItem(sheet, "customTemplateCard");
    ASSERT_TRUE(customCard);
    EXPECT_TRUE(visibleItem(customCard, "templateMenuButton"));
    EXPECT_EQ(visibleItem(sheet, "customTemplatesRow")->property("text").toString(), QStringLiteral("Custom (1)"));
    qml.screenshot(QStringLiteral("template-library"));

    // A category narrows the built-ins only.
    qml.click(visibleItems(sheet, "categoryRow").value(0));
    // The narrowing from nine cards to three may destroy cards, so the builtIn list is not used
    // after this point and the cards are looked up again.
    ASSERT_TRUE(waitUntil([&] { return visibleItems(sheet, "builtInTemplateCard").size() == 3; }));
    EXPECT_TRUE(visibleItem(sheet, "customTemplateCard"));

    qml.click(visibleItem(visibleItems(sheet, "builtInTemplateCard").value(0), "useTemplateButton"));
    QQuickItem* title = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (title = visibleItem(qml.window.contentItem(), "meetingTitleField")) != nullptr; }));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("1:1 Meeting"));
    // Four lines and "+ 3 more" make up the template's seven agenda items.
    EXPECT_EQ(visibleItems(qml.window.contentItem(), "agendaPreviewLine").size(), 4);
    EXPECT_EQ(visibleItem(qml.window.contentItem(), "agendaMore")->property("text").toString(), QStringLiteral("+ 3 more"));
    qml.screenshot(QStringLiteral("template-confirmation"));
    qml.click(visibleItem(qml.window.contentItem(), "createMeetingButton"));
    // Checked without a wait: the signal has to come during the click itself.
    ASSERT_EQ(created.count(), 1);
    EXPECT_EQ(fixture.context().fetchCount<Meeting>(), 1);

    // The editor, for the custom template.
    QMetaObject::invokeMethod(customCard, "edit");
    QQuickItem* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = visibleItem(qml.window.contentItem(), "customTemplateEditorSheet")) != nullptr; }));
    EXPECT_EQ(visibleItem(editor, "editorTitle")->property("text").toString(), QStringLiteral("Edit Template"));
    EXPECT_EQ(visibleItem(editor, "templateNameField")->property("text").toString(), QStringLiteral("Investor update"));
    // The agenda is edited as one text with an item on each line.
    EXPECT_EQ(visibleItem(editor, "agendaField")->property("text").toString(), QStringLiteral("Numbers\nAsks"));
    EXPECT_EQ(visibleItem(editor, "durationLabel")->property("text").toString(), QStringLiteral("Suggested duration: 45 min"));
    qml.screenshot(QStringLiteral("template-editor"));
    boundTheme().setSystemColorScheme(1);
    qml.screenshot(QStringLiteral("template-editor-dark"));
    boundTheme().setSystemColorScheme(0);
    // Two spaces count as no name, so saving must be disabled although the field is not empty.
    visibleItem(editor, "templateNameField")->setProperty("text", QStringLiteral("  "));
    EXPECT_FALSE(visibleItem(editor, "saveTemplateButton")->property("enabled").toBool());
    visibleItem(editor, "templateNameField")->setProperty("text", QStringLiteral("Investor letter"));
    qml.click(visibleItem(editor, "saveTemplateButton"));
    ASSERT_TRUE(waitUntil([&] { return !visibleItem(qml.window.contentItem(), "customTemplateEditorSheet"); }));
    ASSERT_TRUE(waitUntil([&] {
        // Looked up afresh on every try, since saving may replace the card, and allowed to be
        // missing for a moment.
        QQuickItem* card = visibleItem(sheet, "customTemplateCard");
        return card && visibleItem(card, "templateName")->property("text").toString() == QStringLiteral("Investor letter");
    }));

    qml.click(visibleItem(sheet, "newCustomTemplateButton"));
    // The same variable is filled again, because the editor it pointed to was closed after saving.
    ASSERT_TRUE(waitUntil([&] { return (editor = visibleItem(qml.window.contentItem(), "customTemplateEditorSheet")) != nullptr; }));
    EXPECT_EQ(visibleItem(editor, "editorTitle")->property("text").toString(), QStringLiteral("New Custom Template"));
    // A new template must start blank and not with the values of the one edited just before.
    EXPECT_TRUE(visibleItem(editor, "templateNameField")->property("text").toString().isEmpty());
    qml.click(visibleItem(editor, "cancelEditorButton"));
    ASSERT_TRUE(waitUntil([&] { return !visibleItem(qml.window.contentItem(), "customTemplateEditorSheet"); }));

    // A search that nothing matches.
    visibleItem(sheet, "searchInput")->setProperty("text", QStringLiteral("zzz"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(sheet, "noMatchingTemplates") != nullptr; }));
    qml.screenshot(QStringLiteral("template-no-matches"));
    qml.click(visibleItem(sheet, "closePickerButton"));
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete sheet;
}

// Covers the way back from the picker to the list: the meeting made in the sheet must be selected
// there and opened in the detail column.
TEST(MeetingTemplateViews, ThePickerFromTheListMakesAndSelectsAMeeting)
{
    ViewsFixture fixture;
    QmlViewFixture qml;
    QQuickItem* view = qml.load("MacMeetingListView {}");
    ASSERT_TRUE(view);
    auto* model = listModel(view);
    qml.click(visibleItem(view, "newMeetingButton"));
    QQuickItem* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = visibleItem(qml.window.contentItem(), "templatePicker")) != nullptr; }));
    auto* pickerModel = qvariant_cast<MacMeetingTemplatePickerViewModel*>(picker->property("viewModel"));
    ASSERT_TRUE(pickerModel);
    // Drives the picker's model directly, since the clicks inside the sheet are covered by the
    // test above. The template has to be chosen first, as createMeeting() takes no argument and
    // works from that choice.
    pickerModel->useTemplate(QStringLiteral("standup"));
    pickerModel->createMeeting();
    // Waits for both the model's flag and the sheet itself, as the sheet can stay visible for a
    // while after the flag has changed.
    ASSERT_TRUE(waitUntil([&] { return !model->showTemplatePicker() && !visibleItem(qml.window.contentItem(), "templatePicker"); }));
    ASSERT_TRUE(model->hasSelection());
    EXPECT_EQ(model->selectedMeetingTitle(), QStringLiteral("Daily Standup"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(view, "titleField") != nullptr; }));
    EXPECT_EQ(visibleItem(view, "titleField")->property("text").toString(), QStringLiteral("Daily Standup"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete view;
}
