// The rules of the Action Items and Commitments pages as pure functions over plain values: which
// filters an item passes on both sides of each time boundary, the search, the counts, the
// client and meeting groups with their order and colours, the empty state's texts, the day-end
// due dates, the row's due labels, the "me" rule and the commitment filters, counts and looks.
// Each table row is one case; add a row to add a case.
#include "models/Commitment.h"
#include "platform/DateFormat.h"
#include "platform/Text.h"
#include "support/FullThreadPool.h"
#include "views/actionitems/ActionItemsDerivation.h"
#include "views/actionitems/CommitmentRules.h"
#include "views/actionitems/MacActionItemRowViewModel.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

using Filter = ActionItemsFilter;

// Noon today in the local zone.
QDateTime noonToday()
{
    // Noon leaves twelve hours on both sides, so the cases that add or take off an hour stay
    // within the same local day whatever the time at which the tests run. The result is in UTC
    // like the other times handed to the rules.
    return QDateTime(QDate::currentDate(), QTime(12, 0), Qt::LocalTime).toUTC();
}

// Builds the plain value the rules work on, with a new id per call so that two meetings of the
// same title stay distinct. The default creation time is a fixed moment, which keeps the order of
// meetings without a start time independent of the day of the run.
ActionItemsMeetingPointer meeting(const QString& title, const QString& client, const QList<ActionItem>& items,
                                  const std::optional<QDateTime>& start = std::nullopt,
                                  const QDateTime& created = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC))
{
    ActionItemsMeeting value;
    value.id = QUuid::createUuid();
    value.title = title;
    value.clientName = client;
    value.startTime = start;
    value.createdAt = created;
    value.items = items;
    // The lowercased texts are separate fields that nothing here derives from the originals. They
    // must be filled together with them, or a search would look at text that doesn't match what is
    // shown.
    value.lowercasedTitle = Text::lowercased(title);
    value.lowercasedClientName = Text::lowercased(client);
    // The two lists run parallel to the items: entry i belongs to item i. An item without an
    // assignee therefore adds an empty string instead of being skipped, which would shift the
    // entries of the items after it.
    for (const ActionItem& item : items) {
        value.lowercasedDescriptions.append(Text::lowercased(item.description));
        value.lowercasedAssignees.append(item.assignee ? Text::lowercased(*item.assignee) : QString());
    }
    // Shared and const, so that pairs and groups can point at one meeting and name an item by its
    // index, with no risk of the list changing under them.
    return std::make_shared<const ActionItemsMeeting>(value);
}

// An item with the two fields the time filters depend on; std::nullopt leaves it undated.
ActionItem due(const QString& description, const std::optional<QDateTime>& dueDate, bool completed = false)
{
    ActionItem item = ActionItem::make(description);
    item.dueDate = dueDate;
    item.isCompleted = completed;
    return item;
}

// Keeps the order of the pairs, so a comparison with an expected list checks the order as well as
// the choice of items.
QStringList descriptions(const QList<ActionItemPair>& pairs)
{
    QStringList list;
    for (const auto& pair : pairs)
        list.append(pair.item().description);
    return list;
}

// Asks about all the filters and collects the ones that accept the item. Comparing the whole set
// catches a filter that passes an item it should refuse, not just one that refuses an item it
// should pass.
QSet<Filter> filtersPassed(const ActionItem& item, const ActionItemsClock& clock)
{
    QSet<Filter> passed;
    for (const Filter filter : ActionItemsFilters::allCases()) {
        if (ActionItems::passesFilter(item, filter, clock))
            passed.insert(filter);
    }
    return passed;
}

}  // namespace

