// The analysis tabs' pure rules and their list model: deadline states, order, counts and due
// lines against a fixed clock, the looks of severities, sentiments and verdicts, the texts of a
// risk's resolution, the Reminders message and a copied draft, and how a tab's list changes in
// place (the tasks' rows over lists of a whole backlog too). Each behaviour is a table; add a row for a new case.

#include "integrations/ExportSupport.h"
#include "platform/Ids.h"
#include "views/meetingdetail/ActionItemRowsModel.h"
#include "views/meetingdetail/AnalysisPresentation.h"
#include "views/meetingdetail/DetailRowsModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace QString
// belongs to. The macros open that namespace when Qt is built inside one and expand to nothing
// otherwise. Without this overload a failed comparison would not print the text in readable form.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace tanvo;
using namespace tanvo::AnalysisPresentation;

namespace {

// The presentation rules take the clock as an argument, so the deadline and risk tests pass this
// value and build their dates as offsets from it. A row such as "due a minute ago" therefore means
// the same on every run.
const QDateTime now(QDate(2026, 3, 14), QTime(15, 0), Qt::UTC);

// Builds a deadline with a fresh id, so two with the same text are still different records. It
// counts as created ten days before the fixed clock, which is earlier than the oldest due date the
// tables use (five days back).
Deadline deadline(const QString& text, const QDateTime& due, bool completed = false)
{
    Deadline made;
    made.id = QUuid::createUuid();
    made.description = text;
    made.dueDate = due;
    made.isCompleted = completed;
    made.createdAt = now.addDays(-10);
    return made;
}

// Reduces deadlines to their texts, because the random ids differ on each run and only the order
// matters to the caller.
QStringList descriptions(const QList<Deadline>& deadlines)
{
    QStringList texts;
    for (const Deadline& item : deadlines)
        texts.append(item.description);
    return texts;
}

}  // namespace

