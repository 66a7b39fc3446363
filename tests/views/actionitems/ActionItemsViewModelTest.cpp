// The Action Items page, its composer and the action item row over a real store: the filters,
// counts and groups of fixture meetings, rows that follow saved changes in place, the scans,
// the composer's choices and the inbox, and every edit of a row saved and read back from a
// fresh context, with edit learning and failed saves.
#include "ActionItemsFixture.h"

#include "models/ActionItemEdit.h"
#include "platform/ColorHex.h"
#include "platform/DateFormat.h"
#include "platform/Ids.h"
#include "store/ActionItemsInbox.h"
#include "store/BackgroundRead.h"
#include "views/actionitems/AddActionItemComposerViewModel.h"
#include "views/actionitems/MacActionItemRowViewModel.h"
#include "views/actionitems/MacActionItemsViewModel.h"
#include "views/shared/Theme.h"
#include "support/FullThreadPool.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

QStringList rowKinds(const ActionItemsRows& rows)
{
    QStringList kinds;
    for (int row = 0; row < rows.rowCount(); ++row)
        kinds.append(rows.data(rows.index(row), ActionItemsRows::KindRole).toString()
                     + u':' + rows.data(rows.index(row), rows.data(rows.index(row), ActionItemsRows::KindRole).toString() == u"item"
                                                            ? ActionItemsRows::ItemIDRole : ActionItemsRows::DisplayNameRole).toString());
    return kinds;
}

QStringList headerNames(const ActionItemsRows& rows, const char* kind, int role)
{
    QStringList names;
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (rows.data(rows.index(row), ActionItemsRows::KindRole).toString() == QLatin1String(kind))
            names.append(rows.data(rows.index(row), role).toString());
    }
    return names;
}

int chipCount(const MacActionItemsViewModel& model, const char* raw)
{
    for (const QVariant& chip : model.filterChips()) {
        const QVariantMap map = chip.toMap();
        if (map.value(QStringLiteral("raw")).toString() == QLatin1String(raw))
            return map.value(QStringLiteral("count")).toInt();
    }
    return -1;
}

std::optional<ActionItem> storedItem(ActionItemsFixture& fixture, const QUuid& meetingID, const QUuid& itemID)
{
    for (const auto& meeting : fixture.storedRecords<Meeting>()) {
        if (meeting->id() != meetingID)
            continue;
        for (const ActionItem& item : meeting->actionItems()) {
            if (item.id == itemID)
                return item;
        }
    }
    return std::nullopt;
}

// Three clients' meetings and the inbox: open, overdue, due-today, completed and undated items.
struct PageFixture : ActionItemsFixture {
    std::shared_ptr<Meeting> review, kickoff, planning, inbox;
    ActionItem overdue, today, done, undated, later, personal;

    PageFixture()
    {
        const QDateTime now = Dates::now();
        overdue = item(QStringLiteral("Send the budget"), [&](ActionItem& i) { i.dueDate = now.addSecs(-3600); });
        today = item(QStringLiteral("Book the venue"), [&](ActionItem& i) { i.dueDate = ActionItems::endOfDayAfter(now, 0); });
        done = item(QStringLiteral("Share the notes"), [](ActionItem& i) { i.isCompleted = true; });
        undated = item(QStringLiteral("Draft the roadmap"), [](ActionItem& i) { i.assignee = QStringLiteral("Priya"); });
        later = item(QStringLiteral("Renew the contract"), [&](ActionItem& i) { i.dueDate = now.addDays(20); });
        personal = item(QStringLiteral("Water the plants"));
        review = addMeeting(QStringLiteral("Quarterly review"), now.addDays(-1), [&](Meeting& m) {
            m.setClientName(QStringLiteral("Northwind"));
            m.setActionItems({overdue, today, done});
        });
        kickoff = addMeeting(QStringLiteral("Kickoff"), now.addDays(-3), [&](Meeting& m) {
            m.setClientName(QStringLiteral(" Northwind "));
            m.setActionItems({undated});
        });
        planning = addMeeting(QStringLiteral("   "), std::nullopt, [&](Meeting& m) {
            m.setClientName(QStringLiteral("acme"));
            m.setActionItems({later});
        });
        inbox = addMeeting(QStringLiteral("Personal Tasks"), std::nullopt, [&](Meeting& m) {
            m.setLocation(QString::fromLatin1(ActionItemsInbox::locationMarker));
            m.setActionItems({personal});
        });
    }
};

}  // namespace

TEST(ActionItemsPage, CountsGroupsAndTheHeaderOverFixtureMeetings)
{
    PageFixture fixture;
    MacActionItemsViewModel model;
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(model.filterRaw(), QStringLiteral("Open"));
    struct Count {
        const char* filter;
        int count;
    };
    for (const Count& expected : {Count{"All", 6}, Count{"Open", 5}, Count{"Overdue", 1}, Count{"Today", 2},
                                  Count{"This Week", 1}, Count{"Completed", 1}}) {
        SCOPED_TRACE(expected.filter);
        EXPECT_EQ(chipCount(model, expected.filter), expected.count);
    }
    EXPECT_EQ(model.countBadgeText(), QStringLiteral("5 of 6"));
    EXPECT_TRUE(model.showsCountBadge());

    // Northwind's two spellings share a section, "acme" sorts after it case-insensitively, the
    // inbox has no client and comes last.
    EXPECT_EQ(headerNames(*model.rows(), "client", ActionItemsRows::DisplayNameRole),
              (QStringList{"acme", "Northwind", "Unassigned"}));
    EXPECT_EQ(headerNames(*model.rows(), "meeting", ActionItemsRows::TitleRole),
              (QStringList{"Untitled meeting", "Quarterly review", "Kickoff", "Personal Tasks"}));
    const QStringList openCounts = headerNames(*model.rows(), "client", ActionItemsRows::OpenCountRole);
    EXPECT_EQ(openCounts, (QStringList{"1", "3", "1"}));

    // A search narrows the list and the shown count, never the chips.
    model.setSearchText(QStringLiteral("  NORTHWIND "));
    EXPECT_EQ(model.countBadgeText(), QStringLiteral("3 of 6"));
    EXPECT_EQ(chipCount(model, "Open"), 5);
    EXPECT_EQ(headerNames(*model.rows(), "client", ActionItemsRows::DisplayNameRole), QStringList{"Northwind"});

    // Collapsed sections stay collapsed while searched away and back.
    model.toggleCollapsed(QStringLiteral("Northwind"));
    EXPECT_EQ(rowKinds(*model.rows()), QStringList{"client:Northwind"});
    model.setSearchText(QStringLiteral("acme"));
    model.setSearchText(QString());
    EXPECT_EQ(model.rows()->rowCount(), 3 + 1 + 3);  // acme with its meeting and item, Northwind collapsed, the inbox
    EXPECT_EQ(headerNames(*model.rows(), "client", ActionItemsRows::IsCollapsedRole), (QStringList{"false", "true", "false"}));

    model.setFilterRaw(QStringLiteral("Completed"));
    EXPECT_EQ(model.countBadgeText(), QStringLiteral("1 of 6"));
    model.setFilterRaw(QStringLiteral("no such filter"));
    EXPECT_EQ(model.filterRaw(), QStringLiteral("Completed"));
    model.setFilterRaw(QStringLiteral("Today"));
    model.toggleCollapsed(QStringLiteral("Northwind"));
    // Due earlier today and at the end of today.
    EXPECT_EQ(rowKinds(*model.rows()), (QStringList{"client:Northwind", "meeting:", "item:" + uuidText(fixture.overdue.id),
                                                    "item:" + uuidText(fixture.today.id)}));
}