// Pins both ends of the time filters: overdue ends just before now, today covers the whole
// calendar day, and this week runs from now to the same clock time seven days on, both ends
// included.
TEST(ActionItemsFilters, EachItemPassesExactlyItsFilters)
{
    const QDateTime now = noonToday();
    const ActionItemsClock clock = ActionItemsClock::at(now);
    // The seven days are added in local time, so the clock time stays noon even when the clocks
    // change in between; adding 7 * 24 hours in UTC would land an hour off in such a week.
    const QDateTime weekEnd = now.toLocalTime().addDays(7).toUTC();
    struct Case {
        const char* name;
        ActionItem item;
        QSet<Filter> filters;
    };
    // An item due at 11:00 is overdue and due today at once, but no longer part of this week,
    // which starts at 12:00. One due at exactly 12:00 is not yet overdue. Completion outweighs the
    // date: a completed item passes All and Completed and none of the time filters.
    const Case cases[] = {
        {"due earlier today", due("a", now.addSecs(-3600)), {Filter::all, Filter::open, Filter::overdue, Filter::today}},
        {"due later today", due("b", now.addSecs(3600)), {Filter::all, Filter::open, Filter::today, Filter::thisWeek}},
        {"due exactly now", due("c", now), {Filter::all, Filter::open, Filter::today, Filter::thisWeek}},
        {"due at the week's end", due("d", weekEnd), {Filter::all, Filter::open, Filter::thisWeek}},
        {"due a second after the week's end", due("e", weekEnd.addSecs(1)), {Filter::all, Filter::open}},
        {"due at the end of today", due("f", ActionItems::endOfDayAfter(now, 0)),
         {Filter::all, Filter::open, Filter::today, Filter::thisWeek}},
        {"due yesterday", due("g", now.addDays(-1)), {Filter::all, Filter::open, Filter::overdue}},
        {"completed, due in the past", due("h", now.addDays(-3), true), {Filter::all, Filter::completed}},
        {"completed, due today", due("i", now.addSecs(60), true), {Filter::all, Filter::completed}},
        {"open without due date", due("j", std::nullopt), {Filter::all, Filter::open}},
        {"completed without due date", due("k", std::nullopt, true), {Filter::all, Filter::completed}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(filtersPassed(test.item, clock), test.filters);
    }
}

// The raw value doubles as the text on the chip, so renaming a chip also changes what fromRawValue
// accepts.
TEST(ActionItemsFilters, RawValuesAreTheChipTitlesInChipOrder)
{
    QStringList raws;
    for (const Filter filter : ActionItemsFilters::allCases())
        raws.append(ActionItemsFilters::rawValue(filter));
    EXPECT_EQ(raws, (QStringList{"All", "Open", "Overdue", "Today", "This Week", "Completed"}));
    // Reading back is an exact match: another letter case or an empty text gives no filter, and
    // the caller has to choose a fallback.
    EXPECT_EQ(ActionItemsFilters::fromRawValue(u"This Week"), Filter::thisWeek);
    EXPECT_EQ(ActionItemsFilters::fromRawValue(u"this week"), std::nullopt);
    EXPECT_EQ(ActionItemsFilters::fromRawValue(u""), std::nullopt);
}

// A match in the title or client of a meeting brings in all its items, while a match in a
// description or assignee brings in that item alone. The filter then still applies to what the
// search found.
TEST(ActionItemsSearch, MatchesItemsAndWholeMeetingsAndLeavesCountsAlone)
{
    const QDateTime now = noonToday();
    const ActionItemsClock clock = ActionItemsClock::at(now);
    // The assignee's name appears in no title, client or description, so the search for "priya"
    // can succeed through the assignee alone.
    ActionItem assigned = ActionItem::make(QStringLiteral("Send the deck"), QStringLiteral("Priya Shah"));
    const QList<ActionItemsMeetingPointer> meetings{
        meeting(QStringLiteral("Quarterly review"), QStringLiteral("  Northwind Traders "),
                {ActionItem::make(QStringLiteral("Book the room")), due("Draft the budget", std::nullopt, true)}),
        meeting(QStringLiteral("Design sync"), QString(), {assigned, ActionItem::make(QStringLiteral("Update Figma"))}),
    };
    const auto all = ActionItems::allItems(meetings);
    struct Case {
        const char* searchText;
        Filter filter;
        QStringList found;
    };
    // The expected lists are in the order of the meetings and then of their items. "northwind"
    // finds two items under All but one under Open, because "Draft the budget" is completed;
    // "design" finds both items of its meeting although neither description contains the word.
    const Case cases[] = {
        {"", Filter::open, {"Book the room", "Send the deck", "Update Figma"}},
        // Capitals and spaces around the text: every item of the client's meeting, whatever its text.
        {"  NORTHWIND  ", Filter::all, {"Book the room", "Draft the budget"}},
        {"northwind", Filter::open, {"Book the room"}},
        {"priya", Filter::all, {"Send the deck"}},
        {"design", Filter::all, {"Send the deck", "Update Figma"}},
        {"figma", Filter::all, {"Update Figma"}},
        // Blanks alone search nothing.
        {"   ", Filter::all, {"Book the room", "Draft the budget", "Send the deck", "Update Figma"}},
        {"zanzibar", Filter::all, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.searchText);
        // The typed text goes through searchQuery first, which takes care of the capitals and
        // outer spaces; filteredItems is given the prepared query, not the raw text.
        const auto found = ActionItems::filteredItems(all, test.filter, ActionItems::searchQuery(QString::fromUtf8(test.searchText)), clock);
        EXPECT_EQ(descriptions(found), test.found);
    }
    // Chip counts never see the search.
    EXPECT_EQ(ActionItems::count(all, Filter::all, clock), 4);
    // Of the four items three are open; "Draft the budget" is the completed one.
    EXPECT_EQ(ActionItems::count(all, Filter::open, clock), 3);
    EXPECT_EQ(ActionItems::count(all, Filter::completed, clock), 1);
    // All chips counted in one pass give each filter's own count.
    const auto counts = ActionItems::counts(all, clock);
    // The result is indexed by the filter's numeric value, so the enum's values have to stay
    // usable as positions in it. The single pass must agree with count() for all of them.
    for (const Filter filter : ActionItemsFilters::allCases())
        EXPECT_EQ(counts[size_t(filter)], ActionItems::count(all, filter, clock)) << qPrintable(ActionItemsFilters::rawValue(filter));
    // A zero is written out like any other number.
    EXPECT_EQ(ActionItems::countBadgeText(0, 4), QStringLiteral("0 of 4"));
}

// Sections are ordered by client name without regard to case, the meetings inside a section by
// date, and the items by their place in the meeting.
TEST(ActionItemsGroups, ClientsMeetingsAndItemsInDisplayOrder)
{
    const QDateTime day(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
    const auto first = ActionItem::make(QStringLiteral("first"));
    const auto second = ActionItem::make(QStringLiteral("second"));
    // The clients cover four keys: "acme"; "Acme", which " Acme " joins once its spaces are cut;
    // "beta corp"; and the empty key, shared by the empty name and the one made of blanks.
    const QList<ActionItemsMeetingPointer> meetings{
        meeting(QStringLiteral("Kickoff"), QStringLiteral("acme"), {ActionItem::make(QStringLiteral("lower-case acme"))}, day),
        meeting(QStringLiteral("Old sync"), QStringLiteral("Acme"), {ActionItem::make(QStringLiteral("old"))}, day.addDays(-5)),
        meeting(QStringLiteral("  "), QStringLiteral(" Acme "), {first, second}, std::nullopt, day.addDays(-1)),
        meeting(QStringLiteral("Inbox"), QString(), {ActionItem::make(QStringLiteral("stand-alone"))}),
        meeting(QStringLiteral("Beta review"), QStringLiteral("beta corp"), {ActionItem::make(QStringLiteral("beta"))}, day),
        meeting(QStringLiteral("Spaces"), QStringLiteral("   "), {ActionItem::make(QStringLiteral("blank client"))}, day),
    };
    const auto groups = ActionItems::clientGroups(ActionItems::allItems(meetings));
    QStringList names;
    for (const auto& group : groups)
        names.append(group.displayName);
    // Names differing only by spaces share a section; by letter case they do not (the order of
    // "acme" and "Acme" between themselves is not fixed). "Unassigned" comes last.
    ASSERT_EQ(names.size(), 4);
    // The first two names are compared as a set because their mutual order is open; the places of
    // the other two sections are fixed and checked by index.
    EXPECT_EQ(QSet<QString>(names.begin(), names.begin() + 2), (QSet<QString>{"Acme", "acme"}));
    EXPECT_EQ(names[2], QStringLiteral("beta corp"));
    EXPECT_EQ(names[3], QStringLiteral("Unassigned"));

    // Picks the "Acme" section from whichever of the first two places it took.
    const auto& acme = names[0] == QStringLiteral("Acme") ? groups[0] : groups[1];
    ASSERT_EQ(acme.meetings.size(), 2);
    // Newest first; a meeting without a start time is placed by its creation.
    EXPECT_EQ(acme.meetings[0].title, QStringLiteral("Untitled meeting"));
    // The blank title is shown as a placeholder. That meeting has no start and was created on 9
    // March, so it stands before "Old sync" of 5 March.
    EXPECT_EQ(acme.meetings[1].title, QStringLiteral("Old sync"));
    EXPECT_EQ(acme.meetings[0].date, day.addDays(-1));
    // Two items from the untitled meeting and one from "Old sync"; the item of lower-case "acme"
    // is counted in its own section.
    EXPECT_EQ(acme.totalCount(), 3);
    EXPECT_EQ(acme.iconName, QStringLiteral("briefcase.fill"));
    // The colour comes from the trimmed name, so " Acme " and "Acme" cannot give one section two
    // colours.
    EXPECT_EQ(acme.accentHex, ActionItems::clientAccentHex(QStringLiteral("Acme")));

    const auto& unassigned = groups[3];
    // The section is recognised by its empty key; "Unassigned" is just the name shown. It has no
    // colour of its own, hence the empty accent.
    EXPECT_EQ(unassigned.clientKey, QString());
    EXPECT_EQ(unassigned.iconName, QStringLiteral("tray"));
    EXPECT_TRUE(unassigned.accentHex.isEmpty());
    // One item from the meeting with an empty client and one from the meeting whose client is
    // three spaces.
    EXPECT_EQ(unassigned.totalCount(), 2);
}

// A block keeps positions in the meeting's item list, not copies of the items, so sorting those
// positions restores the meeting's own order.
TEST(ActionItemsGroups, ItemsFollowTheMeetingsOwnListAndOpenCounts)
{
    auto a = ActionItem::make(QStringLiteral("a"));
    auto b = ActionItem::make(QStringLiteral("b"));
    b.isCompleted = true;
    auto c = ActionItem::make(QStringLiteral("c"));
    const auto shared = meeting(QStringLiteral("Sync"), QStringLiteral("Acme"), {a, b, c});
    // Pairs handed over in another order come back in the meeting's order.
    const QList<ActionItemPair> pairs{{shared, 2}, {shared, 0}, {shared, 1}};
    const auto groups = ActionItems::clientGroups(pairs);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].meetings[0].itemIndexes, (QList<qsizetype>{0, 1, 2}));
    // Three items less the completed "b".
    EXPECT_EQ(groups[0].openCount(), 2);
}