// Each row checks one deadline through the three rules that together make up its line on screen:
// state, symbol and due text.
TEST(DeadlineRules, StateSymbolAndDueLine)
{
    // The due text is a QString and not a literal because its date part is formatted at run time
    // by ExportSupport, the same helper for each dated row.
    struct Case {
        const char* name;
        Deadline deadline;
        DeadlineState state;
        const char* symbol;
        QString dueText;
    };
    // The deadlines are made before the table because a row needs the same dueDate twice: in the
    // deadline itself and in the text expected for it.
    const Deadline minuteAgo = deadline(QStringLiteral("a"), now.addSecs(-60));
    const Deadline threeDays = deadline(QStringLiteral("b"), now.addDays(3));
    const Deadline tomorrow = deadline(QStringLiteral("c"), now.addDays(1));
    const Deadline donePast = deadline(QStringLiteral("d"), now.addDays(-2), true);
    // Completion wins over time: donePast was due two days ago, yet it is completed, not overdue,
    // and its text carries no date. One day ahead reads "In 1 Day", with a number in place of
    // "Tomorrow" and the singular form.
    const Case cases[] = {
        {"due a minute ago", minuteAgo, DeadlineState::overdue, "exclamationmark.circle.fill",
         QStringLiteral("Overdue • due ") + ExportSupport::mediumDateShortTime(minuteAgo.dueDate)},
        {"three days ahead", threeDays, DeadlineState::pending, "calendar",
         QStringLiteral("In 3 Days • ") + ExportSupport::mediumDateShortTime(threeDays.dueDate)},
        {"one day ahead is numeric", tomorrow, DeadlineState::pending, "calendar",
         QStringLiteral("In 1 Day • ") + ExportSupport::mediumDateShortTime(tomorrow.dueDate)},
        {"completed after its time", donePast, DeadlineState::completed, "checkmark.circle.fill", QStringLiteral("Completed")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(deadlineState(row.deadline, now), row.state);
        // The symbol is looked up from the expected state, not the computed one, so a wrong state
        // fails the line above without also failing this one.
        EXPECT_EQ(deadlineSymbol(row.state), QString::fromLatin1(row.symbol));
        EXPECT_EQ(deadlineDueText(row.deadline, now), row.dueText);
    }
    EXPECT_EQ(capitalizedWords(QStringLiteral("in 3 days")), QStringLiteral("In 3 Days"));
}

// Three groups follow each other, with the earliest due date first in the two open ones. By
// offset: overdue -3 days and -60 seconds, pending +1 and +9 days, then completed -5 and +2 days.
// A completed deadline stays last even when its due date is the earliest of all.
TEST(DeadlineRules, OverdueFirstThenSoonestThenCompleted)
{
    // The groups are mixed and the later of each open pair is stored first, so neither the stored
    // order nor its reverse gives the expected result.
    const QList<Deadline> stored = {
        deadline(QStringLiteral("done early"), now.addDays(-5), true),
        deadline(QStringLiteral("pending later"), now.addDays(9)),
        deadline(QStringLiteral("overdue recent"), now.addSecs(-60)),
        deadline(QStringLiteral("pending soon"), now.addDays(1)),
        deadline(QStringLiteral("overdue oldest"), now.addDays(-3)),
        deadline(QStringLiteral("done late"), now.addDays(2), true),
    };
    EXPECT_EQ(descriptions(orderedDeadlines(stored, now)),
              (QStringList{"overdue oldest", "overdue recent", "pending soon", "pending later", "done early", "done late"}));
}

// The week is open at its far end: a deadline due in seven days less an hour counts, one due in
// exactly seven days does not.
TEST(DeadlineRules, BadgeCountsAtTheSevenDayBound)
{
    struct Case {
        const char* name;
        QList<Deadline> deadlines;
        int overdue;
        int dueThisWeek;
    };
    // An overdue deadline is not also due this week. In the last row -1 day and -1 second give two
    // overdue, and +1 day gives the single one due this week.
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"just inside the week", {deadline("a", now.addDays(7).addSecs(-3600))}, 0, 1},
        {"exactly seven days", {deadline("a", now.addDays(7))}, 0, 0},
        {"completed counts in neither", {deadline("a", now.addDays(-1), true), deadline("b", now.addDays(1), true)}, 0, 0},
        {"two overdue and one tomorrow", {deadline("a", now.addDays(-1)), deadline("b", now.addSecs(-1)), deadline("c", now.addDays(1))}, 2, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const DeadlineCounts counts = deadlineCounts(row.deadlines, now);
        EXPECT_EQ(counts.overdue, row.overdue);
        EXPECT_EQ(counts.dueThisWeek, row.dueThisWeek);
    }
}