TEST(ActionItemsPage, SavedChangesMoveRowsInPlace)
{
    PageFixture fixture;
    MacActionItemsViewModel model;
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(model.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy removals(model.rows(), &QAbstractItemModel::rowsRemoved);

    // Completing the only open item of the Unassigned section under "Open" takes the section
    // away at once, without resetting the list.
    fixture.inbox->toggleActionItemCompletion(fixture.personal.id);
    fixture.context().save();
    EXPECT_EQ(headerNames(*model.rows(), "client", ActionItemsRows::DisplayNameRole), (QStringList{"acme", "Northwind"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(removals.count(), 1);
    EXPECT_EQ(model.countBadgeText(), QStringLiteral("4 of 6"));
    EXPECT_EQ(chipCount(model, "Completed"), 2);

    // A new meeting's items appear; a deleted meeting's leave.
    fixture.addMeeting(QStringLiteral("Standup"), Dates::now(), [](Meeting& m) { m.setActionItems({item(QStringLiteral("Fix the build"))}); });
    EXPECT_EQ(model.totalCount(), 7);
    fixture.context().remove(fixture.review);
    fixture.context().save();
    EXPECT_EQ(model.totalCount(), 4);
    EXPECT_EQ(resets.count(), 0);
}

// Everything the page shows: every row's roles, the chips' counts and the header's badge.
QStringList shownPage(MacActionItemsViewModel& model)
{
    const ActionItemsRows& rows = *model.rows();
    QStringList lines;
    const auto roles = rows.roleNames();
    for (int row = 0; row < rows.rowCount(); ++row) {
        QStringList values;
        for (auto role = roles.cbegin(); role != roles.cend(); ++role)
            values.append(QString::fromUtf8(role.value()) + u'=' + rows.data(rows.index(row), role.key()).toString());
        values.sort();
        lines.append(values.join(u' '));
    }
    for (const QVariant& chip : model.filterChips())
        lines.append(chip.toMap().value(QStringLiteral("raw")).toString() + u' ' + chip.toMap().value(QStringLiteral("count")).toString());
    lines.append(model.countBadgeText());
    lines.append(model.isEmpty() ? QStringLiteral("empty") : QStringLiteral("not empty"));
    return lines;
}

// A save that changes the items of a few meetings which stay where they are is shown by working
// out those meetings alone: after each edit, under every filter, with a search and with a section
// collapsed, the page shows what a page made afresh over the store shows, its rows changed in
// place (never reset) and consistently (the model tester).
TEST(ActionItemsPage, EditsOfAFewMeetingsShowWhatAPageWorkedOutAfreshShows)
{
    struct Variant {
        const char* name;
        QString search;
        QString collapsed;
    };
    const Variant variants[] = {{"plain", {}, {}}, {"searched", QStringLiteral("the"), {}}, {"collapsed", {}, QStringLiteral("Northwind")}};
    for (const ActionItemsFilter filter : ActionItemsFilters::allCases()) {
        for (const Variant& variant : variants) {
            SCOPED_TRACE(qPrintable(ActionItemsFilters::rawValue(filter) + u' ' + QString::fromLatin1(variant.name)));
            PageFixture fixture;
            const QDateTime now = Dates::now();
            // A second meeting in the acme section, so that one of its blocks can leave alone.
            ActionItem call = item(QStringLiteral("Call the printer"), [&](ActionItem& i) { i.dueDate = now.addDays(2); });
            auto standup = fixture.addMeeting(QStringLiteral("Standup"), now.addDays(-2), [&](Meeting& m) {
                m.setClientName(QStringLiteral("acme"));
                m.setActionItems({call});
            });
            const auto made = [&] {
                auto page = std::make_unique<MacActionItemsViewModel>();
                page->setFilter(filter);
                page->setSearchText(variant.search);
                if (!variant.collapsed.isEmpty())
                    page->toggleCollapsed(variant.collapsed);
                return page;
            };
            const auto model = made();
            QAbstractItemModelTester tester(model->rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
            // An empty list is filled by a reset: it has no row to keep.
            int resets = 0;
            QObject::connect(model->rows(), &QAbstractItemModel::modelAboutToBeReset, [&] { resets += model->rows()->rowCount() > 0 ? 1 : 0; });

            struct Edit {
                const char* name;
                std::function<void()> apply;
            };
            const Edit edits[] = {
                {"an overdue item completed", [&] { fixture.review->toggleActionItemCompletion(fixture.overdue.id); }},
                {"a completed item reopened", [&] { fixture.review->toggleActionItemCompletion(fixture.done.id); }},
                {"a meeting's only item completed", [&] { fixture.kickoff->toggleActionItemCompletion(fixture.undated.id); }},
                {"a section's items all completed", [&] {
                     fixture.planning->toggleActionItemCompletion(fixture.later.id);
                     standup->toggleActionItemCompletion(call.id);
                 }},
                {"one of them reopened", [&] { standup->toggleActionItemCompletion(call.id); }},
                {"the other reopened", [&] { fixture.planning->toggleActionItemCompletion(fixture.later.id); }},
                {"an item made overdue", [&] { fixture.inbox->setActionItemDueDate(fixture.personal.id, now.addDays(-1)); }},
                {"an item made due today", [&] { fixture.inbox->setActionItemDueDate(fixture.personal.id, now.addSecs(3600)); }},
                {"an item's text edited", [&] { fixture.review->updateActionItemDescription(fixture.today.id, QStringLiteral("Book the hall")); }},
                {"an item deleted", [&] { fixture.review->dismissActionItem(fixture.today.id); }},
                {"an item added", [&] { fixture.kickoff->addActionItem(item(QStringLiteral("Send the agenda"))); }},
                {"a meeting renamed", [&] { fixture.review->setTitle(QStringLiteral("Quarterly business review")); }},
                {"a meeting moved in time", [&] { fixture.kickoff->setStartTime(now.addSecs(-60)); }},
            };
            for (const Edit& edit : edits) {
                SCOPED_TRACE(edit.name);
                edit.apply();
                fixture.context().save();
                EXPECT_EQ(shownPage(*model), shownPage(*made()));
            }
            EXPECT_EQ(resets, 0);
        }
    }
}

// A later reading of the clock can make other items than the edited ones overdue: the page then
// works every item out again, and the chips and the list show it.
TEST(ActionItemsPage, AnEditAfterTheClockPassedADueDateWorksEveryItemOutAgain)
{
    PageFixture fixture;
    const QDateTime now = Dates::now();
    fixture.addMeeting(QStringLiteral("Vendor call"), now.addDays(-2), [&](Meeting& m) {
        m.setActionItems({item(QStringLiteral("Confirm the quote"), [&](ActionItem& i) { i.dueDate = now.addSecs(1800); })});
    });
    MacActionItemsViewModel model;
    model.setFilter(ActionItemsFilter::overdue);
    EXPECT_EQ(chipCount(model, "Overdue"), 1);
    Dates::setNowForTesting(now.addSecs(3600));
    fixture.inbox->toggleActionItemCompletion(fixture.personal.id);
    fixture.context().save();
    EXPECT_EQ(chipCount(model, "Overdue"), 2);
    EXPECT_TRUE(rowKinds(*model.rows()).join(u',').contains(uuidText(fixture.overdue.id)));
    EXPECT_EQ(headerNames(*model.rows(), "meeting", ActionItemsRows::TitleRole), (QStringList{"Quarterly review", "Vendor call"}));
}

TEST(ActionItemsPage, SavesOfWhatThePageDoesNotShowLeaveItsRowsAndCountsAlone)
{
    PageFixture fixture;
    MacActionItemsViewModel model;
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(model.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(model.rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&model, &MacActionItemsViewModel::countsChanged);

    // Addresses, summaries and transcripts, as services fill them in batches at start-up.
    fixture.review->setParticipantsString(QStringLiteral("ana@example.com, ben@example.com"));
    fixture.kickoff->setSummary(QStringLiteral("We agreed on the scope."));
    fixture.context().save();
    fixture.planning->setTranscript(QStringLiteral("**You:** hello"));
    fixture.context().save();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(counts.count(), 0);

    // A title the meeting header shows does change its row.
    fixture.kickoff->setTitle(QStringLiteral("Kickoff call"));
    fixture.context().save();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(headerNames(*model.rows(), "meeting", ActionItemsRows::TitleRole).count(QStringLiteral("Kickoff call")), 1);
}

TEST(ActionItemsPage, ALargeStoreReadOnAWorkerShowsNoEmptyStateAndKeepsTheSavesMadeMeanwhile)
{
    ActionItemsFixture fixture;
    const int stored = int(BackgroundRead::minimumRecords) + 20;
    for (int i = 0; i < stored; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), std::nullopt, std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        meeting->setTranscript(QStringLiteral("**You:** ship it"));
        meeting->setClientName(i % 4 == 0 ? QString() : QStringLiteral("Client %1").arg(i % 7));
        meeting->setActionItems({item(QStringLiteral("Task %1").arg(i), [&](ActionItem& it) {
            it.isCompleted = i % 3 == 0;
            if (i % 5 == 0)
                it.dueDate = Dates::now().addDays(i % 2 == 0 ? -1 : 2);
        })});
        fixture.context().insert(meeting);
    }
    fixture.context().save();
    ASSERT_TRUE(BackgroundRead::isWorthwhile(fixture.context(), Meeting::schema()));

    // The first page worked out with the worker's read is the one the page works out itself.
    {
        MacActionItemsViewModel model;
        ASSERT_TRUE(waitUntil([&] { return model.totalCount() == stored; }));
        const auto shown = [&] {
            QStringList chips;
            for (const QVariant& chip : model.filterChips())
                chips.append(chip.toMap().value(QStringLiteral("count")).toString());
            return QStringList{rowKinds(*model.rows()).join(u','), chips.join(u','), model.countBadgeText()};
        };
        const QStringList first = shown();
        model.setFilter(ActionItemsFilter::all);
        model.setFilter(ActionItemsFilter::open);
        EXPECT_EQ(first, shown());
    }

    MacActionItemsViewModel model;
    // While the worker reads, the page is neither empty nor offering a scan of meetings that
    // have items (which would read every transcript on the spot).
    EXPECT_FALSE(model.isEmpty());
    EXPECT_FALSE(model.showsScanButton());
    fixture.addMeeting(QStringLiteral("Saved meanwhile"), Dates::now(), [](Meeting& m) { m.setActionItems({item(QStringLiteral("Late task"))}); });
    ASSERT_TRUE(waitUntil([&] { return model.totalCount() > 1; }));
    EXPECT_EQ(model.totalCount(), stored + 1);
    EXPECT_EQ(chipCount(model, "All"), stored + 1);
    EXPECT_FALSE(model.isEmpty());
    EXPECT_FALSE(model.showsScanButton());

    // Saves made while the worker reads count as the last of them left each meeting: quiet
    // ones change nothing, a meeting given an item and then deleted is not listed.
    const auto meetings = fixture.context().fetch<Meeting>(FetchDescriptor().limitTo(2));
    std::shared_ptr<Meeting> quiet = meetings.value(0), gone = meetings.value(1);
    ASSERT_TRUE(quiet && gone);
    MacActionItemsViewModel reading;
    quiet->setSummary(QStringLiteral("Nothing the page shows"));
    fixture.context().save();
    gone->setActionItems({item(QStringLiteral("Short-lived"))});
    fixture.context().save();
    fixture.context().remove(gone);
    fixture.context().save();
    ASSERT_TRUE(waitUntil([&] { return !reading.rows()->entries().isEmpty(); }));
    EXPECT_EQ(reading.totalCount(), stored);
    EXPECT_EQ(chipCount(reading, "All"), stored);
}

// Few meetings can still hold a great many items: one meeting of 100,000 is read on the worker
// too, so the page is made at once and its rows come when the read is in.
TEST(ActionItemsPage, OneMeetingOfAHundredThousandItemsIsReadOnAWorker)
{
    ActionItemsFixture fixture;
    constexpr int itemCount = 100'000;
    fixture.addMeeting(QStringLiteral("Backlog grooming"), Dates::now(), [](Meeting& meeting) {
        QList<ActionItem> items;
        items.reserve(itemCount);
        for (int i = 0; i < itemCount; ++i)
            items.append(item(QStringLiteral("Backlog task %1").arg(i)));
        meeting.setActionItems(items);
    });
    ASSERT_FALSE(BackgroundRead::isWorthwhile(fixture.context(), Meeting::schema()));

    MacActionItemsViewModel model;
    EXPECT_EQ(model.totalCount(), 0) << "read on the spot";
    EXPECT_FALSE(model.isEmpty());
    EXPECT_FALSE(model.showsScanButton());
    ASSERT_TRUE(waitUntil([&] { return model.totalCount() == itemCount; }, 60000));
    EXPECT_EQ(chipCount(model, "All"), itemCount);
    EXPECT_FALSE(model.rows()->entries().isEmpty());
}

TEST(ActionItemsPage, AFilterOrSearchOverManyItemsIsPickedOnAWorkerAndOnlyTheLatestShows)
{
    ActionItemsFixture fixture;
    constexpr int meetings = 1100;  // five items each: enough for rows picked on a worker
    const QDateTime now = Dates::now();
    for (int i = 0; i < meetings; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), std::nullopt, std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        QList<ActionItem> items;
        for (int k = 0; k < 5; ++k) {
            if (i % 10 == 0 && k == 0)
                items.append(item(QStringLiteral("Budget review %1").arg(i), [&](ActionItem& a) { a.dueDate = now.addSecs(1800); }));
            else
                items.append(item(QStringLiteral("Task %1").arg(k)));
        }
        meeting->setActionItems(items);
        fixture.context().insert(meeting);
    }
    fixture.context().save();
    MacActionItemsViewModel model;
    ASSERT_TRUE(waitUntil([&] { return model.totalCount() == meetings * 5; }));
    EXPECT_EQ(chipCount(model, "Overdue"), 0);

    // A filter's rows arrive later. The chips count every item whatever the filter, and are
    // counted again once the clock has passed a due date since they were counted.
    const QStringList opened = rowKinds(*model.rows());
    Dates::setNowForTesting(now.addSecs(3600));
    model.setFilter(ActionItemsFilter::overdue);
    EXPECT_EQ(rowKinds(*model.rows()), opened) << "picked on the main thread";
    ASSERT_TRUE(waitUntil([&] { return model.shownCount() == meetings / 10; }));
    EXPECT_EQ(chipCount(model, "Overdue"), meetings / 10);
    EXPECT_EQ(chipCount(model, "Open"), meetings * 5);
    model.setFilter(ActionItemsFilter::all);
    ASSERT_TRUE(waitUntil([&] { return model.shownCount() == meetings * 5; }));
    EXPECT_EQ(chipCount(model, "Overdue"), meetings / 10);
    const QStringList before = rowKinds(*model.rows());

    // Each keystroke's rows arrive later; those of an earlier one, which match every item, never
    // show after the last one's.
    model.setSearchText(QStringLiteral("t"));
    model.setSearchText(QStringLiteral("budget"));
    EXPECT_EQ(rowKinds(*model.rows()), before);
    ASSERT_TRUE(waitUntil([&] { return model.shownCount() == meetings / 10; }));
    QTest::qWait(300);
    EXPECT_EQ(model.shownCount(), meetings / 10);
    EXPECT_EQ(model.countBadgeText(), QStringLiteral("%1 of %2").arg(meetings / 10).arg(meetings * 5));

    // Folding a client while a search is being picked folds the rows of that search.
    model.setSearchText(QStringLiteral("review"));
    model.toggleCollapsed(QString());
    EXPECT_EQ(rowKinds(*model.rows()), QStringList{QStringLiteral("client:Unassigned")});
    QTest::qWait(300);
    EXPECT_EQ(rowKinds(*model.rows()), QStringList{QStringLiteral("client:Unassigned")});
    EXPECT_EQ(model.shownCount(), meetings / 10);
}

TEST(ActionItemsPage, EmptyStatesAndTheScanButton)
{
    ActionItemsFixture fixture;
    {
        MacActionItemsViewModel model;
        EXPECT_TRUE(model.isEmpty());
        EXPECT_FALSE(model.showsCountBadge());
        EXPECT_EQ(model.emptyTitle(), QStringLiteral("All caught up"));
        model.setFilter(ActionItemsFilter::all);
        EXPECT_EQ(model.emptyTitle(), QStringLiteral("No action items yet"));
        EXPECT_EQ(model.emptyMessage(), QStringLiteral("Record or import a meeting to start collecting tasks."));
        EXPECT_FALSE(model.showsScanButton());
    }
    // A transcript of blanks alone offers no scan.
    fixture.addMeeting(QStringLiteral("Blank"), Dates::now(), [](Meeting& m) { m.setTranscript(QStringLiteral("  \n ")); });
    MacActionItemsViewModel model;
    model.setFilter(ActionItemsFilter::all);
    EXPECT_FALSE(model.showsScanButton());
    QSignalSpy scanState(&model, &MacActionItemsViewModel::scanStateChanged);
    fixture.addMeeting(QStringLiteral("Design sync"), Dates::now(), [](Meeting& m) { m.setTranscript(QStringLiteral("**You:** ship it")); });
    EXPECT_GE(scanState.count(), 1);
    EXPECT_TRUE(model.showsScanButton());
    EXPECT_EQ(model.emptyMessage(), QStringLiteral("Run a scan to extract action items from every meeting with a transcript."));

    // The button's scan finds the meeting's items; the page follows and the button goes.
    model.startScan(true);
    ASSERT_TRUE(waitUntil([&] { return !fixture.background->isScanning(); }));
    EXPECT_EQ(fixture.analysedTitles, QStringList{"Design sync"});
    EXPECT_EQ(model.totalCount(), 1);
    EXPECT_FALSE(model.showsScanButton());
    EXPECT_FALSE(model.isEmpty());
}

TEST(ActionItemsPage, ScansProgressAndSkipMeetingsWithItems)
{
    ActionItemsFixture fixture;
    for (const char* title : {"One", "Two", "Three"})
        fixture.addMeeting(QString::fromLatin1(title), Dates::now(), [](Meeting& m) { m.setTranscript(QStringLiteral("words")); });
    fixture.addMeeting(QStringLiteral("Curated"), Dates::now(), [](Meeting& m) {
        m.setTranscript(QStringLiteral("words"));
        m.setActionItems({item(QStringLiteral("mine"))});
    });
    fixture.failingTitles = {QStringLiteral("Two")};
    MacActionItemsViewModel model;
    QStringList statuses;
    QObject::connect(&model, &MacActionItemsViewModel::scanStateChanged, [&] {
        if (model.isScanning() && !statuses.contains(model.scanStatusText()))
            statuses.append(model.scanStatusText());
    });
    model.appear();
    ASSERT_TRUE(waitUntil([&] { return !fixture.background->isScanning(); }));
    EXPECT_EQ(statuses, (QStringList{"Scanning…", "Extracting action items… (1 of 3)", "Extracting action items… (2 of 3)",
                                     "Extracting action items… (3 of 3)"}));
    EXPECT_EQ(model.scanStatusText(), QString());
    EXPECT_EQ(model.totalCount(), 3);  // Curated's own and two found
    // The next visit tries only the failed meeting again.
    fixture.analysedTitles.clear();
    fixture.failingTitles.clear();
    model.appear();
    ASSERT_TRUE(waitUntil([&] { return !fixture.background->isScanning(); }));
    EXPECT_EQ(fixture.analysedTitles, QStringList{"Two"});
}

TEST(ActionItemsPage, WithoutAModelNothingIsScannedAndTheReasonShows)
{
    ActionItemsFixture fixture(12, false);
    fixture.addMeeting(QStringLiteral("Design sync"), Dates::now(), [](Meeting& m) { m.setTranscript(QStringLiteral("words")); });
    MacActionItemsViewModel model;
    model.setFilter(ActionItemsFilter::all);
    model.startScan(true);
    EXPECT_FALSE(model.isScanning());
    EXPECT_TRUE(fixture.analysedTitles.isEmpty());
    EXPECT_TRUE(model.showsScanButton());
    EXPECT_EQ(model.scanNotice(), ActionItemsBackgroundService::noModelText);
}

TEST(ActionItemsComposer, ChoicesOfferTheInboxFirstAndMakeNothing)
{
    ActionItemsFixture fixture;
    const QDateTime now = Dates::now();
    fixture.addMeeting(QStringLiteral("  Design sync  "), now.addDays(-1));
    fixture.addMeeting(QString(), std::nullopt, [](Meeting& m) { m.setParticipantsString(QStringLiteral("Ann Lee, Bo Chen")); });
    fixture.addMeeting(QStringLiteral("Stray inbox"), std::nullopt,
                       [](Meeting& m) { m.setLocation(QString::fromLatin1(ActionItemsInbox::locationMarker)); });
    MacActionItemsViewModel page;
    AddActionItemComposerViewModel composer;
    composer.setPage(&page);

    QStringList names;
    for (const auto& choice : composer.choices())
        names.append(choice.displayName);
    EXPECT_EQ(names, (QStringList{"Inbox · Personal Tasks", "Design sync", "Untitled meeting"}));
    EXPECT_EQ(composer.selectedIndex(), 0);
    EXPECT_EQ(composer.selectedSymbol(), QStringLiteral("tray.fill"));
    EXPECT_FALSE(composer.showsAssignSection());
    // Building the menu made no meeting and stored no key.
    EXPECT_EQ(fixture.storedRecords<Meeting>().size(), 3);

    // Blank text cannot be submitted.
    composer.setDescription(QStringLiteral(" \n "));
    EXPECT_FALSE(composer.canSubmit());
    EXPECT_FALSE(composer.submit());

    // A meeting with people offers them; picking another meeting clears the assignee.
    composer.chooseMeeting(2);
    ASSERT_TRUE(composer.showsAssignSection());
    composer.chooseAssignee(1);
    EXPECT_EQ(composer.assignee(), QStringLiteral("Bo Chen"));
    composer.chooseMeeting(0);
    EXPECT_EQ(composer.assignee(), QString());
    EXPECT_FALSE(composer.showsAssignSection());

    // Due chips: a day means its end; the picker shows tomorrow until one is chosen.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    EXPECT_FALSE(composer.hasDueDate());
    EXPECT_EQ(QDate(composer.pickerYear(), composer.pickerMonth(), composer.pickerDay()), now.toTimeZone(zone).date().addDays(1));
    composer.chooseDueChip(QStringLiteral("Tomorrow"));
    EXPECT_EQ(composer.dueDate()->toTimeZone(zone).time(), QTime(23, 59, 59));
    const auto selected = [&] {
        QStringList list;
        for (const QVariant& chip : composer.dueChips())
            if (chip.toMap().value(QStringLiteral("isSelected")).toBool())
                list.append(chip.toMap().value(QStringLiteral("title")).toString());
        return list;
    };
    EXPECT_EQ(selected(), QStringList{"Tomorrow"});
    composer.pickDueDay(2030, 5, 17);
    EXPECT_EQ(*composer.dueDate(), QDateTime(QDate(2030, 5, 17), QTime(23, 59, 59), zone).toUTC());
    EXPECT_EQ(selected(), QStringList());
    composer.chooseDueChip(QStringLiteral("None"));
    EXPECT_EQ(selected(), QStringList{"None"});
}

TEST(ActionItemsComposer, AddingToTheInboxMakesItAndStoresTheTask)
{
    ActionItemsFixture fixture;
    MacActionItemsViewModel page;
    AddActionItemComposerViewModel composer;
    composer.setPage(&page);
    QSignalSpy committed(&composer, &AddActionItemComposerViewModel::committed);
    composer.setDescription(QStringLiteral("  Renew passport \n"));
    composer.chooseDueChip(QStringLiteral("Today"));
    composer.setPriority(QStringLiteral("high"));
    ASSERT_TRUE(composer.submit());
    EXPECT_EQ(committed.count(), 1);

    const auto meetings = fixture.storedRecords<Meeting>();
    ASSERT_EQ(meetings.size(), 1);
    const auto& inbox = meetings.front();
    EXPECT_EQ(inbox->title(), QStringLiteral("Personal Tasks"));
    EXPECT_EQ(inbox->location(), QString::fromLatin1(ActionItemsInbox::locationMarker));
    EXPECT_EQ(inbox->statusRaw(), QStringLiteral("scheduled"));
    EXPECT_EQ(ActionItemsInbox::storedActionItemsInboxMeetingID(), inbox->id());
    ASSERT_EQ(inbox->actionItems().size(), 1);
    const ActionItem stored = inbox->actionItems().front();
    EXPECT_EQ(stored.description, QStringLiteral("Renew passport"));
    EXPECT_EQ(stored.assignee, std::nullopt);
    EXPECT_EQ(stored.priorityRaw, QStringLiteral("high"));
    EXPECT_EQ(stored.isUserCuratedRaw, true);
    EXPECT_FALSE(stored.isCompleted);
    EXPECT_EQ(stored.createdAt, Dates::now());
    EXPECT_EQ(*stored.dueDate, ActionItems::endOfDayAfter(Dates::now(), 0));
    EXPECT_EQ(inbox->updatedAt(), Dates::now());
    // The page lists it, under Today and not Overdue.
    EXPECT_EQ(page.count(ActionItemsFilter::today), 1);
    EXPECT_EQ(page.count(ActionItemsFilter::overdue), 0);

    // A second task goes to the same inbox, last, with a normal priority stored as absence.
    AddActionItemComposerViewModel second;
    second.setPage(&page);
    EXPECT_EQ(second.choices().front().meetingID, inbox->id());
    second.setDescription(QStringLiteral("Call the bank"));
    second.setPriority(QStringLiteral("normal"));
    ASSERT_TRUE(second.submit());
    const auto items = fixture.storedRecords<Meeting>().front()->actionItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.last().description, QStringLiteral("Call the bank"));
    EXPECT_EQ(items.last().priorityRaw, std::nullopt);
    EXPECT_EQ(items.last().dueDate, std::nullopt);
}

TEST(ActionItemsComposer, AFailedSaveRollsBackAndKeepsTheComposerOpen)
{
    ActionItemsFixture fixture;
    auto sync = fixture.addMeeting(QStringLiteral("Design sync"), Dates::now(),
                                   [](Meeting& m) { m.setParticipantsString(QStringLiteral("Ann Lee")); });
    MacActionItemsViewModel page;
    AddActionItemComposerViewModel composer;
    composer.setPage(&page);
    QSignalSpy committed(&composer, &AddActionItemComposerViewModel::committed);
    composer.chooseMeeting(1);
    composer.chooseAssignee(0);
    composer.setDescription(QStringLiteral("Send the deck"));
    fixture.refuseSaves(Meeting::schema());
    EXPECT_FALSE(composer.submit());
    EXPECT_EQ(committed.count(), 0);
    EXPECT_TRUE(composer.errorMessage().contains(QStringLiteral("disk full")));
    EXPECT_TRUE(sync->actionItems().isEmpty());
    EXPECT_FALSE(fixture.context().hasChanges());

    fixture.allowSaves(Meeting::schema());
    ASSERT_TRUE(composer.submit());
    EXPECT_TRUE(composer.errorMessage().isEmpty());
    const auto stored = fixture.storedRecords<Meeting>().front()->actionItems();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front().assignee, QStringLiteral("Ann Lee"));
}

// --- The action item row ---------------------------------------------------------------------------

namespace {

struct RowFixture : ActionItemsFixture {
    std::shared_ptr<Meeting> meeting;
    ActionItem extracted = item(QStringLiteral("Send deck"));
    MacActionItemRowViewModel row;

    RowFixture()
    {
        meeting = addMeeting(QStringLiteral("Design sync"), Dates::now(), [&](Meeting& m) {
            m.setParticipantsString(QStringLiteral("Ann Lee, Bo Chen"));
            m.setAttendeeEmails({{QStringLiteral("Ann Lee"), QStringLiteral("ann@example.com")}});
            m.setActionItems({extracted, item(QStringLiteral("Other"))});
        });
        row.setMeetingID(uuidText(meeting->id()));
        row.setItemID(uuidText(extracted.id));
    }
    // An edit is written on the store's writer thread: the store is read once it is written.
    void waitForWrite() { EXPECT_TRUE(waitUntil([&] { return !context().isSavingInBackground(); }, 60'000)); }
    std::optional<ActionItem> stored()
    {
        waitForWrite();
        return storedItem(*this, meeting->id(), extracted.id);
    }
    QList<std::shared_ptr<ActionItemEdit>> edits()
    {
        waitForWrite();
        return storedRecords<ActionItemEdit>();
    }
};

QStringList chipTexts(const MacActionItemRowViewModel& row)
{
    QStringList texts;
    for (const QVariant& chip : row.chips())
        texts.append(chip.toMap().value(QStringLiteral("icon")).toString() + u' ' + chip.toMap().value(QStringLiteral("text")).toString());
    return texts;
}

}  // namespace

TEST(ActionItemRow, CompletionIsSavedAndReadBack)
{
    RowFixture fixture;
    auto& row = fixture.row;
    ASSERT_TRUE(row.exists());
    EXPECT_EQ(row.completionToolTip(), QStringLiteral("Mark as done"));
    row.toggleCompletion();
    // Shown at once and written on the store's writer thread: the click does not wait for the
    // disk's flush, even for a list of two.
    EXPECT_TRUE(fixture.context().isSavingInBackground());
    EXPECT_TRUE(row.isCompleted());
    EXPECT_EQ(row.completionSymbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(row.cardState(), QStringLiteral("completed"));
    EXPECT_EQ(row.completionToolTip(), QStringLiteral("Mark as not done"));
    auto stored = fixture.stored();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isCompleted);
    EXPECT_EQ(stored->completedAt, Dates::now());
    // A completed item cannot be edited.
    row.beginEditing();
    EXPECT_FALSE(row.isEditing());
    row.toggleCompletion();
    stored = fixture.stored();
    EXPECT_FALSE(stored->isCompleted);
    EXPECT_EQ(stored->completedAt, std::nullopt);
}

TEST(ActionItemRow, EditsAreSavedAndLearnedFromOnlyWhenTheyChangeSomething)
{
    RowFixture fixture;
    auto& row = fixture.row;
    struct Case {
        const char* draft;
        const char* storedAfter;
        int edits;
    };
    const Case cases[] = {
        {"Send deck", "Send deck", 0},                                   // unchanged
        {"  Send deck \n", "Send deck", 0},                              // unchanged once trimmed
        {"   ", "Send deck", 0},                                         // blank keeps the old text
        {"Send the final deck to Priya", "Send the final deck to Priya", 1},  // first edit: extracted
        {"Send the final deck to Priya and Bo today", "Send the final deck to Priya and Bo today", 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.draft);
        row.beginEditing();
        ASSERT_TRUE(row.isEditing());
        row.setDraftDescription(QString::fromUtf8(test.draft));
        row.commitDescriptionEdit();
        EXPECT_FALSE(row.isEditing());
        EXPECT_EQ(fixture.stored()->description, QString::fromUtf8(test.storedAfter));
        EXPECT_EQ(row.itemDescription(), QString::fromUtf8(test.storedAfter));
        EXPECT_EQ(fixture.edits().size(), test.edits);
    }
    auto edits = fixture.edits();
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a->afterDescription().size() < b->afterDescription().size(); });
    EXPECT_EQ(edits[0]->beforeDescription(), QStringLiteral("Send deck"));
    EXPECT_TRUE(edits[0]->wasAIExtracted());
    EXPECT_FALSE(edits[1]->wasAIExtracted());
    EXPECT_EQ(edits[0]->meetingId(), fixture.meeting->id());
    EXPECT_EQ(edits[0]->actionItemId(), fixture.extracted.id);
    EXPECT_TRUE(fixture.stored()->isUserCuratedRaw.value_or(false));
}

TEST(ActionItemRow, AnItemThatVanishedIsNeitherEditedNorLearnedFrom)
{
    RowFixture fixture;
    auto& row = fixture.row;
    row.beginEditing();
    row.setDraftDescription(QStringLiteral("Send the final deck to Priya"));
    // Another view removes the item while the editor is open, without saving yet.
    fixture.meeting->dismissActionItem(fixture.extracted.id);
    row.commitDescriptionEdit();
    EXPECT_TRUE(fixture.edits().isEmpty());
    fixture.context().save();
    EXPECT_FALSE(row.exists());
    EXPECT_EQ(fixture.stored(), std::nullopt);

    // The assignee picker guards the same way.
    const QUuid otherID = fixture.meeting->actionItems().front().id;
    MacActionItemRowViewModel other;
    other.setMeetingID(uuidText(fixture.meeting->id()));
    other.setItemID(uuidText(otherID));
    ASSERT_TRUE(other.exists());
    fixture.meeting->dismissActionItem(otherID);
    other.setDraftAssignee(QStringLiteral("Ann Lee"));
    other.commitTypedAssignee();
    EXPECT_TRUE(fixture.edits().isEmpty());
}

TEST(ActionItemRow, DueDatePriorityAndChips)
{
    RowFixture fixture;
    auto& row = fixture.row;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    EXPECT_TRUE(row.chips().isEmpty());
    EXPECT_FALSE(row.hasDueDate());
    EXPECT_EQ(QDate(row.pickerYear(), row.pickerMonth(), row.pickerDay()), Dates::now().toTimeZone(zone).date().addDays(1));

    // "Today" means the end of today: the chip reads Today in the accent, not the red warning.
    row.setShowDatePopover(true);
    row.setDueInDays(0);
    EXPECT_TRUE(row.showDatePopover());
    EXPECT_EQ(fixture.stored()->dueDate, ActionItems::endOfDayAfter(Dates::now(), 0));
    EXPECT_EQ(chipTexts(row), QStringList{"calendar Today"});
    EXPECT_FALSE(row.isOverdue());

    row.pickDueDay(2020, 2, 3);
    EXPECT_EQ(fixture.stored()->dueDate, QDateTime(QDate(2020, 2, 3), QTime(23, 59, 59), zone).toUTC());
    EXPECT_TRUE(row.isOverdue());
    EXPECT_EQ(row.cardState(), QStringLiteral("overdue"));
    EXPECT_EQ(chipTexts(row).value(0).section(u' ', 0, 0), QStringLiteral("exclamationmark.triangle.fill"));

    struct Priority {
        const char* raw;
        std::optional<QString> stored;
        const char* chip;
    };
    for (const Priority& test : {Priority{"high", QStringLiteral("high"), "exclamationmark.circle.fill High"},
                                 Priority{"low", QStringLiteral("low"), "arrow.down.circle Low"},
                                 Priority{"normal", std::nullopt, nullptr}}) {
        SCOPED_TRACE(test.raw);
        row.setPriority(QString::fromLatin1(test.raw));
        EXPECT_EQ(fixture.stored()->priorityRaw, test.stored);
        EXPECT_EQ(row.priority(), QString::fromLatin1(test.raw));
        EXPECT_EQ(chipTexts(row).size(), test.chip ? 2 : 1);
        if (test.chip) {
            EXPECT_EQ(chipTexts(row).last(), QString::fromLatin1(test.chip));
        }
    }

    row.clearDueDate();
    EXPECT_FALSE(row.showDatePopover());
    EXPECT_EQ(fixture.stored()->dueDate, std::nullopt);
    EXPECT_TRUE(row.chips().isEmpty());
}

TEST(ActionItemRow, AssigneesFromAttendeesAndTypedNames)
{
    RowFixture fixture;
    auto& row = fixture.row;
    const auto names = [&] {
        QStringList list;
        for (const QVariantMap& person : row.attendees()->rows())
            list.append(person.value(QStringLiteral("name")).toString() + (person.value(QStringLiteral("isCurrent")).toBool() ? "*" : ""));
        return list;
    };
    // Read while the picker shows only: every row of a meeting of thousands would hold them all.
    EXPECT_FALSE(row.hasAttendees());
    EXPECT_EQ(names(), QStringList());

    row.openAssigneePicker();
    EXPECT_TRUE(row.showAssigneePopover());
    EXPECT_TRUE(row.showsHoverBar());
    EXPECT_TRUE(row.hasAttendees());
    EXPECT_EQ(names(), (QStringList{"Ann Lee", "Bo Chen"}));
    EXPECT_EQ(row.attendees()->get(0).value(QStringLiteral("email")).toString(), QStringLiteral("ann@example.com"));
    row.chooseAttendee(1);
    EXPECT_FALSE(row.showAssigneePopover());
    EXPECT_FALSE(row.hasAttendees());
    EXPECT_EQ(fixture.stored()->assignee, QStringLiteral("Bo Chen"));
    row.openAssigneePicker();
    EXPECT_EQ(names(), (QStringList{"Ann Lee", "Bo Chen*"}));
    EXPECT_EQ(chipTexts(row), QStringList{"person.fill Bo Chen"});
    // Picking the current one again unassigns.
    row.chooseAttendee(1);
    EXPECT_EQ(fixture.stored()->assignee, std::nullopt);
    // A typed name is trimmed; the same name again reports nothing more.
    row.openAssigneePicker();
    row.setDraftAssignee(QStringLiteral("  Dana Ruiz  "));
    row.commitTypedAssignee();
    EXPECT_EQ(fixture.stored()->assignee, QStringLiteral("Dana Ruiz"));
    row.openAssigneePicker();
    EXPECT_EQ(row.draftAssignee(), QStringLiteral("Dana Ruiz"));
    row.commitTypedAssignee();
    row.unassign();
    EXPECT_EQ(fixture.stored()->assignee, std::nullopt);

    // Four reported changes: to Bo, to nobody, to Dana, to nobody; the first from an untouched
    // item, the rest from a curated one.
    auto edits = fixture.edits();
    ASSERT_EQ(edits.size(), 4);
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a->editedAt() < b->editedAt(); });
    int extracted = 0;
    for (const auto& edit : edits)
        extracted += edit->wasAIExtracted() ? 1 : 0;
    EXPECT_EQ(extracted, 1);
    QSet<QString> afters;
    for (const auto& edit : edits)
        afters.insert(edit->afterAssignee());
    EXPECT_EQ(afters, (QSet<QString>{"Bo Chen", "", "Dana Ruiz"}));
}

TEST(ActionItemRow, DeletingRemembersTheItemAndFailedSavesRollBack)
{
    RowFixture fixture;
    auto& row = fixture.row;
    fixture.refuseSaves(Meeting::schema());
    row.toggleCompletion();
    ASSERT_TRUE(waitUntil([&] { return !row.errorMessage().isEmpty(); }, 60'000));
    EXPECT_TRUE(row.errorMessage().contains(QStringLiteral("disk full")));
    EXPECT_FALSE(row.isCompleted());
    EXPECT_FALSE(fixture.meeting->actionItems().front().isCompleted);
    EXPECT_FALSE(fixture.context().hasChanges());
    row.dismissError();
    fixture.allowSaves(Meeting::schema());

    row.setShowDeleteConfirm(true);
    row.deleteItem();
    EXPECT_FALSE(row.showDeleteConfirm());
    EXPECT_FALSE(row.exists());
    EXPECT_EQ(fixture.stored(), std::nullopt);
    const auto stored = fixture.storedRecords<Meeting>().front();
    EXPECT_EQ(stored->actionItems().size(), 1);
    EXPECT_EQ(stored->dismissedActionItemSignatures(), QStringList{"send deck"});
}

namespace {

// A meeting of a backlog longer than a list whose text is stored with each edit: its second
// task is done, the others open; one row over each of the first three.
struct LongListFixture : ActionItemsFixture {
    std::shared_ptr<Meeting> meeting;
    QList<ActionItem> items;
    MacActionItemRowViewModel rows[3];

    LongListFixture()
    {
        for (qsizetype at = 0; at < Meeting::actionItemsEncodedLaterAbove + 100; ++at)
            items.append(item(QStringLiteral("Backlog ticket %1").arg(at), [&](ActionItem& value) {
                value.isCompleted = at == 1;
                if (at == 1)
                    value.completedAt = Dates::now();
            }));
        meeting = addMeeting(QStringLiteral("Backlog grooming"), Dates::now(), [&](Meeting& m) { m.setActionItems(items); });
        for (int at = 0; at < 3; ++at) {
            rows[at].setMeetingID(uuidText(meeting->id()));
            rows[at].setItemID(uuidText(items.at(at).id));
        }
    }
    // Each task as a fresh context reads it from the file.
    QList<ActionItem> stored()
    {
        const auto meetings = storedRecords<Meeting>();
        return meetings.isEmpty() ? QList<ActionItem>() : meetings.front()->actionItems();
    }
    bool isSaved() { return !context().hasChanges() && !meeting->actionItemsAwaitingText(); }
};

}  // namespace

// An edit of a long list shows at once and is saved once its text is made on a worker: with the
// worker pool held, the row shows the edit and nothing is stored yet; released, the save stores
// every edit made meanwhile, none overwritten by an earlier text.
TEST(ActionItemRow, AnEditOfALongListShowsAtOnceAndIsSavedWhenItsTextIsMade)
{
    struct Case {
        const char* what;
        std::function<void(LongListFixture&)> edit;
        // Shown at once, and once saved: the first three tasks' completion and texts.
        QList<bool> completed;
        QStringList texts;
        // Another save stores the edit with it, at once.
        bool savedAtOnce = false;
        // What the file holds before the worker is let go (none: the tasks as they were).
        std::optional<QList<bool>> storedCompletedAtOnce = std::nullopt;
    };
    const QStringList untouched{"Backlog ticket 0", "Backlog ticket 1", "Backlog ticket 2"};
    const Case cases[] = {
        {"complete", [](LongListFixture& f) { f.rows[0].toggleCompletion(); }, {true, true, false}, untouched},
        {"reopen", [](LongListFixture& f) { f.rows[1].toggleCompletion(); }, {false, false, false}, untouched},
        {"edit a text while the worker encodes the completion",
         [](LongListFixture& f) {
             f.rows[0].toggleCompletion();
             f.rows[2].beginEditing();
             f.rows[2].setDraftDescription(QStringLiteral("Close ticket 2 with the vendor"));
             f.rows[2].commitDescriptionEdit();
         },
         {true, true, false},
         {"Backlog ticket 0", "Backlog ticket 1", "Close ticket 2 with the vendor"},
         // The correction is learned from first, and that save stores the completion.
         false,
         QList<bool>{true, true, false}},
        {"complete, then reopen while the worker encodes",
         [](LongListFixture& f) {
             f.rows[0].toggleCompletion();
             f.rows[0].toggleCompletion();
         },
         {false, true, false},
         untouched},
        {"another view saves the meeting while the worker encodes",
         [](LongListFixture& f) {
             f.rows[0].toggleCompletion();
             f.meeting->setNotes(QStringLiteral("Agenda"));
             f.context().save();
         },
         {true, true, false},
         untouched,
         true,
         QList<bool>{true, true, false}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        LongListFixture fixture;
        const auto shown = [&] {
            QList<bool> completed;
            QStringList texts;
            for (const auto& row : fixture.rows) {
                completed.append(row.isCompleted());
                texts.append(row.itemDescription());
            }
            return std::pair(completed, texts);
        };
        const auto first3 = [](const QList<ActionItem>& items) {
            QList<bool> completed;
            QStringList texts;
            for (qsizetype at = 0; at < 3 && at < items.size(); ++at) {
                completed.append(items.at(at).isCompleted);
                texts.append(items.at(at).description);
            }
            return std::pair(completed, texts);
        };
        {
            test::HeldThreadPool held;
            test.edit(fixture);
            EXPECT_EQ(shown(), std::pair(test.completed, test.texts));
            EXPECT_EQ(first3(fixture.meeting->actionItems()), std::pair(test.completed, test.texts));
            EXPECT_EQ(fixture.isSaved(), test.savedAtOnce);
            EXPECT_EQ(first3(fixture.stored()), std::pair(test.storedCompletedAtOnce.value_or(QList<bool>{false, true, false}), untouched));
            EXPECT_EQ(fixture.meeting->actionItems().size(), fixture.items.size());
        }
        ASSERT_TRUE(waitUntil([&] { return fixture.isSaved(); }, 60'000));
        EXPECT_EQ(shown(), std::pair(test.completed, test.texts));
        const QList<ActionItem> stored = fixture.stored();
        EXPECT_EQ(first3(stored), std::pair(test.completed, test.texts));
        ASSERT_EQ(stored.size(), fixture.items.size());
        // The meeting keeps the list it holds as the one its stored text reads back to.
        EXPECT_EQ(fixture.meeting->actionItems(), stored);
        for (const auto& row : fixture.rows)
            EXPECT_EQ(row.errorMessage(), QString());
    }
}

// A save of a long list's edit that fails is rolled back and shown, as a short list's is: the row
// and the meeting show what is stored, and the next edit is saved.
TEST(ActionItemRow, AFailedSaveOfALongListIsRolledBackAndShown)
{
    LongListFixture fixture;
    auto& row = fixture.rows[0];
    fixture.refuseSaves(Meeting::schema());
    row.toggleCompletion();
    EXPECT_TRUE(row.isCompleted());
    ASSERT_TRUE(waitUntil([&] { return !row.errorMessage().isEmpty(); }, 60'000));
    EXPECT_TRUE(row.errorMessage().contains(QStringLiteral("disk full")));
    EXPECT_FALSE(row.isCompleted());
    EXPECT_FALSE(fixture.meeting->actionItems().front().isCompleted);
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_EQ(fixture.meeting->actionItems().size(), fixture.items.size());

    row.dismissError();
    fixture.allowSaves(Meeting::schema());
    row.toggleCompletion();
    ASSERT_TRUE(waitUntil([&] { return fixture.isSaved(); }, 60'000));
    EXPECT_TRUE(row.isCompleted());
    EXPECT_TRUE(fixture.stored().front().isCompleted);
    EXPECT_EQ(row.errorMessage(), QString());
}

// On a full disk, the unsaved edits of one meeting (its title and the notes pasted into it,
// waiting for the autosave's next try) and a task completed in another meeting: the task's save
// fails and is undone alone, with a message in the user's words; the first meeting's edits stay,
// and once there is room the autosave writes them, and the undone task stays open. The task is
// written on the store's writer thread, over a connection of its own that a page limit set here
// would not hold: a trigger refuses every write of a meeting with the reason a full disk gives.
TEST(ActionItemRow, OnAFullDiskAFailedTaskIsUndoneAloneAndTheOtherMeetingsEditsAreSavedOnceThereIsRoom)
{
    ActionItemsFixture fixture;
    fixture.context().setAutosaveEnabled(true);
    auto budget = fixture.addMeeting(QStringLiteral("Budget"), Dates::now());
    const ActionItem deck = item(QStringLiteral("Send deck"));
    auto design = fixture.addMeeting(QStringLiteral("Design sync"), Dates::now(), [&](Meeting& m) { m.setActionItems({deck}); });
    MacActionItemRowViewModel row;
    row.setMeetingID(uuidText(design->id()));
    row.setItemID(uuidText(deck.id));
    ASSERT_TRUE(row.exists());

    SqliteDatabase& database = fixture.store->container().database();
    database.execute(QStringLiteral("CREATE TRIGGER full_disk BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")
                         .arg(ModelContainer::tableName(Meeting::schema())));
    QSignalSpy autosaveFailed(&fixture.context(), &DataContext::autosaveFailed);
    const QString notes = QStringLiteral("Figures from finance. ").repeated(2000);
    budget->setTitle(QStringLiteral("Budget review: Q3 numbers"));
    budget->setNotes(notes);
    ASSERT_TRUE(autosaveFailed.wait(20000));
    EXPECT_EQ(autosaveFailed.front().front().toString(), QStringLiteral("the disk is full"));

    row.toggleCompletion();
    ASSERT_TRUE(waitUntil([&] { return !row.errorMessage().isEmpty(); }, 60'000));
    EXPECT_EQ(row.errorMessage(), QStringLiteral("Couldn't save the action item: the disk is full. The change was undone."));
    EXPECT_FALSE(row.isCompleted());
    EXPECT_FALSE(design->actionItems().front().isCompleted);
    EXPECT_FALSE(fixture.context().hasChanges(*design));
    EXPECT_EQ(budget->title(), QStringLiteral("Budget review: Q3 numbers")) << "the other meeting's edit stays";
    EXPECT_TRUE(fixture.context().hasChanges(*budget));

    database.execute(QStringLiteral("DROP TRIGGER full_disk"));
    ASSERT_TRUE(waitUntil([&] { return !fixture.context().hasChanges(); }, 10 * DataContext::saveRetryIntervalMs));
    for (const auto& stored : fixture.storedRecords<Meeting>()) {
        if (stored->id() == budget->id()) {
            EXPECT_EQ(stored->title(), QStringLiteral("Budget review: Q3 numbers"));
            EXPECT_TRUE(stored->notes() == notes) << "the pasted notes, whole";
        } else {
            ASSERT_EQ(stored->actionItems().size(), 1);
            EXPECT_FALSE(stored->actionItems().front().isCompleted);
        }
    }
    EXPECT_TRUE(fixture.context().saveError().isEmpty());
}

TEST(ActionItemRow, MeetingContextLine)
{
    ActionItemsFixture fixture;
    const QDateTime start(QDate(2026, 3, 10), QTime(15, 30), Qt::LocalTime);
    const auto blank = fixture.addMeeting(QStringLiteral("   "), std::nullopt, [](Meeting& m) { m.setActionItems({item(QStringLiteral("a"))}); });
    const auto dated = fixture.addMeeting(QStringLiteral(" "), start.toUTC(), [](Meeting& m) {
        m.setClientName(QStringLiteral("Northwind"));
        m.setActionItems({item(QStringLiteral("b"))});
    });
    MacActionItemRowViewModel first;
    first.setShowMeetingContext(true);
    first.setMeetingID(uuidText(blank->id()));
    first.setItemID(uuidText(blank->actionItems().front().id));
    EXPECT_EQ(first.contextMeetingLabel(), QStringLiteral("Untitled meeting"));
    EXPECT_EQ(first.contextClientName(), QString());
    MacActionItemRowViewModel second;
    second.setMeetingID(uuidText(dated->id()));
    second.setItemID(uuidText(dated->actionItems().front().id));
    EXPECT_EQ(second.contextMeetingLabel(), DateFormat::withSkeleton(start, QStringLiteral("yMMMdjmm")));
    EXPECT_EQ(second.contextClientColor(), colorFromHex(ActionItems::clientAccentHex(QStringLiteral("Northwind"))));
    // An id the meeting does not hold shows nothing.
    MacActionItemRowViewModel missing;
    missing.setMeetingID(uuidText(dated->id()));
    missing.setItemID(uuidText(QUuid::createUuid()));
    EXPECT_FALSE(missing.exists());
}

// Each notice of a change makes the view read every property of the row again and make its chips
// anew, so the row is told only when what it shows changed; it still follows every save of its
// meeting that touches its item.
TEST(ActionItemRow, IsToldOnlyOfChangesToWhatItShows)
{
    RowFixture fixture;
    auto& row = fixture.row;
    const QUuid mine = fixture.extracted.id;
    const QUuid other = fixture.meeting->actionItems().back().id;
    const QColor orange(QStringLiteral("#FF9500"));
    const auto save = [&](const std::function<void(Meeting&)>& edit) {
        edit(*fixture.meeting);
        fixture.context().save();
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        int notices;
        const char* descriptionAfter;  // empty once the row shows nothing
        QColor dueChipColor;           // invalid: no due chip
    };
    const Case cases[] = {
        {"another item of the meeting edited and saved",
         [&] { save([&](Meeting& m) { m.updateActionItemDescription(other, QStringLiteral("Other, reworded")); }); }, 0, "Send deck", {}},
        {"the meeting's notes saved", [&] { save([](Meeting& m) { m.setNotes(QStringLiteral("Agenda")); }); }, 0, "Send deck", {}},
        {"the accent, with no due chip to take it", [&] { row.setAccent(orange); }, 0, "Send deck", {}},
        {"its item edited elsewhere", [&] { save([&](Meeting& m) { m.updateActionItemDescription(mine, QStringLiteral("Send the deck")); }); },
         1, "Send the deck", {}},
        {"its due date set elsewhere",
         [&] { save([&](Meeting& m) { m.setActionItemDueDate(mine, ActionItems::endOfDayAfter(Dates::now(), 1)); }); }, 1, "Send the deck",
         orange},
        {"the accent, which its due chip takes", [&] { row.setAccent(Theme::systemBlue()); }, 1, "Send the deck", Theme::systemBlue()},
        {"the same accent again", [&] { row.setAccent(Theme::systemBlue()); }, 0, "Send the deck", Theme::systemBlue()},
        {"its item deleted elsewhere", [&] { save([&](Meeting& m) { m.dismissActionItem(mine); }); }, 1, "", {}},
    };
    QSignalSpy notices(&row, &MacActionItemRowViewModel::itemChanged);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        notices.clear();
        test.change();
        EXPECT_EQ(notices.count(), test.notices);
        EXPECT_EQ(row.itemDescription(), QString::fromLatin1(test.descriptionAfter));
        EXPECT_EQ(row.exists(), *test.descriptionAfter != '\0');
        QColor dueChipColor;
        for (const QVariant& chip : row.chips()) {
            if (chip.toMap().value(QStringLiteral("icon")).toString() == u"calendar")
                dueChipColor = chip.toMap().value(QStringLiteral("color")).value<QColor>();
        }
        EXPECT_EQ(dueChipColor, test.dueChipColor);
    }
}