TEST(ActionItemsGroups, AFilterOrSearchPicksFromTheGroupsOfEveryItem)
{
    // The page groups every item once and picks what a filter and search keep from those groups:
    // that must be what grouping the kept items gives, for every filter and search.
    const QDateTime now = noonToday();
    // One clock serves both ways of getting the groups; with two readings, an item due right at a
    // bound could fall on different sides and the results would differ for no real reason.
    const ActionItemsClock clock = ActionItemsClock::at(now);
    const QDateTime day(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
    // The same item value stands twice in one meeting below. Both entries have to survive grouping
    // and picking, so they must be told apart by position and not by content.
    auto repeated = ActionItem::make(QStringLiteral("repeated budget line"));
    const QList<ActionItemsMeetingPointer> meetings{
        meeting(QStringLiteral("Budget review"), QStringLiteral("Acme"),
                {due("Send the numbers", now.addSecs(-3600)), due("Book the room", now.addSecs(3600), true)}, day),
        meeting(QStringLiteral("Old sync"), QStringLiteral(" Acme "), {due("Budget draft", now.addDays(3)), repeated, repeated},
                day.addDays(-5)),
        meeting(QStringLiteral("Design sync"), QString(), {ActionItem::make(QStringLiteral("Update Figma"), QStringLiteral("Priya"))},
                std::nullopt, day.addDays(-1)),
        meeting(QStringLiteral("Kickoff"), QStringLiteral("beta corp"), {due("Plan the budget", now), due("Hire", std::nullopt, true)},
                day.addDays(-2)),
        meeting(QStringLiteral("Empty"), QStringLiteral("Gamma"), {}),
    };
    // Flattens groups into lines of text: '#' for a client with its colour and its total and open
    // counts, '@' for a meeting with its date, then the item descriptions. Comparing two such
    // lists checks content, counts and order together, and a failure prints readable lines.
    const auto describe = [](const QList<ActionItemsClientGroup>& groups) {
        QStringList lines;
        for (const auto& group : groups) {
            lines.append(u'#' + group.displayName + u' ' + group.accentHex + u' ' + QString::number(group.totalCount()) + u'/'
                         + QString::number(group.openCount()));
            for (const auto& block : group.meetings) {
                lines.append(u'@' + block.title + u' ' + block.date->toString(Qt::ISODate));
                // Goes through the stored positions back to the meeting, so a wrong index shows up
                // as a wrong description.
                for (const qsizetype index : block.itemIndexes)
                    lines.append(block.meeting->items[index].description);
            }
        }
        return lines;
    };
    // Compares the two routes for one catalog: filter the flat items and group what is left, or
    // group first and pick from the groups. The first route is the reference.
    const auto expectPicksAsGrouping = [&](const ActionItemsCatalog& catalog) {
        for (const Filter filter : ActionItemsFilters::allCases()) {
            // The words reach different fields: "acme" a client, "priya" an assignee, "sync"
            // titles, "the" and "budget" descriptions or titles. "BUDGET  " needs preparing before
            // it can match, and "zanzibar" has to leave no groups at all.
            for (const char* text : {"", "budget", "BUDGET  ", "acme", "priya", "sync", "the", "zanzibar"}) {
                SCOPED_TRACE(qPrintable(ActionItemsFilters::rawValue(filter) + u' ' + QString::fromUtf8(text)));
                const QString query = ActionItems::searchQuery(QString::fromUtf8(text));
                const auto kept = ActionItems::filteredItems(ActionItems::allItems(catalog.meetings), filter, query, clock);
                // Starts at a value no count can have. A pick that forgot to report its count
                // would otherwise pass unnoticed whenever nothing is kept and the right answer is
                // 0.
                qsizetype shown = -1;
                const auto picked = ActionItems::passingGroups(catalog.groups, filter, query, clock, &shown);
                EXPECT_EQ(describe(picked), describe(ActionItems::clientGroups(kept)));
                EXPECT_EQ(shown, kept.size());
            }
        }
    };
    const ActionItemsCatalog catalog = ActionItemsCatalog::of(meetings);
    // 2 + 3 + 1 + 2 + 0 items. The meeting without items adds nothing to the count, and as no item
    // names its client, the picked groups must not contain a "Gamma" section either.
    ASSERT_EQ(catalog.itemCount, 8);
    expectPicksAsGrouping(catalog);

    // Thousands of meetings are grouped and picked from on several cores: the same sections,
    // meetings and items in the same order as a few grouped on one.
    QList<ActionItemsMeetingPointer> many;
    // 700 copies of five meetings make 3500 meetings with 5600 items.
    for (int copy = 0; copy < 700; ++copy) {
        for (const auto& original : meetings) {
            ActionItemsMeeting value = *original;
            // A new id makes the copy a meeting of its own; with the original's id, copies could
            // be taken for one meeting.
            value.id = QUuid::createUuid();
            value.title += QString::number(copy);
            // Changed together with the title, so that the searched text still matches the shown
            // one.
            value.lowercasedTitle += QString::number(copy);
            // A copy starts one minute earlier than the one before it, at most 699 minutes in all,
            // so copies of a dated meeting have a definite order. The copies of "Design sync" have
            // no start and share one creation time; among these equal dates both routes must
            // settle on the same order.
            value.startTime = value.startTime ? std::optional(value.startTime->addSecs(-60 * copy)) : std::nullopt;
            many.append(std::make_shared<const ActionItemsMeeting>(value));
        }
    }
    expectPicksAsGrouping(ActionItemsCatalog::of(many));
}

// The page groups and picks on a worker when it first reads thousands of meetings, and the
// grouping and the picking spread over the pool themselves: with every pool thread doing so at
// once, each must finish, none waiting for work queued behind the others.
TEST(ActionItemsGroups, GroupingFinishesWithEveryPoolThreadGroupingAtOnce)
{
    // 3000 meetings over three clients, 1000 for each, with two open items per meeting. All have
    // the same date.
    QList<ActionItemsMeetingPointer> meetings;
    for (int i = 0; i < 3000; ++i) {
        meetings.append(meeting(QStringLiteral("Meeting %1").arg(i), QStringLiteral("Client %1").arg(i % 3),
                                {ActionItem::make(QStringLiteral("Task a")), ActionItem::make(QStringLiteral("Task b"))}));
    }
    const ActionItemsClock clock = ActionItemsClock::at(noonToday());
    // Reduces a catalog to the number of items shown followed by the name and meeting count of its
    // sections. That is enough to notice lost, doubled or misplaced work without comparing 6000
    // items.
    const auto shape = [&](const ActionItemsCatalog& catalog) {
        qsizetype shown = 0;
        const auto picked = ActionItems::passingGroups(catalog.groups, Filter::all, QString(), clock, &shown);
        QStringList lines{QString::number(shown)};
        for (const auto& group : picked)
            lines.append(group.displayName + u' ' + QString::number(group.meetings.size()));
        return lines;
    };
    // Worked out on this thread before the pool is filled, as the result the concurrent runs are
    // compared with.
    const QStringList expected = shape(ActionItemsCatalog::of(meetings));
    ASSERT_EQ(expected.first(), QStringLiteral("6000"));

    constexpr int busy = 2;
    // Sized before the tasks start, so that a task writes to its own entry and the list does not
    // grow while others use it.
    QList<QStringList> shapes(busy);
    // Each task builds its own catalog from the shared meetings, so the grouping is put to the
    // test as well as the picking. The meetings are only read.
    EXPECT_TRUE(test::finishesOnAFullPool(busy, [&](int i) { shapes[i] = shape(ActionItemsCatalog::of(meetings)); }));
    for (const QStringList& seen : shapes)
        EXPECT_EQ(seen, expected);
}

// A page picked at one reading of the clock is worked out in part at a later one only while
// every filter passes the same items at both: for a due date on either side of each bound, the
// answer is what the filters themselves say at the two readings.
TEST(ActionItemsClock, TwoReadingsAreAlikeExactlyWhenEveryFilterPassesTheSameItems)
{
    // Ten minutes apart and both on the same day, so a difference between the readings comes from
    // overdue or from the ends of the week and not from a new date.
    const QDateTime earlier = noonToday();
    const QDateTime later = earlier.addSecs(600);
    const ActionItemsClock before = ActionItemsClock::at(earlier);
    const ActionItemsClock after = ActionItemsClock::at(later);
    // One second before, at and after the bounds that move. Due at 12:00:01, an item is not
    // overdue at 12:00 but is at 12:10, so the readings differ. Due at exactly 12:10, it is
    // overdue at neither, so they are alike. Due one second past the first week's end, it enters
    // This Week at the later reading, so they differ again.
    const QDateTime dues[] = {earlier.addSecs(-1),      earlier,       earlier.addSecs(1),      later.addSecs(-1),
                              later,                    later.addSecs(1), before.weekEnd.addSecs(-1), before.weekEnd,
                              before.weekEnd.addSecs(1), after.weekEnd, after.weekEnd.addSecs(1)};
    for (const QDateTime& due : dues) {
        SCOPED_TRACE(qPrintable(due.toString(Qt::ISODateWithMs)));
        const ActionItem open = ActionItem::make(QStringLiteral("Due"));
        // The loop variable hides the due() builder here, so the date is set by hand on a copy.
        ActionItem dated = open;
        dated.dueDate = due;
        // The undated item stands beside the dated one to show that it does not sway the answer.
        const ActionItemsCatalog catalog = ActionItemsCatalog::of({meeting(QStringLiteral("M"), {}, {dated, open})});
        // Built from the dated item alone: an item without a due date passes the same filters at
        // any time.
        bool samePasses = true;
        for (const Filter filter : ActionItemsFilters::allCases())
            samePasses = samePasses && ActionItems::passesFilter(dated, filter, before) == ActionItems::passesFilter(dated, filter, after);
        EXPECT_EQ(catalog.filtersAlikeAt(before, after), samePasses);
        // Asked the other way round as well: the answer must not depend on which reading comes
        // first.
        EXPECT_EQ(catalog.filtersAlikeAt(after, before), samePasses);
    }
    // Another day is never alike: "Today" passes other items.
    const ActionItemsCatalog undated = ActionItemsCatalog::of({meeting(QStringLiteral("M"), {}, {ActionItem::make(QStringLiteral("Undated"))})});
    EXPECT_TRUE(undated.filtersAlikeAt(before, after));
    // The single undated item would pass the same filters tomorrow, so it is the change of day by
    // itself that makes the answer false.
    EXPECT_FALSE(undated.filtersAlikeAt(before, ActionItemsClock::at(earlier.addDays(1))));
}

TEST(ActionItemsGroups, ClientColoursComeFromThePaletteForAnyName)
{
    // An unsigned hash: no name, however it hashes, picks outside the nine colours.
    const QStringList palette = ActionItems::clientPalette();
    ASSERT_EQ(palette.size(), 9);
    // The factor spreads the numbers up to 15,830,081, still well inside an int, so the names
    // differ in more than their last digits. The accented letter and the Chinese character take
    // the hash beyond ASCII.
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("Client %1 \u00E9\u4E2D").arg(i * 7919);
        const QString colour = ActionItems::clientAccentHex(name);
        ASSERT_TRUE(palette.contains(colour)) << name.toStdString();
        // Asking again must give the same colour, or a section would change its colour between two
        // groupings.
        EXPECT_EQ(ActionItems::clientAccentHex(name), colour);
    }
}