TEST(AnalysisLooks, SeveritiesSentimentsAndVerdicts)
{
    struct SeverityCase {
        const char* raw;
        const char* symbol;
        const char* color;
        const char* badge;
    };
    // Raw severities are matched exactly and everything unknown looks like medium: the empty
    // string, "critical", and "High" with its capital letter.
    const SeverityCase severities[] = {
        {"high", "exclamationmark.octagon.fill", "EF4444", "HIGH"},
        {"low", "exclamationmark.circle", "10B981", "LOW"},
        {"medium", "exclamationmark.triangle", "F59E0B", "MEDIUM"},
        {"", "exclamationmark.triangle", "F59E0B", "MEDIUM"},
        {"critical", "exclamationmark.triangle", "F59E0B", "MEDIUM"},
        {"High", "exclamationmark.triangle", "F59E0B", "MEDIUM"},
    };
    for (const SeverityCase& row : severities) {
        SCOPED_TRACE(row.raw);
        const SeverityLook look = severityLook(QString::fromLatin1(row.raw));
        EXPECT_EQ(look.symbol, QString::fromLatin1(row.symbol));
        EXPECT_EQ(look.colorHex, QString::fromLatin1(row.color));
        EXPECT_EQ(look.badgeWord, QString::fromLatin1(row.badge));
    }

    struct LookCase {
        const char* raw;
        const char* label;
        const char* symbol;
        const char* color;
    };
    // Verdicts fall back in the same way, to the look of "uncertain". "Supported" with a capital
    // must not pass for a confirmed claim.
    const LookCase verdicts[] = {
        {"supported", "Confirmed", "checkmark.seal.fill", "10B981"},
        {"contradicted", "Conflicts", "exclamationmark.triangle.fill", "EF4444"},
        {"uncertain", "Unclear", "questionmark.diamond.fill", "F59E0B"},
        {"", "Unclear", "questionmark.diamond.fill", "F59E0B"},
        {"Supported", "Unclear", "questionmark.diamond.fill", "F59E0B"},
    };
    for (const LookCase& row : verdicts) {
        SCOPED_TRACE(row.raw);
        const Look look = verdictLook(QString::fromLatin1(row.raw));
        EXPECT_EQ(look.label, QString::fromLatin1(row.label));
        EXPECT_EQ(look.symbol, QString::fromLatin1(row.symbol));
        EXPECT_EQ(look.colorHex, QString::fromLatin1(row.color));
    }

    // Sentiments have no fallback look. The raw text is first turned into an optional value, and
    // only a known sentiment reaches sentimentLook.
    const LookCase sentiments[] = {
        {"productive", "Productive", "bolt.fill", "10B981"},
        {"collaborative", "Collaborative", "person.2.fill", "3B82F6"},
        {"tense", "Tense", "exclamationmark.triangle.fill", "EF4444"},
        {"neutral", "Neutral", "minus.circle.fill", "6B7280"},
        {"unfocused", "Unfocused", "arrow.triangle.branch", "F59E0B"},
    };
    for (const LookCase& row : sentiments) {
        SCOPED_TRACE(row.raw);
        const auto sentiment = meetingSentimentFromRaw(QString::fromLatin1(row.raw));
        // This has to be an ASSERT because the optional is dereferenced next. A failure here ends
        // the whole test, so the rows after it do not run.
        ASSERT_TRUE(sentiment);
        const Look look = sentimentLook(*sentiment);
        EXPECT_EQ(look.label, QString::fromLatin1(row.label));
        EXPECT_EQ(look.symbol, QString::fromLatin1(row.symbol));
        EXPECT_EQ(look.colorHex, QString::fromLatin1(row.color));
    }
}

TEST(AnalysisTexts, ResolutionRemindersAndCopiedDrafts)
{
    // A risk resolved one day ago is put in words ("yesterday"), unlike a deadline one day ahead,
    // which keeps its number.
    EXPECT_EQ(riskResolvedText(now.addDays(-1), now), QStringLiteral("Resolved yesterday"));
    EXPECT_EQ(riskResolvedText(now.addSecs(-2 * 3600), now), QStringLiteral("Resolved 2 hours ago"));
    EXPECT_EQ(riskCardTitle(false, 2), QStringLiteral("Open \u00B7 2"));
    EXPECT_EQ(riskCardTitle(true, 1), QStringLiteral("Resolved \u00B7 1"));

    // The summary is optional: when there is one it is shown as it is and the counts are ignored.
    // Otherwise the message is built from created plus updated.
    struct RemindersCase {
        std::optional<QString> summary;
        int created;
        int updated;
        const char* message;
    };
    // Only a sum of one takes the singular: 1 + 0 and 0 + 1 give "1 item", while 0 + 0 gives "0
    // items" and 2 + 1 gives "3 items".
    const RemindersCase reminders[] = {
        {QStringLiteral("2 new → Reminders"), 2, 0, "2 new → Reminders"},
        {std::nullopt, 1, 0, "Synced 1 item"},
        {std::nullopt, 0, 1, "Synced 1 item"},
        {std::nullopt, 0, 0, "Synced 0 items"},
        {std::nullopt, 2, 1, "Synced 3 items"},
    };
    for (const RemindersCase& row : reminders) {
        SCOPED_TRACE(row.message);
        // The expected text holds an arrow, so it must be read as UTF-8; fromLatin1, used for the
        // plain tables above, would garble it.
        EXPECT_EQ(remindersSyncMessage(row.summary, row.created, row.updated), QString::fromUtf8(row.message));
    }

    // A blank line separates subject and body. Without a subject the separator goes too, so the
    // copied text does not start with empty lines.
    EXPECT_EQ(draftCopyText({QStringLiteral("Recap"), QStringLiteral("Thanks all"), QString()}), QStringLiteral("Recap\n\nThanks all"));
    EXPECT_EQ(draftCopyText({QString(), QStringLiteral("Thanks all"), QString()}), QStringLiteral("Thanks all"));
}

