// Action items pushed into a reminders list of VTODO files: first push creates, later pushes
// rewrite, the fields as the list stores them, completion carried over, and the summary text.

#include "CalendarFixture.h"

#include "integrations/MacRemindersService.h"

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The priority is stored as raw text, unchecked. Assignee and due date are left for the test to
// set.
ActionItem item(const QString& description, std::optional<QString> priority = std::nullopt)
{
    ActionItem action = ActionItem::make(description);
    action.priorityRaw = std::move(priority);
    return action;
}

// Opens the file anew on each call, so it sees what the latest push wrote. A file that can't be
// opened reads as empty text, which fails the checks on its contents.
QString readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

}  // namespace

TEST(MacReminders, SummaryText)
{
    // The counts are new, updated and skipped, in that order. A zero count is dropped, so 2, 1, 0
    // gives "2 new · 1 updated"; three zeros give "Nothing to sync", and without a list name the
    // arrow goes too.
    const struct {
        MacRemindersService::SyncResult result;
        const char* text;
    } cases[] = {
        {{2, 1, 0, QStringLiteral("Work")}, "2 new · 1 updated → Work"},
        {{0, 0, 3, QStringLiteral("Reminders")}, "3 skipped → Reminders"},
        {{0, 0, 0, QStringLiteral("Reminders")}, "Nothing to sync → Reminders"},
        {{1, 0, 1, std::nullopt}, "1 new · 1 skipped"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(MacRemindersService::summaryText(row.result), QString::fromUtf8(row.text));
    EXPECT_EQ(MacRemindersService::priorityFor(QStringLiteral("high")), 1);
    // The match is case-sensitive: "High" is not "high" and gets the middle value 5, just as a
    // missing priority does.
    EXPECT_EQ(MacRemindersService::priorityFor(QStringLiteral("High")), 5);
    EXPECT_EQ(MacRemindersService::priorityFor(QStringLiteral("low")), 9);
    EXPECT_EQ(MacRemindersService::priorityFor(std::nullopt), 5);
}

TEST(MacReminders, PushCreatesThenUpdatesAndCompletesRemindersOfCompletedItems)
{
    CalendarFixture fixture;
    const QString folder = fixture.folder + QStringLiteral("/Reminders");
    MacRemindersService service(fixture.defaults, folder);

    auto meeting = fixture.addMeeting(QStringLiteral("Planning"), QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
    // The spaces around the description are there to be trimmed: the stored title is "Send the
    // deck".
    ActionItem send = item(QStringLiteral("  Send the deck  "), QStringLiteral("high"));
    send.assignee = QStringLiteral("Ann");
    send.dueDate = QDateTime(QDate(2026, 3, 6), QTime(17, 30), Qt::UTC);
    // Nothing is left of this one after trimming, so it counts as skipped and gets neither a
    // reminder nor an entry in the mapping.
    ActionItem blank = item(QStringLiteral("   "));
    ActionItem book = item(QStringLiteral("Book the room"), QStringLiteral("low"));
    meeting->setActionItems({send, blank, book});

    // waitFor runs the event loop until the push has finished, so its result and the file can be
    // checked right after. The false leaves completed items out.
    const auto first = QCoro::waitFor(service.syncActionItems(meeting, false));
    EXPECT_EQ(first.created, 2);
    EXPECT_EQ(first.skipped, 1);
    EXPECT_EQ(first.listName, QStringLiteral("Reminders"));
    EXPECT_EQ(service.lastSyncSummary(), QStringLiteral("2 new · 1 skipped → Reminders"));
    const QString file = folder + QStringLiteral("/Reminders.ics");
    const QString text = readAll(file);
    EXPECT_TRUE(text.contains(QStringLiteral("SUMMARY:Send the deck")));
    EXPECT_TRUE(text.contains(QStringLiteral("PRIORITY:1")));
    EXPECT_TRUE(text.contains(QStringLiteral("PRIORITY:9")));
    EXPECT_TRUE(text.contains(QStringLiteral("DUE:20260306T173000")));
    EXPECT_TRUE(text.contains(QStringLiteral("Assigned to: Ann")));

    // The mapping in the defaults ties an action item to its reminder, which lets a later push
    // update instead of create. Keys are the item's UUID without braces in upper case; another
    // spelling would find nothing.
    const QVariantMap map = fixture.defaults.mapValue(MacRemindersService::mappingKey());
    ASSERT_EQ(map.size(), 2);
    const QString sendReminder = map.value(send.id.toString(QUuid::WithoutBraces).toUpper()).toString();
    const auto stored = service.store().reminder(sendReminder);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->title, QStringLiteral("Send the deck"));
    // Only the start is compared: assignee, meeting, an empty line, then the sync note, whose
    // ending is left open.
    EXPECT_TRUE(stored->notes.startsWith(QStringLiteral("Assigned to: Ann\nFrom meeting: Planning\n\nSynced from Tanvo · ")));
    EXPECT_EQ(stored->dueDateComponents, send.dueDate);

    // The user completes an item in the application and clears a due date: the next push, with
    // completed items otherwise left out, completes its reminder and updates the rest.
    meeting->toggleActionItemCompletion(send.id);
    // Book had no due date until now, so its reminder has a change to receive.
    meeting->setActionItemDueDate(book.id, QDateTime(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC));
    const auto second = QCoro::waitFor(service.syncActionItems(meeting, false));
    EXPECT_EQ(second.created, 0);
    // Send counts although completed items are left out, because its reminder was still open; book
    // is the other. The blank item is never among them.
    EXPECT_EQ(second.updated, 2);
    EXPECT_TRUE(service.store().reminder(sendReminder)->isCompleted);
    // Still two entries after the second push: the reminders were rewritten in place, not added
    // again.
    EXPECT_EQ(readAll(file).count(QStringLiteral("BEGIN:VTODO")), 2);

    // Once its reminder is completed, a completed item is left alone.
    const auto third = QCoro::waitFor(service.syncActionItems(meeting, false));
    // The one update is book, which is rewritten even though it hasn't changed since the last
    // push.
    EXPECT_EQ(third.updated, 1);
}

TEST(MacReminders, PreferredListAndFailures)
{
    CalendarFixture fixture;
    const QString folder = fixture.folder + QStringLiteral("/Lists");
    QDir().mkpath(folder);
    {
        QFile work(folder + QStringLiteral("/work.ics"));
        work.open(QIODevice::WriteOnly);
        // The file is closed at the end of this block, so the list is fully written before the
        // service is created.
        work.write(vcalendar(QStringLiteral("Work"), QString()).toUtf8());
    }
    MacRemindersService service(fixture.defaults, folder);
    // An ID that matches no list in the folder.
    service.setPreferredListID(QStringLiteral("/nowhere.ics"));
    EXPECT_EQ(service.targetList()->title, QStringLiteral("Work"));  // falls back, keeps the choice
    EXPECT_EQ(service.preferredListID(), QStringLiteral("/nowhere.ics"));

    auto meeting = fixture.addMeeting(QStringLiteral("Empty"), Dates::now());
    // A meeting without action items creates nothing, yet the summary still names the list that
    // would have been used.
    EXPECT_EQ(QCoro::waitFor(service.syncActionItems(meeting, false)).created, 0);
    EXPECT_EQ(service.lastSyncSummary(), QStringLiteral("Nothing to sync → Work"));

    // A folder that cannot be made: no access.
    QFile blocker(fixture.folder + QStringLiteral("/file"));
    // Opening for writing creates a plain file, and a path below a plain file can't become a
    // folder.
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    MacRemindersService blocked(fixture.defaults, fixture.folder + QStringLiteral("/file/sub"));
    // The coroutine reaches its captures through this lambda object, so the lambda must outlive
    // it. Being a named local that waitFor runs to the end, it does.
    auto push = [&]() -> QCoro::Task<QString> {
        try {
            co_await blocked.syncActionItems(meeting, false);
        } catch (const RemindersError& error) {
            // An error of another kind gives an empty string, as does a push that doesn't throw,
            // so both fail the check on the message below.
            co_return error.kind() == RemindersError::permissionDenied ? error.localizedDescription() : QString();
        }
        co_return QString();
    };
    EXPECT_TRUE(QCoro::waitFor(push()).startsWith(QStringLiteral("Tanvo can't write to the reminders folder")));
}