TEST(ActionItemsEmptyState, TextsPerFilterAndSearch)
{
    // `total` is the number of items before filter and search, which is how an empty page tells
    // "nothing exists" from "nothing matches".
    struct Case {
        Filter filter;
        qsizetype total;
        const char* search;
        bool hasTranscripts;
        const char* icon;
        const char* title;
        const char* message;
    };
    // For All, a total of 0 gives "No action items yet" and a total of 4 gives "No matching
    // items". With a total of 0 the transcripts decide the message: without any, the user is told
    // to record or import; with some, to run a scan.
    const Case cases[] = {
        {Filter::all, 0, "", false, "checklist", "No action items yet", "Record or import a meeting to start collecting tasks."},
        {Filter::all, 0, "", true, "checklist", "No action items yet",
         "Run a scan to extract action items from every meeting with a transcript."},
        {Filter::all, 4, "zzz", true, "checklist", "No matching items", "No items match \"zzz\"."},
        {Filter::open, 4, "", false, "checklist", "All caught up", "Open action items across every meeting show up here."},
        {Filter::overdue, 4, "", false, "checklist", "Nothing overdue", "Tasks past their due date will appear here."},
        {Filter::today, 4, "", false, "checklist", "Nothing due today", "Tasks due today will appear here."},
        {Filter::thisWeek, 4, "", false, "checklist", "Nothing this week", "Tasks due in the next 7 days will appear here."},
        {Filter::completed, 4, "", false, "checkmark.circle", "Nothing completed yet", "Completed items will live here for posterity."},
        // Spaces search nothing, yet the message quotes them as typed.
        {Filter::completed, 4, "  ", false, "checkmark.circle", "Nothing completed yet", "No items match \"  \"."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        // The icon follows from the filter alone.
        EXPECT_EQ(ActionItems::emptyIcon(test.filter), QString::fromUtf8(test.icon));
        // The title gets the total but not the search text, and the message gets the search text
        // but not the total, so the two are chosen independently. A search therefore changes the
        // message while the title stays that of the filter.
        EXPECT_EQ(ActionItems::emptyTitle(test.filter, test.total), QString::fromUtf8(test.title));
        EXPECT_EQ(ActionItems::emptyMessage(test.filter, QString::fromUtf8(test.search), test.hasTranscripts), QString::fromUtf8(test.message));
    }
}

TEST(ActionItemsDueDates, ADayChosenMeansTheEndOfThatDay)
{
    const QDateTime now = noonToday();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (int days : {0, 1, 7}) {
        SCOPED_TRACE(days);
        // Brought back to the system zone before reading date and time, since the end of the day
        // is meant on the user's clock; in UTC it could show another date.
        const QDateTime end = ActionItems::endOfDayAfter(now, days).toTimeZone(zone);
        EXPECT_EQ(end.date(), now.toTimeZone(zone).date().addDays(days));
        EXPECT_EQ(end.time(), QTime(23, 59, 59));
    }
    // A task due today is not overdue while today lasts.
    const ActionItem today = due("t", ActionItems::endOfDayAfter(now, 0));
    // Eleven hours after noon it is 23:00 and the task still has time; twelve hours and one second
    // after noon it is 00:00:01 of the next day, past the due time of 23:59:59.
    EXPECT_FALSE(ActionItems::passesFilter(today, Filter::overdue, ActionItemsClock::at(now.addSecs(11 * 3600))));
    EXPECT_TRUE(ActionItems::passesFilter(today, Filter::overdue, ActionItemsClock::at(now.addSecs(12 * 3600 + 1))));
}

// The label is a day's name when one is clear enough: Yesterday, Today, Tomorrow, then the weekday
// for less than seven whole days ahead. Anything further away, and any earlier day than yesterday,
// gets a date.
TEST(ActionItemRowDueLabel, DaysAroundNowByName)
{
    const QDateTime now = noonToday();
    // Days are added to the local time so that the cases stay at noon across a change of the
    // clocks and land on the intended day.
    const QDateTime local = now.toLocalTime();
    struct Case {
        const char* name;
        QDateTime due;
        QString label;
    };
    // An item due at 11:59 on the same weekday of next week is six whole days away, so on a
    // Tuesday it reads "Tuesday", not a date. The expected weekdays and dates come from DateFormat
    // itself, so the table checks which form is chosen and not how it is spelled.
    const Case cases[] = {
        {"earlier today", now.addSecs(-3600), QStringLiteral("Today")},
        {"end of today", ActionItems::endOfDayAfter(now, 0), QStringLiteral("Today")},
        {"tomorrow", local.addDays(1).toUTC(), QStringLiteral("Tomorrow")},
        {"yesterday", local.addDays(-1).toUTC(), QStringLiteral("Yesterday")},
        {"three days ahead", local.addDays(3).toUTC(), DateFormat::withPattern(local.addDays(3), QStringLiteral("EEEE"), QStringLiteral("en-US"))},
        // Just under seven whole days: still the weekday.
        {"next week's click", local.addDays(7).addSecs(-60).toUTC(),
         DateFormat::withPattern(local.addDays(7), QStringLiteral("EEEE"), QStringLiteral("en-US"))},
        {"ten days ahead", local.addDays(10).toUTC(), DateFormat::abbreviatedDate(local.addDays(10), QStringLiteral("en-US"))},
        {"three days ago", local.addDays(-3).toUTC(), DateFormat::abbreviatedDate(local.addDays(-3), QStringLiteral("en-US"))},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The locale is passed in, which keeps the labels independent of the language of the
        // machine.
        EXPECT_EQ(MacActionItemRowViewModel::dueLabel(test.due, now, QStringLiteral("en-US")), test.label);
    }
}

// A person is the user when the text holds the full name, is the first name, or speaks in the
// first person. Whole words are compared, without regard to letter case.
TEST(CommitmentMeRule, NamesWordsAndNotLetterRuns)
{
    struct Case {
        const char* person;
        const char* userName;
        bool isMe;
    };
    // "James" and "Amelia" contain the letters "me" and "Li Wei" contains "i", yet none of them
    // has such a word. "Sarah" alone is enough but "Chen" is not, since a surname may be shared,
    // and "Sarahjane" is a different word from "Sarah".
    const Case cases[] = {
        {"Sarah Chen", "Sarah Chen", true},
        {"sarah chen", "  Sarah Chen ", true},
        {"Sarah", "Sarah Chen", true},
        {"Sarah Chen (PM)", "Sarah Chen", true},
        {"me", "Sarah Chen", true},
        {"ME", "Sarah Chen", true},
        {"I", "Sarah Chen", true},
        {"I'll do it", "Sarah Chen", true},
        {"Myself", "Sarah Chen", true},
        // Letter runs inside other names are not the user.
        {"James", "Sarah Chen", false},
        {"Amelia", "Sarah Chen", false},
        {"Li Wei", "Sarah Chen", false},
        {"Team", "Sarah Chen", false},
        {"Chen", "Sarah Chen", false},
        {"Sarahjane", "Sarah Chen", false},
        {"", "Sarah Chen", false},
        // Without a user name nobody is the user.
        {"me", "", false},
        {"me", "   ", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.person) + " / " + test.userName);
        EXPECT_EQ(CommitmentRules::isMe(QString::fromUtf8(test.person), QString::fromUtf8(test.userName)), test.isMe);
    }
}