TEST(DetailRows, AChangedListMovesInsertsAndRemovesRowsInPlace)
{
    DetailRowsModel rows({QStringLiteral("rowID"), QStringLiteral("text")});
    // The tester watches the model's signals from the first fill on. In Fatal mode a wrong
    // begin/end pair or a row count that does not match the signals aborts the run at once.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto row = [](const char* id, const char* text) {
        return QVariantMap{{QStringLiteral("rowID"), QString::fromLatin1(id)}, {QStringLiteral("text"), QString::fromLatin1(text)}};
    };
    rows.setRows({row("a", "one"), row("b", "two"), row("c", "three")});
    // The spies are created after the first fill, so their counts hold only what the following
    // changes announce.
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);

    // b goes, c moves to the front with a new text, d is new, a stays as it was.
    rows.setRows({row("c", "THREE"), row("a", "one"), row("d", "four")});
    EXPECT_EQ(rows.column(QStringLiteral("text")), (QVariantList{"THREE", "one", "four"}));
    // One signal of each kind is expected: b removed, c moved, d inserted, and dataChanged for c
    // alone because its text differs. A reset would give the right rows too, but views would lose
    // their place in the list.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(changed.count(), 1);

    // The same rows again change nothing.
    rows.setRows({row("c", "THREE"), row("a", "one"), row("d", "four")});
    // Four is the sum of the four single signals counted above, so any further announcement would
    // raise it.
    EXPECT_EQ(removed.count() + inserted.count() + moved.count() + changed.count(), 4);

    // Rows that share an id cannot be followed: the list restarts.
    rows.setRows({row("x", "1"), row("x", "2")});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(rows.count(), 2);
}

namespace {

// Tasks are numbered from zero, so "Task 7" is the one that started at position 7, which helps
// when a failure prints the texts.
QList<ActionItem> backlog(int count)
{
    QList<ActionItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append(ActionItem::make(QStringLiteral("Task %1").arg(i)));
    return items;
}

QStringList columnTexts(const ActionItemRowsModel& rows, const QString& role)
{
    QStringList texts;
    for (const QVariant& value : rows.column(role))
        texts.append(value.toString());
    return texts;
}

// Writes ids in the same text form as the model's rowID column, so the two lists can be compared
// directly.
QStringList idTexts(const QList<ActionItem>& items)
{
    QStringList texts;
    for (const ActionItem& item : items)
        texts.append(uuidText(item.id));
    return texts;
}

}  // namespace