TEST(CommitmentFilters, EachRecordIsListedUnderItsFilters)
{
    // The real time is used because the rules called here are given no clock. The due dates lie at
    // least a whole day from it, so the time the test takes cannot move one across the bound.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString user = QStringLiteral("Sarah Chen");
    const auto make = [&](const char* from, const char* to, const char* status, std::optional<QDateTime> dueDate) {
        auto commitment = Commitment::make(QUuid::createUuid(), QStringLiteral("promise"), QString::fromUtf8(from), QString::fromUtf8(to), dueDate);
        // Set as raw text, which allows a status word that the enum doesn't know, like "someday".
        commitment->setStatusRaw(QString::fromUtf8(status));
        return commitment;
    };
    using F = CommitmentFilter;
    struct Case {
        const char* name;
        std::shared_ptr<Commitment> commitment;
        QSet<F> filters;
    };
    // Owed to me drops a commitment once it is fulfilled or broken, while From me keeps it in
    // those states too. Resolved takes fulfilled and cancelled but not broken, and overdue needs a
    // status that counts as pending: the broken one due yesterday is not listed there.
    const Case cases[] = {
        {"pending, owed to me, past due", make("Dev", "me", "pending", now.addDays(-1)), {F::overdue, F::owedToMe, F::all}},
        {"pending, owed to me, due later", make("Dev", "Sarah", "pending", now.addDays(2)), {F::owedToMe, F::all}},
        {"fulfilled, made by me", make("Sarah Chen", "Dev", "fulfilled", std::nullopt), {F::fromMe, F::resolved, F::all}},
        {"fulfilled, owed to me", make("Dev", "me", "fulfilled", now.addDays(-1)), {F::resolved, F::all}},
        {"broken, made by me", make("I", "Dev", "broken", now.addDays(-1)), {F::fromMe, F::all}},
        {"broken, owed to me", make("Dev", "me", "broken", std::nullopt), {F::all}},
        {"cancelled", make("Dev", "Ann", "cancelled", std::nullopt), {F::resolved, F::all}},
        {"unknown status counts as pending", make("Dev", "me", "someday", now.addDays(-1)), {F::overdue, F::owedToMe, F::all}},
        {"James is not me", make("James", "Amelia", "pending", std::nullopt), {F::all}},
    };
    QList<std::shared_ptr<Commitment>> all;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QSet<F> passed;
        for (const F filter : CommitmentFilters::allCases()) {
            if (CommitmentRules::matchesFilter(*test.commitment, filter, user, {}))
                passed.insert(filter);
        }
        EXPECT_EQ(passed, test.filters);
        // Kept for the tally below, so that it counts the very records whose filters were just
        // checked.
        all.append(test.commitment);
    }
    // The tally counts each filter as the table lists it.
    const CommitmentRules::Tally tally = CommitmentRules::tally(all, user, {});
    // The expected number is how many rows name the filter. The default of -1 makes a filter
    // missing from the tally fail, even where the right count would be 0.
    for (const F filter : CommitmentFilters::allCases())
        EXPECT_EQ(tally.byFilter.value(filter, -1),
                  std::count_if(std::begin(cases), std::end(cases), [&](const Case& test) { return test.filters.contains(filter); }))
            << CommitmentFilters::rawValue(filter).toStdString();
    EXPECT_EQ(tally.byFilter.value(F::all), 9);
    // The pending one due yesterday and the one with the unknown status; the fulfilled and broken
    // ones are past their dates too but no longer count.
    EXPECT_EQ(tally.overdue, 2);
    // Pending: the three pending ones, the unknown status and James's.
    EXPECT_EQ(CommitmentRules::headerSubtitle(tally), QStringLiteral("9 total \u00B7 4 pending"));
    // An empty list gets a sentence of its own instead of zeros.
    EXPECT_EQ(CommitmentRules::headerSubtitle(CommitmentRules::tally({}, user, {})), QStringLiteral("No commitments yet"));
    // Without a user name, "Owed to me" and "From me" list nothing.
    EXPECT_EQ(CommitmentRules::tally(all, QStringLiteral(" "), {}).byFilter.value(F::owedToMe), 0);
    // With no name nobody counts as the user, so even a promise made by "I" drops out of From me.
    EXPECT_EQ(CommitmentRules::tally(all, QString(), {}).byFilter.value(F::fromMe), 0);
}

TEST(CommitmentSearch, FieldsPeopleAndLooks)
{
    auto commitment = Commitment::make(QUuid::createUuid(), QStringLiteral("Send the SOW"), QStringLiteral("Dev Patel"),
                                       QStringLiteral("Zoë"), std::nullopt, QString(), std::nullopt, QStringLiteral("Weekly Sync"),
                                       std::nullopt, QStringLiteral("Apollo"));
    // The queries reach five different texts of the commitment, in letter cases other than the
    // stored ones. "ZOË" shows that the folding of case also covers letters outside ASCII.
    for (const char* query : {"sow", "DEV", "zoë", "ZOË", "weekly", "apollo"})
        EXPECT_TRUE(CommitmentRules::matchesSearch(*commitment, QString::fromUtf8(query), {})) << query;
    // Accents count; notes and status are not searched.
    EXPECT_FALSE(CommitmentRules::matchesSearch(*commitment, QStringLiteral("zoe"), {}));
    // A new commitment has not been given a status here, and typing a status word must not work as
    // a hidden filter; the status has its own chips.
    EXPECT_FALSE(CommitmentRules::matchesSearch(*commitment, QStringLiteral("pending"), {}));
    EXPECT_TRUE(CommitmentRules::matchesPerson(*commitment, QStringLiteral("dev"), {}));
    // The person filter looks at who made the promise: part of that name is enough, but the person
    // it was made to does not match.
    EXPECT_FALSE(CommitmentRules::matchesPerson(*commitment, QStringLiteral("Zoë"), {}));

    struct Look {
        const char* status;
        int dueDays;
        const char* symbol;
        const char* color;
        bool overdueText;
    };
    // A missed date changes the look of a pending commitment only, from F59E0B to EF4444, with the
    // symbol left as it is. A broken one has EF4444 as its own colour and no "Overdue" text, so
    // the colour alone does not mean overdue. An empty status looks like pending.
    const Look looks[] = {
        {"pending", -1, "hourglass", "EF4444", true},
        {"pending", 2, "hourglass", "F59E0B", false},
        {"fulfilled", -1, "checkmark.seal.fill", "10B981", false},
        {"broken", -1, "exclamationmark.triangle.fill", "EF4444", false},
        {"cancelled", -1, "xmark.circle.fill", "8E8E93", false},
        {"", -1, "hourglass", "EF4444", true},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Look& look : looks) {
        SCOPED_TRACE(std::string(look.status) + " " + std::to_string(look.dueDays));
        // One commitment serves all the rows, so both status and due date are set anew for each
        // and nothing carries over from the row before.
        commitment->setStatusRaw(QString::fromUtf8(look.status));
        commitment->setDueDate(now.addDays(look.dueDays));
        EXPECT_EQ(CommitmentRules::statusSymbol(commitment->status()), QString::fromUtf8(look.symbol));
        EXPECT_EQ(CommitmentRules::shownStatusColorHex(*commitment), QString::fromUtf8(look.color));
        // Just the start of the text is compared, as the rest depends on the day of the run.
        EXPECT_EQ(CommitmentRules::dueCapsuleText(*commitment, now, QStringLiteral("en-US")).startsWith(u"Overdue \u00B7 "), look.overdueText);
    }
}

// The largest unit that fits is used and the remainder is dropped, not rounded.
TEST(RelativeDates, ShortUnitsTruncated)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime);
    struct Case {
        QDateTime time;
        const char* text;
    };
    // 2 hours 59 minutes gives "in 2 hr.", 13 days give one week although the second is a day
    // short, 45 days give one month and 400 days back give one year. Days are spelled out while
    // the other units are abbreviated.
    const Case cases[] = {
        {now.addSecs(30), "in 30 sec."},
        {now.addSecs(-5 * 60), "5 min. ago"},
        {now.addSecs(2 * 3600 + 59 * 60), "in 2 hr."},
        {now.addDays(3), "in 3 days"},
        {now.addDays(-1), "1 day ago"},
        {now.addDays(13), "in 1 wk."},
        {now.addDays(45), "in 1 mo."},
        {now.addDays(-400), "1 yr. ago"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(DateFormat::relativeShort(test.time, now, QStringLiteral("en-US")), QString::fromUtf8(test.text));
    }
}