// Each case fills a model, keeps persistent indexes to a sample of its rows, sets a changed list
// and checks three things: the rows equal the new list, no reset was announced, and the sampled
// rows can still be found.
TEST(ActionItemRows, ANewListChangesTheRowsInPlaceAndRowsThatStayKeepTheirPlace)
{
    struct Case {
        const char* name;
        int count;
        // The function gets its own copy of the list shown first and returns the next one, so the
        // first list stays as it was. The position later passed to followed is the row's index in
        // the new list.
        std::function<QList<ActionItem>(QList<ActionItem>)> change;
        // Rows that must still be followed afterwards: their ids (none: every row that stays).
        std::function<bool(int position, int count)> followed;
        int changedRows;  // rows announced as changed, -1: not checked
        // What the list shown first is made from the backlog by (none: the backlog).
        std::function<QList<ActionItem>(QList<ActionItem>)> shownFirst = {};
    };
    const auto every = [](int, int) { return true; };
    const Case cases[] = {
        {"one task completed in a backlog", 100'000,
         [](QList<ActionItem> items) {
             items[70'000].isCompleted = true;
             return items;
         },
         every, 1},
        {"one task removed from the middle of a backlog", 100'000,
         [](QList<ActionItem> items) {
             // Row 50,000 is one of the sampled rows. Its index becomes invalid and its id is
             // absent from the new list, which the check at the end accepts.
             items.removeAt(50'000);
             return items;
         },
         every, 0},
        {"one task added at the end of a backlog", 100'000,
         [](QList<ActionItem> items) {
             items.append(ActionItem::make(QStringLiteral("Added")));
             return items;
         },
         every, 0},
        {"a re-extraction moves, removes, adds and edits tasks", 6,
         [](QList<ActionItem> items) {
             // Traced by task number: 0 1 2 3 4 5 becomes 4 0 1 2 3 5, then 4 0 2 3 5, then 4 0 2
             // New 3 5. The edit falls on task 0, now at position 1, so one row is announced as
             // changed.
             items.move(4, 0);
             items.removeAt(2);
             items.insert(3, ActionItem::make(QStringLiteral("New")));
             items[1].description = QStringLiteral("Edited");
             return items;
         },
         every, 1},
        {"a long run of a backlog reordered", 100'000,
         [](QList<ActionItem> items) {
             // Rows 10 to 59,999 are turned round. The case leaves open whether rows in that run
             // keep their index, but the ten before it and all those after it must.
             std::reverse(items.begin() + 10, items.begin() + 60'000);
             items[5].description = QStringLiteral("Edited at the head");
             return items;
         },
         [](int position, int) { return position < 10 || position >= 60'000; }, -1},
        {"a list emptied", 50,
         [](QList<ActionItem>) { return QList<ActionItem>(); }, every, 0},
        {"a list that held an id twice, repaired", 4,
         [](QList<ActionItem> items) {
             // The first list has ids A B B D, the next A B X D. Both held indexes of id B look
             // for position 1, so that position is exempt, while A and D must still be followed.
             items[2].id = QUuid::createUuid();
             return items;
         },
         // Of the two rows of one id, one goes.
         [](int position, int) { return position != 1; }, -1,
         [](QList<ActionItem> items) {
             items[2].id = items[1].id;
             return items;
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ActionItemRowsModel rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
        const QList<ActionItem> items = row.shownFirst ? row.shownFirst(backlog(row.count)) : backlog(row.count);
        // The second argument maps speaker labels to names; it stays empty here so that only the
        // tasks can cause changes.
        rows.setItems(items, {});
        QList<QPersistentModelIndex> held;
        // Samples about 500 rows: 100,000 rows give a step of 200, while 6 rows give 6 / 500 = 0,
        // raised to 1 so that each row is held. With a step of 0 the loop would not end.
        for (int at = 0; at < rows.count(); at += std::max(1, rows.count() / 500))
            held.append(QPersistentModelIndex(rows.index(at)));
        // The ids are read before the change, since an index that becomes invalid can no longer
        // say which task it pointed to.
        QStringList heldIds;
        for (const QPersistentModelIndex& index : held)
            heldIds.append(index.data(ActionItemRowsModel::rowIDRole).toString());
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        // Counts rows and not signals: one dataChanged over rows 3 to 5 adds three. An update that
        // announces the whole list to change one task therefore fails its case.
        int changedRows = 0;
        QObject::connect(&rows, &QAbstractItemModel::dataChanged, &rows,
                         [&](const QModelIndex& first, const QModelIndex& last) { changedRows += last.row() - first.row() + 1; });

        const QList<ActionItem> changed = row.change(items);
        rows.setItems(changed, {});
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(rows.count(), changed.size());
        EXPECT_EQ(columnTexts(rows, QStringLiteral("rowID")), idTexts(changed));
        QStringList descriptions;
        for (const ActionItem& item : changed)
            descriptions.append(item.description);
        EXPECT_EQ(columnTexts(rows, QStringLiteral("description")), descriptions);
        if (row.changedRows >= 0)
            EXPECT_EQ(changedRows, row.changedRows);
        // A row still followed shows the task it showed before; the rows that must be followed are.
        const QStringList ids = idTexts(changed);
        // A valid index must still show its old id. An invalid one is accepted only if the task
        // left the list, which makes position -1, or if the case says that position need not be
        // followed.
        for (qsizetype at = 0; at < held.size(); ++at) {
            const int position = int(ids.indexOf(heldIds.at(at)));
            if (held.at(at).isValid())
                EXPECT_EQ(held.at(at).data(ActionItemRowsModel::rowIDRole).toString(), heldIds.at(at));
            else if (position >= 0)
                EXPECT_FALSE(row.followed(position, int(changed.size()))) << "row " << heldIds.at(at).toStdString() << " was lost";
        }

        // The same list again, or a copy of it, announces nothing.
        const int before = changedRows;
        rows.setItems(changed, {});
        // The copy is built through iterators and so has its own storage. Recognising an unchanged
        // list only by its shared data would not be enough here.
        rows.setItems(QList<ActionItem>(changed.cbegin(), changed.cend()), {});
        EXPECT_EQ(changedRows, before);
    }
}

TEST(ActionItemRows, RowsShowTheirTaskThroughTheSpeakerNames)
{
    // One task has assignee, due date and priority, the other has none of them, so each column is
    // checked with a value and with its fallback.
    ActionItem task = ActionItem::make(QStringLiteral("Send the report"), QStringLiteral("Speaker 1"));
    task.dueDate = QDateTime(QDate(2026, 3, 20), QTime(9, 0), Qt::UTC);
    task.priorityRaw = QStringLiteral("high");
    ActionItem plain = ActionItem::make(QStringLiteral("Book the room"));
    plain.isCompleted = true;
    ActionItemRowsModel rows;
    rows.setItems({task, plain}, {});
    EXPECT_EQ(rows.get(0).value(QStringLiteral("assignee")).toString(), QStringLiteral("Speaker 1"));
    EXPECT_EQ(rows.get(0).value(QStringLiteral("dueText")).toString(), ExportSupport::mediumDate(*task.dueDate));
    EXPECT_EQ(rows.get(0).value(QStringLiteral("priority")).toString(), QStringLiteral("high"));
    // A missing assignee or due date shows as an empty text, but a missing priority shows as
    // "normal".
    EXPECT_EQ(rows.get(1).value(QStringLiteral("assignee")).toString(), QString());
    EXPECT_EQ(rows.get(1).value(QStringLiteral("dueText")).toString(), QString());
    EXPECT_EQ(rows.get(1).value(QStringLiteral("priority")).toString(), QStringLiteral("normal"));
    EXPECT_TRUE(rows.get(1).value(QStringLiteral("isCompleted")).toBool());
    // Row 2 is just past the end of the two tasks; asking for it gives an empty map.
    EXPECT_TRUE(rows.get(2).isEmpty());

    // A speaker named later renames every row's assignee.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    // The tasks are the same as before and only the names differ, so the model must compare what
    // the rows show and not just the tasks. One signal is expected, however many rows it covers.
    rows.setItems({task, plain}, {{QStringLiteral("Speaker 1"), QStringLiteral("Dana")}});
    EXPECT_EQ(rows.get(0).value(QStringLiteral("assignee")).toString(), QStringLiteral("Dana"));
    EXPECT_EQ(changed.count(), 1);
}
