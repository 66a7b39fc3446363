// The Today view's state over a real store and real ICS calendars: what each section lists
// after saves, the calendar's three states, the preparation card's event and meeting, the
// selection for the right pane, completing an item from the plate, the commands posted to the
// shell, and adding calendar files from the permission card.
#include "TodayFixture.h"

#include "analysis/reports/WeeklyDigestStatistics.h"
#include "integrations/copilot/CopilotListModel.h"
#include "models/Commitment.h"
#include "platform/DateFormat.h"
#include "platform/Ids.h"
#include "store/ActionItemsInbox.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/FetchDescriptor.h"
#include "views/today/MacTodayViewModel.h"
#include "views/today/MacUpcomingPrepCardModel.h"
#include "views/today/UpcomingPrep.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>

using namespace tanvo;
using namespace tanvo::test;

namespace {

std::unique_ptr<MacTodayViewModel> makeView(TodayFixture& fixture)
{
    auto view = std::make_unique<MacTodayViewModel>(&fixture.context(), fixture.defaults, *fixture.service,
                                                    AppNotificationCenter::shared());
    QSignalSpy loaded(view.get(), &MacTodayViewModel::calendarLoaded);
    view->start();
    // A large store's meetings come in from a worker.
    EXPECT_TRUE(waitUntil([&] { return loaded.count() > 0 && !view->isLoading(); }));
    return view;
}

QStringList column(const CopilotListModel& model, const char* role)
{
    QStringList values;
    for (const QVariantMap& row : model.rows())
        values.append(row.value(QString::fromLatin1(role)).toString());
    return values;
}

ActionItem item(const QString& text, const std::optional<QDateTime>& due = std::nullopt)
{
    ActionItem value = ActionItem::make(text);
    value.dueDate = due;
    return value;
}

// What the view hands the weekly digest card of each meeting, in order.
weekly::StatsFactList digestFacts(const MacTodayViewModel& view)
{
    weekly::StatsFactList facts;
    for (const auto& meeting : view.visibleMeetingSet()->facts())
        facts.append(*meeting);
    return facts;
}

}  // namespace

TEST(TodayViewModel, AnEmptyStoreShowsEveryEmptyState)
{
    TodayFixture fixture;
    fixture.defaults.setValue(QStringLiteral("userName"), QStringLiteral(" Ada Lovelace"));
    const auto view = makeView(fixture);
    EXPECT_EQ(view->greetingText(), QStringLiteral("Good afternoon, Ada"));
    EXPECT_EQ(view->calendarState(), QStringLiteral("empty"));
    EXPECT_EQ(view->openItemCount(), 0);
    EXPECT_EQ(view->overdueCount(), 0);
    EXPECT_EQ(view->dueTodayCount(), 0);
    EXPECT_FALSE(view->hasActiveProjects());
    EXPECT_EQ(view->recentRows()->count(), 0);
    EXPECT_FALSE(view->hasPrepEvent());
    EXPECT_FALSE(view->loadingCalendar());
    EXPECT_TRUE(view->selectedMeetingID().isEmpty());
}

TEST(TodayViewModel, WithoutCalendarAccessOnlyThePermissionCardShows)
{
    TodayFixture fixture(false);
    fixture.add(QStringLiteral("Standup"), todayAt(9));
    const auto view = makeView(fixture);
    EXPECT_EQ(view->calendarState(), QStringLiteral("permission"));
    EXPECT_EQ(view->todayMeetingRows()->count(), 0);
    EXPECT_EQ(view->eventRows()->count(), 0);
    EXPECT_FALSE(view->loadingCalendar());
    EXPECT_TRUE(view->calendarEvents().isEmpty());

    // The permission card's choice: an ICS file elsewhere becomes a source and today's events load.
    const QString elsewhere = makeTemporaryFolder(QStringLiteral("picked"));
    const QString file = elsewhere + QStringLiteral("/work.ics");
    QFile ics(file);
    ASSERT_TRUE(ics.open(QIODevice::WriteOnly));
    ics.write(vcalendar(QStringLiteral("Work"), TodayFixture::eventToday(QStringLiteral("review"), QStringLiteral("Design review"), 16, 0, 30))
                  .toUtf8());
    ics.close();
    QSignalSpy loaded(view.get(), &MacTodayViewModel::calendarLoaded);
    view->addCalendarSources({QUrl::fromLocalFile(file), QUrl(QStringLiteral("https://example.com/remote.ics"))});
    // Today's meeting alone makes cards as soon as access is there; the events come with the load.
    ASSERT_TRUE(waitUntil([&] { return loaded.count() > 0; }));
    EXPECT_EQ(view->calendarState(), QStringLiteral("cards"));
    EXPECT_EQ(fixture.defaults.stringListValue(CalendarStore::sourcesKey()), QStringList{file});
    EXPECT_EQ(column(*view->eventRows(), "title"), QStringList{QStringLiteral("Design review")});
    EXPECT_EQ(column(*view->todayMeetingRows(), "title"), QStringList{QStringLiteral("Standup")});
}

TEST(TodayViewModel, SectionsFollowTheRecords)
{
    TodayFixture fixture(true, 15);
    fixture.writeCalendar(
        QStringLiteral("work.ics"), QStringLiteral("Work"),
        TodayFixture::eventToday(QStringLiteral("ended"), QStringLiteral("Breakfast"), 8, 0, 30)
            + TodayFixture::eventToday(QStringLiteral("imported"), QStringLiteral("Kickoff"), 15, 45, 30)
            + TodayFixture::eventToday(QStringLiteral("soon"), QStringLiteral("Budget sync"), 15, 40, 30,
                                       QStringLiteral("LOCATION:Room 4\r\nRRULE:FREQ=WEEKLY\r\n"))
            + TodayFixture::eventToday(QStringLiteral("late"), QStringLiteral("Retro"), 19, 0, 60));
    auto project = fixture.addProject(QStringLiteral("Apollo"), QStringLiteral("active"));
    auto done = fixture.addProject(QStringLiteral("Done"), QStringLiteral("completed"));
    auto yesterday = fixture.add(QStringLiteral("Yesterday's review"), todayAt(10, 0, -1), [&](Meeting& meeting) {
        meeting.setProjectId(project->id());
        meeting.setActionItems({item(QStringLiteral("Overdue one"), todayAt(9, 0, -2)), item(QStringLiteral("Due today"), todayAt(9)),
                                item(QStringLiteral("Later"), todayAt(9, 0, 3))});
    });
    auto inbox = fixture.add(QStringLiteral("Personal Tasks"), std::nullopt, [](Meeting& meeting) {
        meeting.setLocation(QString::fromLatin1(ActionItemsInbox::locationMarker));
        meeting.setActionItems({item(QStringLiteral("Inbox task"))});
    });
    auto old = fixture.add(QStringLiteral("Ancient"), todayAt(10, 0, -200), [](Meeting& meeting) {
        meeting.setCreatedAt(todayAt(10, 0, -200));
        meeting.setUpdatedAt(todayAt(10, 0, -100));
        meeting.setActionItems({item(QStringLiteral("Out of the window"))});
    });
    // Created long ago but edited within the 90 days: in the dashboard's window.
    fixture.add(QStringLiteral("Old but edited"), todayAt(10, 0, -200), [](Meeting& meeting) {
        meeting.setCreatedAt(todayAt(10, 0, -200));
        meeting.setUpdatedAt(todayAt(10, 0, -10));
        meeting.setActionItems({item(QStringLiteral("Still open"), todayAt(9, 0, 5))});
    });
    const auto view = makeView(fixture);

    // The event imported as today's meeting is shown as that meeting only, after the events.
    const QString importedId = [&] {
        for (const CalendarEvent& event : view->calendarEvents())
            if (event.title == QStringLiteral("Kickoff"))
                return event.eventIdentifier;
        return QString();
    }();
    ASSERT_FALSE(importedId.isEmpty());
    auto kickoff = fixture.add(QStringLiteral("Kickoff"), todayAt(15, 45), [&](Meeting& meeting) { meeting.setCalendarEventId(importedId); });
    EXPECT_EQ(view->calendarState(), QStringLiteral("cards"));
    // The breakfast ended more than 30 minutes ago; events stay in start order.
    EXPECT_EQ(column(*view->eventRows(), "title"), (QStringList{QStringLiteral("Budget sync"), QStringLiteral("Retro")}));
    EXPECT_EQ(view->eventRows()->rows()[0].value(QStringLiteral("location")).toString(), QStringLiteral("Room 4"));
    EXPECT_TRUE(view->eventRows()->rows()[0].value(QStringLiteral("isRecurring")).toBool());
    EXPECT_EQ(column(*view->todayMeetingRows(), "title"), QStringList{QStringLiteral("Kickoff")});

    // The next event within two hours, with the meeting made from it.
    ASSERT_TRUE(view->hasPrepEvent());
    EXPECT_EQ(view->nextPrepEvent()->title, QStringLiteral("Budget sync"));
    EXPECT_TRUE(view->prepMeetingID().isEmpty());

    // Plate: overdue first, the inbox task (no date) last; the out-of-window meeting not at all.
    EXPECT_EQ(column(*view->plateRows(), "description"), (QStringList{QStringLiteral("Overdue one"), QStringLiteral("Due today"), QStringLiteral("Later"),
                                                                      QStringLiteral("Still open"), QStringLiteral("Inbox task")}));
    EXPECT_EQ(column(*view->plateRows(), "dueTint"),
              (QStringList{QStringLiteral("overdue"), QStringLiteral("today"), QStringLiteral("later"), QStringLiteral("later"), QString()}));
    EXPECT_EQ(column(*view->plateRows(), "meetingTitle").last(), QString());
    EXPECT_EQ(view->overdueCount(), 1);
    EXPECT_EQ(view->dueTodayCount(), 1);
    EXPECT_FALSE(view->showsAllItemsLink());

    // Projects and recent meetings.
    EXPECT_EQ(column(*view->projectRows(), "name"), QStringList{QStringLiteral("Apollo")});
    EXPECT_EQ(view->projectRows()->rows()[0].value(QStringLiteral("openItemCount")).toInt(), 3);
    EXPECT_EQ(view->projectRows()->rows()[0].value(QStringLiteral("meetingCount")).toInt(), 1);
    EXPECT_EQ(column(*view->recentRows(), "title"), QStringList{QStringLiteral("Yesterday's review")});
    // The weekly card's two weeks: not the meeting dated 200 days ago, though it is in the window.
    EXPECT_EQ(view->visibleMeetingIDs().size(), 3);
    EXPECT_EQ(view->visibleMeetingSet()->count(), 2);

    // Completing an item from the plate saves the meeting and the item leaves the plate.
    const QVariantMap first = view->plateRows()->rows().first();
    view->toggleActionItem(first.value(QStringLiteral("meetingID")).toString(), first.value(QStringLiteral("itemID")).toString());
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_TRUE(yesterday->actionItems().first().isCompleted);
    EXPECT_EQ(view->openItemCount(), 4);
    EXPECT_EQ(view->overdueCount(), 0);

    // Seven open items: six on the plate and the link to all of them.
    fixture.add(QStringLiteral("Busy"), todayAt(11), [](Meeting& meeting) {
        QList<ActionItem> items;
        for (int n = 0; n < 3; ++n)
            items.append(item(QStringLiteral("task %1").arg(n)));
        meeting.setActionItems(items);
    });
    EXPECT_EQ(view->openItemCount(), 7);
    EXPECT_EQ(view->plateRows()->count(), 6);
    EXPECT_TRUE(view->showsAllItemsLink());
    EXPECT_EQ(view->allItemsLinkText(), QStringLiteral("View all 7 open tasks →"));
    Q_UNUSED(done);
    Q_UNUSED(inbox);
    Q_UNUSED(old);
    Q_UNUSED(kickoff);
}

TEST(TodayViewModel, PickingAMeetingSelectsItsCardAndOpensIt)
{
    TodayFixture fixture;
    auto first = fixture.add(QStringLiteral("First"), todayAt(9));
    auto second = fixture.add(QStringLiteral("Second"), todayAt(10, 0, -1));
    const auto view = makeView(fixture);
    QSignalSpy selected(view.get(), &MacTodayViewModel::selectedMeetingChanged);
    view->selectMeeting(uuidText(second->id()));
    EXPECT_EQ(view->selectedMeetingID(), uuidText(second->id()));
    EXPECT_EQ(column(*view->recentRows(), "isSelected"), QStringList{QStringLiteral("true")});
    EXPECT_EQ(column(*view->todayMeetingRows(), "isSelected"), QStringList{QStringLiteral("false")});
    // The same meeting again changes nothing; another replaces it. Nothing clears it.
    view->selectMeeting(uuidText(second->id()));
    view->selectMeeting(uuidText(first->id()));
    view->selectMeeting(QString());
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(view->selectedMeetingID(), uuidText(first->id()));
}

TEST(TodayViewModel, QuickActionsAndLinksPostTheirCommands)
{
    TodayFixture fixture;
    const auto view = makeView(fixture);
    PostedNotifications posted;
    view->startRecording();
    view->createQuickNote();
    view->openChat();
    view->openAllActionItems();
    view->openProjects();
    EXPECT_EQ(posted.names(), (QStringList{QStringLiteral("macStartQuickRecording"), QStringLiteral("macCreateQuickNote"),
                                           QStringLiteral("macNewChat"), QStringLiteral("macOpenActionItems"),
                                           QStringLiteral("macOpenProjects")}));
    for (const auto& post : posted.posts)
        EXPECT_TRUE(post.second.isEmpty());
    QSignalSpy sheet(view.get(), &MacTodayViewModel::showComposeSheetChanged);
    view->composeDraft();
    EXPECT_TRUE(view->showComposeSheet());
    view->setShowComposeSheet(false);
    EXPECT_EQ(sheet.count(), 2);
}

TEST(TodayPrepCard, AttendeesPromisesRecentContextAndActions)
{
    TodayFixture fixture(true, 12);
    QString attendees;
    for (const char* name : {"Ada Lovelace", " Grace Hopper ", "Linus", "Alan Mathison Turing", "Barbara", "Edsger", "Donald", "Ken", "Dennis"})
        attendees += QStringLiteral("ATTENDEE;CN=\"") + QString::fromUtf8(name) + QStringLiteral("\":mailto:x@example.com\r\n");
    fixture.writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"),
                          TodayFixture::eventToday(QStringLiteral("plan"), QStringLiteral("Quarterly planning"), 12, 45, 30,
                                                   attendees + QStringLiteral("LOCATION:Atlas\r\n")));
    const auto addCommitment = [&](const QString& text, const QString& from, const QString& to, const QString& status, int hoursAgo,
                                   std::optional<QDateTime> due = std::nullopt) {
        auto commitment = Commitment::make(QUuid::createUuid(), text, from, to, due);
        commitment->setStatusRaw(status);
        commitment->setUtteredAt(todayAt(12).addSecs(-3600 * hoursAgo));
        fixture.context().insert(commitment);
    };
    addCommitment(QStringLiteral("Send the deck"), QStringLiteral("ada lovelace"), QString(), QStringLiteral("pending"), 1, todayAt(9, 0, -1));
    addCommitment(QStringLiteral("Fulfilled already"), QStringLiteral("Ada Lovelace"), QString(), QStringLiteral("fulfilled"), 2);
    addCommitment(QStringLiteral("First name only"), QString(), QStringLiteral("Ada"), QStringLiteral("pending"), 3);
    addCommitment(QStringLiteral("Trailing blank"), QStringLiteral("Ada Lovelace "), QString(), QStringLiteral("pending"), 4);
    addCommitment(QStringLiteral("Odd status"), QString(), QStringLiteral("Grace Hopper"), QStringLiteral("someday"), 5, todayAt(13, 0, 2));
    for (int n = 0; n < 3; ++n)
        addCommitment(QStringLiteral("Old %1").arg(n), QStringLiteral("Linus"), QString(), QStringLiteral("pending"), 10 + n);
    fixture.context().save();
    for (int n = 0; n < 5; ++n) {
        fixture.add(QStringLiteral("Quarterly planning"), todayAt(10, 0, -7 * (n + 1)),
                    [n](Meeting& meeting) { meeting.setSummary(n == 0 ? QString(81, u'x') + QStringLiteral("\nsecond line") : QString()); });
    }

    const auto today = makeView(fixture);
    ASSERT_TRUE(today->hasPrepEvent());
    MacUpcomingPrepCardModel card(&fixture.context(), *fixture.service, AppNotificationCenter::shared());
    card.setEventValue(today->prepEvent());
    card.setResolvedMeetingID(today->prepMeetingID());

    EXPECT_EQ(card.title(), QStringLiteral("Quarterly planning"));
    EXPECT_EQ(card.minutesText(), QStringLiteral("· in 45 min"));
    EXPECT_EQ(card.timeRangeText(), QStringLiteral("12:45 PM – 1:15 PM · Atlas"));
    const QVariantList chips = card.attendeeChips();
    ASSERT_EQ(chips.size(), 8);
    EXPECT_EQ(chips[1].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Grace Hopper"));
    EXPECT_EQ(chips[0].toMap().value(QStringLiteral("initials")).toString(), QStringLiteral("AL"));
    EXPECT_EQ(chips[2].toMap().value(QStringLiteral("initials")).toString(), QStringLiteral("L"));
    EXPECT_EQ(chips[3].toMap().value(QStringLiteral("initials")).toString(), QStringLiteral("AM"));
    EXPECT_EQ(card.moreAttendeesText(), QStringLiteral("+1"));

    QStringList promises;
    for (const QVariant& row : card.promiseRows())
        promises.append(row.toMap().value(QStringLiteral("text")).toString());
    EXPECT_EQ(promises, (QStringList{QStringLiteral("Send the deck"), QStringLiteral("Odd status"), QStringLiteral("Old 0"), QStringLiteral("Old 1")}));
    const QVariantMap overdue = card.promiseRows().first().toMap();
    EXPECT_TRUE(overdue.value(QStringLiteral("isOverdue")).toBool());
    EXPECT_EQ(overdue.value(QStringLiteral("dueText")).toString(), QStringLiteral("· 1 day ago"));
    EXPECT_EQ(card.promiseRows()[1].toMap().value(QStringLiteral("dueText")).toString(), QStringLiteral("· in 2 days"));

    // A promise fulfilled elsewhere leaves the card at once.
    auto deck = fixture.context().fetch<Commitment>(FetchDescriptor().whereEqual(QStringLiteral("text"), QStringLiteral("Send the deck")));
    deck.front()->setStatusRaw(QStringLiteral("fulfilled"));
    fixture.context().save();
    EXPECT_EQ(card.promiseRows().first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Odd status"));

    // Related by title (no linked meeting): five found, three shown, newest first.
    EXPECT_EQ(card.relatedMeetings().size(), 5);
    const QVariantList recent = card.recentRows();
    ASSERT_EQ(recent.size(), 3);
    EXPECT_EQ(recent[0].toMap().value(QStringLiteral("subtitle")).toString(),
              DateFormat::abbreviatedDate(todayAt(10, 0, -7)) + QStringLiteral(" · ") + QString(80, u'x') + QStringLiteral("…"));
    EXPECT_EQ(recent[1].toMap().value(QStringLiteral("subtitle")).toString(), DateFormat::abbreviatedDate(todayAt(10, 0, -14)));

    // "Start recording" hands the event to the shell; "Open full prep" makes its meeting first.
    PostedNotifications posted;
    card.startRecording();
    ASSERT_EQ(posted.posts.size(), 1);
    EXPECT_EQ(posted.posts[0].first, QStringLiteral("macAutoStartRecordingForEvent"));
    EXPECT_EQ(posted.posts[0].second.value(QStringLiteral("calendarEventID")).toString(), card.event()->eventIdentifier);
    QCoro::waitFor(card.openFullPrepTask());
    ASSERT_EQ(posted.posts.size(), 2);
    EXPECT_EQ(posted.posts[1].first, QStringLiteral("macNavigateToMeeting"));
    const QString created = posted.posts[1].second.value(QStringLiteral("meetingID")).toString();
    const auto meetings = fixture.context().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), QUuid(created)));
    ASSERT_EQ(meetings.size(), 1);
    EXPECT_EQ(meetings.front()->calendarEventId(), card.event()->eventIdentifier);
    // Now the Today view resolves the event to that meeting.
    EXPECT_EQ(today->prepMeetingID(), created);

    // Once the meeting has started only "Up next" remains.
    Dates::setNowForTesting(todayAt(12, 46));
    EXPECT_TRUE(card.minutesText().isEmpty());
}

// Over thousands of commitments the card picks the attendee's promises on a worker: the same
// ones, newest first, and a promise fulfilled elsewhere leaves the card once the pick is done.
TEST(TodayPrepCard, PromisesAmongThousandsOfCommitmentsArePickedOffTheMainThread)
{
    TodayFixture fixture(true, 12);
    fixture.writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"),
                          TodayFixture::eventToday(QStringLiteral("plan"), QStringLiteral("Planning"), 12, 45, 30,
                                                   QStringLiteral("ATTENDEE;CN=\"Ada Lovelace\":mailto:ada@example.com\r\n")));
    const auto addCommitment = [&](const QString& text, const QString& from, const QString& status, int minutesAgo) {
        auto commitment = Commitment::make(QUuid::createUuid(), text, from, QString(), std::nullopt);
        commitment->setStatusRaw(status);
        commitment->setUtteredAt(todayAt(12).addSecs(-60 * minutesAgo));
        fixture.context().insert(commitment);
    };
    const int count = int(BackgroundRead::minimumRecords) + 500;
    for (int n = 0; n < count; ++n) {
        // Every 300th is Ada's; one of hers is fulfilled already.
        const bool ada = n % 300 == 7;
        addCommitment(QStringLiteral("Promise %1").arg(n), ada ? QStringLiteral("Ada Lovelace") : QStringLiteral("Someone %1").arg(n),
                      n == 307 ? QStringLiteral("fulfilled") : QStringLiteral("pending"), n);
    }
    fixture.context().save();
    ASSERT_TRUE(BackgroundRead::isWorthwhile(fixture.context(), Commitment::schema()));

    const auto today = makeView(fixture);
    ASSERT_TRUE(today->hasPrepEvent());
    MacUpcomingPrepCardModel card(&fixture.context(), *fixture.service, AppNotificationCenter::shared());
    card.setEventValue(today->prepEvent());
    const auto texts = [&] {
        QStringList shown;
        for (const QVariant& row : card.promiseRows())
            shown.append(row.toMap().value(QStringLiteral("text")).toString());
        return shown;
    };
    const QStringList expected{QStringLiteral("Promise 7"), QStringLiteral("Promise 607"), QStringLiteral("Promise 907"),
                               QStringLiteral("Promise 1207")};
    EXPECT_TRUE(waitUntil([&] { return texts() == expected; })) << texts().join(u',').toStdString();

    auto first = fixture.context().fetch<Commitment>(FetchDescriptor().whereEqual(QStringLiteral("text"), QStringLiteral("Promise 7")));
    ASSERT_EQ(first.size(), 1);
    first.front()->setStatusRaw(QStringLiteral("fulfilled"));
    fixture.context().save();
    EXPECT_TRUE(waitUntil([&] { return texts() == QStringList(expected.mid(1)); })) << texts().join(u',').toStdString();
}

// An owner or promiser that is a speaker label the user named shows by that name on Today, as a
// fresh start reads the store: the plate's assignee, and the preparation card's promises, which
// are picked for the event's attendees by that name too.
TEST(TodayViewModel, RenamedSpeakersShowTheirNamesOnThePlateAndThePrepCard)
{
    TodayFixture fixture(true, 12);
    fixture.writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"),
                          TodayFixture::eventToday(QStringLiteral("plan"), QStringLiteral("Planning"), 12, 45, 30,
                                                   QStringLiteral("ATTENDEE;CN=\"Priya Shah\":mailto:p@example.com\r\n")));
    auto sync = fixture.add(QStringLiteral("Weekly sync"), todayAt(9), [](Meeting& meeting) {
        meeting.setTranscript(QStringLiteral("**Speaker A:** I'll send it.\n\n**Speaker B:** Thanks."));
        meeting.setSpeakerLabel(QStringLiteral("Priya Shah"), QStringLiteral("Speaker A"));
        ActionItem named = item(QStringLiteral("Send the deck"), todayAt(17));
        named.assignee = QStringLiteral("Speaker A");
        ActionItem unnamed = item(QStringLiteral("Book the room"), todayAt(18));
        unnamed.assignee = QStringLiteral("Speaker B");
        meeting.setActionItems({named, unnamed});
    });
    auto promise = Commitment::make(QUuid::createUuid(), QStringLiteral("Send the deck"), QStringLiteral("Speaker A"), QString());
    promise->setMeetingId(sync->id());
    promise->setUtteredAt(todayAt(9));
    fixture.context().insert(promise);
    fixture.context().save();

    const auto today = makeView(fixture);
    EXPECT_EQ(column(*today->plateRows(), "assignee"), (QStringList{QStringLiteral("Priya Shah"), QStringLiteral("Speaker B")}));
    ASSERT_TRUE(today->hasPrepEvent());
    MacUpcomingPrepCardModel card(&fixture.context(), *fixture.service, AppNotificationCenter::shared());
    card.setEventValue(today->prepEvent());
    ASSERT_EQ(card.promiseRows().size(), 1);
    EXPECT_EQ(card.promiseRows().first().toMap().value(QStringLiteral("fromPerson")).toString(), QStringLiteral("Priya Shah"));

    // Renamed: the plate and the card follow; the card no longer finds a promise of Priya's.
    sync->setSpeakerLabel(QStringLiteral("Ravi Kumar"), QStringLiteral("Speaker A"));
    sync->setUpdatedAt(Dates::now());
    fixture.context().save();
    EXPECT_TRUE(waitUntil([&] { return column(*today->plateRows(), "assignee").value(0) == QStringLiteral("Ravi Kumar"); }))
        << column(*today->plateRows(), "assignee").join(u',').toStdString();
    EXPECT_TRUE(card.promiseRows().isEmpty());
}

// Over a workspace of many meetings the plate holds the earliest overdue items, counts every
// bucket, and follows the local day: a tick of the clock within the day leaves the plate and
// the meeting sets alone (recomputing them each minute froze the window), the first tick after
// midnight re-sorts them.
TEST(TodayViewModel, ThePlateOfALargeWorkspaceFollowsTheDayNotEveryTick)
{
    TodayFixture fixture(true, 12);
    constexpr int meetingCount = 1500;
    // Each meeting: one item overdue, one due today, one due tomorrow, one without a due date
    // and one completed, every due time apart from the others.
    int overdue = 0;
    int dueToday = 0;
    int dueTomorrow = 0;
    for (int i = 0; i < meetingCount; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(i), todayAt(9, 0, -(i % 60)), std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        meeting->setCreatedAt(Dates::now().addSecs(-i));
        meeting->setUpdatedAt(Dates::now().addSecs(-i));
        ActionItem done = item(QStringLiteral("done %1").arg(i), todayAt(8, 0, -1));
        done.isCompleted = true;
        meeting->setActionItems({item(QStringLiteral("overdue %1").arg(i), todayAt(0, 0, -3).addSecs(60 * (meetingCount - i))),
                                 item(QStringLiteral("today %1").arg(i), todayAt(0, 0).addSecs(20 * i)),
                                 item(QStringLiteral("tomorrow %1").arg(i), todayAt(0, 0, 1).addSecs(20 * i)),
                                 item(QStringLiteral("someday %1").arg(i)), done});
        ++overdue;
        ++dueToday;
        ++dueTomorrow;
        fixture.context().insert(meeting);
    }
    fixture.context().save();
    const auto view = makeView(fixture);
    EXPECT_EQ(view->openItemCount(), 4 * meetingCount);
    EXPECT_EQ(view->overdueCount(), overdue);
    EXPECT_EQ(view->dueTodayCount(), dueToday);
    // The earliest overdue items lead: those of the last meetings.
    QStringList expected;
    for (int i = meetingCount - 1; expected.size() < 6; --i)
        expected.append(QStringLiteral("overdue %1").arg(i));
    EXPECT_EQ(column(*view->plateRows(), "description"), expected);

    // Within the day the clock changes the texts that follow it, not the plate.
    QSignalSpy plate(view.get(), &MacTodayViewModel::plateChanged);
    QSignalSpy projects(view.get(), &MacTodayViewModel::projectsChanged);
    QSignalSpy clock(view.get(), &MacTodayViewModel::clockChanged);
    Dates::setNowForTesting(todayAt(18, 30));
    view->clockTicked();
    EXPECT_EQ(clock.count(), 1);
    EXPECT_EQ(plate.count(), 0);
    EXPECT_EQ(projects.count(), 0);
    EXPECT_EQ(view->greetingText(), QStringLiteral("Good evening"));

    // After midnight today's items are overdue and tomorrow's are today's.
    Dates::setNowForTesting(todayAt(0, 30, 1));
    view->clockTicked();
    EXPECT_EQ(plate.count(), 1);
    EXPECT_EQ(view->overdueCount(), overdue + dueToday);
    EXPECT_EQ(view->dueTodayCount(), dueTomorrow);
    EXPECT_EQ(column(*view->plateRows(), "description"), expected);
    EXPECT_EQ(column(*view->plateRows(), "dueTint"), QStringList(6, QStringLiteral("overdue")));
}

// The dashboard follows saved meetings without reading its window again: after each kind of
// save (a new meeting, an edited one, one edited out of the window, one back into it, a
// deletion, a quiet import announced once) it shows what a dashboard reading the store afresh
// shows.
TEST(TodayViewModel, SavedMeetingsAreFollowedAsAFreshReadShowsThem)
{
    TodayFixture fixture(true, 12);
    std::vector<std::shared_ptr<Meeting>> meetings;
    for (int i = 0; i < 12; ++i) {
        meetings.push_back(fixture.add(QStringLiteral("Meeting %1").arg(i), todayAt(9, 0, -(i % 4)), [i](Meeting& meeting) {
            meeting.setActionItems({item(QStringLiteral("task %1").arg(i), todayAt(9, 0, i % 3 - 1))});
        }));
    }
    const auto view = makeView(fixture);
    const auto expectAsFresh = [&](const char* step) {
        SCOPED_TRACE(step);
        const auto fresh = makeView(fixture);
        for (const auto model : {&MacTodayViewModel::todayMeetingRows, &MacTodayViewModel::recentRows, &MacTodayViewModel::plateRows,
                                 &MacTodayViewModel::projectRows})
            EXPECT_EQ(((*view).*model)()->rows(), ((*fresh).*model)()->rows());
        EXPECT_EQ(view->openItemCount(), fresh->openItemCount());
        EXPECT_EQ(view->overdueCount(), fresh->overdueCount());
        EXPECT_EQ(digestFacts(*view), digestFacts(*fresh));
    };
    auto project = fixture.addProject(QStringLiteral("Apollo"), QStringLiteral("active"));

    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"a new meeting today", [&] { fixture.add(QStringLiteral("New"), todayAt(10), [](Meeting& m) { m.setActionItems({item(QStringLiteral("new task"))}); }); }},
        {"an item completed and a meeting moved to today",
         [&] {
             auto items = meetings[1]->actionItems();
             items[0].isCompleted = true;
             meetings[1]->setActionItems(items);
             meetings[2]->setStartTime(todayAt(8));
             meetings[3]->setProjectId(project->id());
             fixture.context().save();
         }},
        {"a meeting edited out of the window",
         [&] {
             meetings[4]->setCreatedAt(todayAt(9, 0, -300));
             meetings[4]->setUpdatedAt(todayAt(9, 0, -200));
             fixture.context().save();
         }},
        {"and back into it",
         [&] {
             meetings[4]->setUpdatedAt(Dates::now());
             fixture.context().save();
         }},
        {"a deletion",
         [&] {
             fixture.context().remove(meetings[5]);
             fixture.context().save();
         }},
        {"quiet saves announced once",
         [&] {
             for (int n = 0; n < 3; ++n) {
                 auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Imported %1").arg(n), todayAt(14 + n), std::nullopt,
                                                MeetingStatus::scheduled, {}, {}, {});
                 meeting->setActionItems({item(QStringLiteral("imported task %1").arg(n), todayAt(9, 0, -5))});
                 fixture.context().insert(meeting);
                 fixture.context().save(DataContext::Announcement::later);
             }
             fixture.context().announceSavedChanges();
         }},
        {"another meeting made the action items inbox",
         [&] {
             fixture.defaults.setValue(QString::fromLatin1(ActionItemsInbox::settingsKey),
                                       meetings[6]->id().toString(QUuid::WithoutBraces).toUpper());
         }},
        // The meeting that was the inbox shows again, though its record was let go meanwhile.
        {"and the inbox moved on to another",
         [&] {
             fixture.defaults.setValue(QString::fromLatin1(ActionItemsInbox::settingsKey),
                                       meetings[7]->id().toString(QUuid::WithoutBraces).toUpper());
         }},
    };
    for (const auto& [name, step] : steps) {
        step();
        expectAsFresh(name);
    }
    EXPECT_EQ(view->todayMeetingRows()->count(), 8);

    // A quiet save that nobody announces (the contacts' rebuild filling in addresses) is taken
    // in a moment later, not at the next minute's tick: until then Today holds its records.
    const int open = view->openItemCount();
    auto items = meetings[8]->actionItems();
    ASSERT_FALSE(items.isEmpty());
    items[0].isCompleted = true;
    meetings[8]->setActionItems(items);
    fixture.context().save(DataContext::Announcement::later);
    ASSERT_TRUE(waitUntil([&] { return view->openItemCount() == open - 1; }));
    expectAsFresh("a quiet save nobody announces");
}

// A store saved all at once (an import, a restored backup) has every meeting in the 90-day
// window: it is read on a worker and its records taken over several turns, so the view model
// comes back at once with nothing read, and then shows what the window holds: the meetings
// saved recently, those created recently but edited long ago, never those neither created nor
// edited within 90 days (their items would lead the plate), with the saves and deletions made
// while it read.
TEST(TodayViewModel, AStoreSavedAtOnceIsReadOnAWorkerAndShowsItsWindow)
{
    TodayFixture fixture(true, 12);
    const QDateTime now = Dates::now();
    struct Kind {
        const char* name;
        int count;
        QDateTime created;
        QDateTime updated;
        std::function<QDateTime(int)> start;
        std::function<QDateTime(int)> due;
    };
    const std::vector<Kind> kinds{
        {"saved", 1000, now, now, [](int i) { return todayAt(9, 0, -(i % 400)); },
         [](int i) { return todayAt(0, 0, -3).addSecs(60 * (1000 - i)); }},
        {"created recently", 40, todayAt(12, 0, -10), todayAt(12, 0, -120), [](int) { return todayAt(8, 0, -1); },
         [](int i) { return todayAt(0, 0, -20).addSecs(60 * i); }},
        {"outside", 60, todayAt(12, 0, -200), todayAt(12, 0, -91), [](int) { return todayAt(9, 0, -2); },
         [](int) { return todayAt(0, 0, -30); }},
    };
    std::map<QString, std::shared_ptr<Meeting>> byTitle;
    for (const Kind& kind : kinds) {
        for (int i = 0; i < kind.count; ++i) {
            const QString title = QStringLiteral("%1 %2").arg(QLatin1String(kind.name)).arg(i);
            auto meeting = Meeting::create(QUuid::createUuid(), title, kind.start(i), std::nullopt, MeetingStatus::completed, {}, {}, {});
            meeting->setCreatedAt(kind.created.addSecs(-i));
            meeting->setUpdatedAt(kind.updated.addSecs(-i));
            ActionItem done = item(QStringLiteral("done ") + title);
            done.isCompleted = true;
            meeting->setActionItems({item(QStringLiteral("task ") + title, kind.due(i)), done});
            fixture.context().insert(meeting);
            byTitle[title] = meeting;
        }
    }
    auto inbox = Meeting::create(QUuid::createUuid(), QStringLiteral("Personal Tasks"), std::nullopt, std::nullopt, MeetingStatus::completed,
                                 {}, {}, {});
    inbox->setLocation(QString::fromLatin1(ActionItemsInbox::locationMarker));
    inbox->setActionItems({item(QStringLiteral("inbox task"))});
    fixture.context().insert(inbox);
    fixture.context().save();
    byTitle.clear();

    auto view = std::make_unique<MacTodayViewModel>(&fixture.context(), fixture.defaults, *fixture.service, AppNotificationCenter::shared());
    EXPECT_TRUE(view->isLoading());
    EXPECT_EQ(view->plateRows()->count(), 0);
    EXPECT_EQ(view->visibleMeetingSet()->count(), 0);
    // Saved and deleted while the worker reads.
    fixture.add(QStringLiteral("Saved while loading"), todayAt(10), [](Meeting& meeting) {
        meeting.setActionItems({item(QStringLiteral("task saved while loading"), todayAt(0, 0, -40))});
    });
    {
        FetchDescriptor descriptor;
        descriptor.where.append({QStringLiteral("title"), FieldCondition::Op::Equal, QStringLiteral("created recently 0")});
        const auto found = fixture.context().fetch<Meeting>(descriptor);
        ASSERT_EQ(found.size(), 1);
        fixture.context().remove(found.first());
        fixture.context().save();
    }
    QSignalSpy loading(view.get(), &MacTodayViewModel::isLoadingChanged);
    ASSERT_TRUE(waitUntil([&] { return !view->isLoading(); }));
    EXPECT_EQ(loading.count(), 1);

    EXPECT_EQ(view->openItemCount(), 1000 + 39 + 1 + 1);
    EXPECT_EQ(column(*view->plateRows(), "description"),
              (QStringList{QStringLiteral("task saved while loading"), QStringLiteral("task created recently 1"),
                           QStringLiteral("task created recently 2"), QStringLiteral("task created recently 3"),
                           QStringLiteral("task created recently 4"), QStringLiteral("task created recently 5")}));
    EXPECT_EQ(view->overdueCount(), 1000 + 39 + 1);
    EXPECT_EQ(view->visibleMeetingIDs().size(), 1000 + 39 + 1);
    // Those of the last fifteen days for the weekly card: 48 of the first kind, every one of the
    // second, the one saved meanwhile.
    EXPECT_EQ(view->visibleMeetingSet()->count(), 48 + 39 + 1);
    // Today's by start, then by creation, newest first; the recent ones likewise, at most five.
    EXPECT_EQ(column(*view->todayMeetingRows(), "title"),
              (QStringList{QStringLiteral("Saved while loading"), QStringLiteral("saved 0"), QStringLiteral("saved 400"),
                           QStringLiteral("saved 800")}));
    EXPECT_EQ(column(*view->recentRows(), "title"),
              (QStringList{QStringLiteral("saved 1"), QStringLiteral("saved 401"), QStringLiteral("saved 801"),
                           QStringLiteral("created recently 1"), QStringLiteral("created recently 2")}));

    // Once in, saves are followed as before, and the plate's items are the records' own.
    const QVariantMap first = view->plateRows()->rows().first();
    view->toggleActionItem(first.value(QStringLiteral("meetingID")).toString(), first.value(QStringLiteral("itemID")).toString());
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_EQ(view->plateRows()->rows().first().value(QStringLiteral("description")).toString(), QStringLiteral("task created recently 1"));
    EXPECT_EQ(view->openItemCount(), 1000 + 39 + 1);

    // A save of every meeting (as a contacts rebuild or an import makes) is read again over as
    // many turns as it takes; then the sections are those of a fresh read.
    for (const auto& meeting : fixture.context().fetch<Meeting>()) {
        auto items = meeting->actionItems();
        if (!items.isEmpty() && !items.first().isCompleted)
            items.first().description = QStringLiteral("renamed ") + items.first().description;
        meeting->setActionItems(items);
    }
    fixture.context().save();
    const auto fresh = makeView(fixture);
    EXPECT_TRUE(waitUntil([&] { return view->plateRows()->rows() == fresh->plateRows()->rows(); }));
    EXPECT_EQ(column(*view->plateRows(), "description").first(), QStringLiteral("renamed task created recently 1"));
    EXPECT_EQ(view->openItemCount(), fresh->openItemCount());
    EXPECT_EQ(digestFacts(*view), digestFacts(*fresh));
}

// A meeting saved at any turn of the read of a large window, the last ones included (the window
// is made on a turn of its own, its sections on the one after), shows once the read is in.
TEST(TodayViewModel, MeetingsSavedAtEveryTurnOfTheReadAreKept)
{
    TodayFixture fixture(true, 12);
    const QDateTime now = Dates::now();
    for (int i = 0; i < 1200; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("stored %1").arg(i), todayAt(8, 0, -1 - i % 300),
                                       std::nullopt, MeetingStatus::completed, {}, {}, {});
        meeting->setCreatedAt(now.addSecs(-i));
        meeting->setUpdatedAt(now.addSecs(-i));
        meeting->setActionItems({item(QStringLiteral("task %1").arg(i))});
        fixture.context().insert(meeting);
    }
    fixture.context().save();

    auto view = std::make_unique<MacTodayViewModel>(&fixture.context(), fixture.defaults, *fixture.service, AppNotificationCenter::shared());
    ASSERT_TRUE(view->isLoading());
    QStringList saved;
    QElapsedTimer limit;
    limit.start();
    while (view->isLoading() && limit.elapsed() < 20000) {
        const QString title = QStringLiteral("saved at turn %1").arg(saved.size());
        fixture.add(title, todayAt(10, int(saved.size() % 60)), [](Meeting&) {});
        saved.append(title);
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(view->isLoading());
    // A save on the turn the read came in too.
    fixture.add(QStringLiteral("saved after"), todayAt(11), [](Meeting&) {});
    saved.append(QStringLiteral("saved after"));
    QCoreApplication::processEvents();

    const QStringList shown = column(*view->todayMeetingRows(), "title");
    for (const QString& title : std::as_const(saved))
        EXPECT_TRUE(shown.contains(title)) << qPrintable(title);
    EXPECT_EQ(view->visibleMeetingIDs().size(), 1200 + saved.size());
    const auto fresh = makeView(fixture);
    EXPECT_EQ(column(*view->todayMeetingRows(), "title"), column(*fresh->todayMeetingRows(), "title"));
}

// Over a store saved at once the view keeps the facts of every meeting in its window and the
// records only of those it shows by them: a meeting dated weeks back counts and leads the plate
// (with its title and speaker names) without its record held, is completed from the plate (its
// record read for the edit) and leaves with its deletion; a meeting saved into the window joins
// likewise; a save made while the window is read is not lost, whether the worker read the
// meeting before or after it.
TEST(TodayViewModel, MeetingsNotShownByTheirRecordsCountWithoutTheirRecordsHeld)
{
    TodayFixture fixture(true, 12);
    const QDateTime now = Dates::now();
    const auto make = [&](const QString& title, int daysBack, const QDateTime& saved, QList<ActionItem> items) {
        auto meeting = Meeting::create(QUuid::createUuid(), title, todayAt(9, 0, -daysBack), std::nullopt, MeetingStatus::completed, {}, {},
                                       {});
        meeting->setCreatedAt(saved);
        meeting->setUpdatedAt(saved);
        meeting->setActionItems(items);
        fixture.context().insert(meeting);
        return meeting->id();
    };
    // Enough meetings saved now and dated a month back for the worker's read; their items have
    // no due date, so the dated ones below lead the plate.
    for (int i = 0; i < 1000; ++i)
        make(QStringLiteral("bulk %1").arg(i), 30 + i % 30, now, {item(QStringLiteral("bulk task %1").arg(i))});
    ActionItem oldest = item(QStringLiteral("oldest task"), todayAt(0, 0, -50));
    oldest.assignee = QStringLiteral("Speaker A");
    const QUuid lead = make(QStringLiteral("Old review"), 40, now, {oldest});
    const QUuid outside = make(QStringLiteral("Outside"), 200, todayAt(9, 0, -200), {item(QStringLiteral("outside task"), todayAt(0, 0, -60))});
    const QUuid edited = make(QStringLiteral("Edited while loading"), 35, now, {item(QStringLiteral("before the edit"), todayAt(0, 0, -45))});
    const QUuid leaving = make(QStringLiteral("Leaves while loading"), 36, now, {item(QStringLiteral("leaving task"), todayAt(0, 0, -44))});
    fixture.context().save();
    const auto byId = [&](const QUuid& id) {
        FetchDescriptor descriptor;
        descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, QVariantList{id}});
        return fixture.context().fetch<Meeting>(descriptor).value(0);
    };
    std::weak_ptr<Meeting> leadRecord;
    {
        auto record = byId(lead);
        ASSERT_TRUE(record);
        record->setSpeakerLabel(QStringLiteral("Priya Shah"), QStringLiteral("Speaker A"));
        fixture.context().save();
        leadRecord = record;
    }

    auto view = std::make_unique<MacTodayViewModel>(&fixture.context(), fixture.defaults, *fixture.service, AppNotificationCenter::shared());
    ASSERT_TRUE(view->isLoading());
    {
        auto record = byId(edited);
        record->setActionItems({item(QStringLiteral("after the edit"), todayAt(0, 0, -46))});
        fixture.context().save();
    }
    {
        auto record = byId(leaving);
        record->setCreatedAt(todayAt(9, 0, -300));
        record->setUpdatedAt(todayAt(9, 0, -200));
        fixture.context().save();
    }
    ASSERT_TRUE(waitUntil([&] { return !view->isLoading(); }));
    EXPECT_EQ(view->openItemCount(), 1000 + 2);
    EXPECT_EQ(view->overdueCount(), 2);
    EXPECT_EQ(column(*view->plateRows(), "description").mid(0, 2), (QStringList{QStringLiteral("oldest task"), QStringLiteral("after the edit")}));
    EXPECT_EQ(column(*view->plateRows(), "meetingTitle").value(0), QStringLiteral("Old review"));
    EXPECT_EQ(column(*view->plateRows(), "assignee").value(0), QStringLiteral("Priya Shah"));
    EXPECT_EQ(view->visibleMeetingIDs().size(), 1000 + 2);
    EXPECT_TRUE(view->visibleMeetingSet()->facts().isEmpty());
    EXPECT_TRUE(leadRecord.expired());

    // Completed from the plate: its record is read, changed and saved, and the plate follows.
    const QVariantMap first = view->plateRows()->rows().value(0);
    view->toggleActionItem(first.value(QStringLiteral("meetingID")).toString(), first.value(QStringLiteral("itemID")).toString());
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_TRUE(waitUntil([&] { return column(*view->plateRows(), "description").value(0) == QStringLiteral("after the edit"); }));
    EXPECT_EQ(view->openItemCount(), 1000 + 1);
    ASSERT_TRUE(byId(lead));
    EXPECT_TRUE(byId(lead)->actionItems().value(0).isCompleted);

    // Saved into the window, a meeting joins the plate; deleted, it leaves it, and so does one
    // whose record the view never held.
    {
        auto record = byId(outside);
        record->setUpdatedAt(Dates::now());
        fixture.context().save();
    }
    EXPECT_TRUE(waitUntil([&] { return column(*view->plateRows(), "description").value(0) == QStringLiteral("outside task"); }));
    EXPECT_EQ(view->openItemCount(), 1000 + 2);
    for (const QUuid& id : {outside, edited}) {
        fixture.context().remove(byId(id));
        fixture.context().save();
    }
    EXPECT_TRUE(waitUntil([&] { return view->overdueCount() == 0; }));
    EXPECT_EQ(view->openItemCount(), 1000);
    EXPECT_EQ(view->visibleMeetingIDs().size(), 1000 + 1);

    const auto fresh = makeView(fixture);
    EXPECT_EQ(view->plateRows()->rows(), fresh->plateRows()->rows());
    EXPECT_EQ(view->openItemCount(), fresh->openItemCount());
}

// The window keeps one view model for the page: shown again, the page is as a new one (nothing
// picked, no sheet, today's events loaded again) and its window reaches back from the new day,
// without the meetings it has left.
// A calendar import of the coming week (more meetings than the dashboard reads at once): the
// weekly digest card is handed what its numbers read of every one of them, read on the worker as
// a saved record gives it, without their records held; the records are read for a digest on
// request, and a save of one of them is followed.
TEST(TodayViewModel, TheComingWeekIsHandedToTheDigestCardWithoutItsRecords)
{
    TodayFixture fixture(true, 12);
    auto project = fixture.addProject(QStringLiteral("Apollo"), QStringLiteral("active"));
    for (int i = 0; i < 1200; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("week %1").arg(i), todayAt(9 + i % 8, 0, 1 + i % 6),
                                       std::nullopt, MeetingStatus::scheduled, {}, {}, {});
        meeting->setCreatedAt(Dates::now());
        // The fields the card's numbers read, each left out by some meetings.
        if (i % 2 == 0)
            meeting->setEndTime(meeting->startTime()->addSecs(60 * (15 + i % 50)));
        if (i % 7 == 0)
            meeting->setAudioDuration(61.5 * (i % 30));
        if (i % 3 == 0)
            meeting->setDecisions({Decision::make(QStringLiteral("Ship %1").arg(i), true)});
        if (i % 4 == 0)
            meeting->setKeyTopics({KeyTopic::make(QStringLiteral("Launch")), KeyTopic::make(QStringLiteral("Budget"))});
        if (i % 5 != 0)
            meeting->setParticipantsString(QStringLiteral("Ada, Grace , Ada,"));
        if (i % 6 == 0)
            meeting->setActionItems({item(QStringLiteral("open")), [] { ActionItem done = item(QStringLiteral("done")); done.isCompleted = true; return done; }()});
        if (i % 10 == 0)
            meeting->setProjectId(project->id());
        if (i % 9 == 0)
            meeting->setSummary(QStringLiteral("We agreed — ") + QString::number(i));
        meeting->setUpdatedAt(Dates::now().addSecs(-i));
        fixture.context().insert(meeting);
    }
    fixture.add(QStringLiteral("Today's"), todayAt(15));
    fixture.context().save();
    const auto stored = [&] {
        QHash<QUuid, weekly::MeetingStatsFacts> facts;
        for (const auto& meeting : fixture.context().fetch<Meeting>())
            facts.insert(meeting->id(), weekly::MeetingStatsFacts::of(*meeting));
        return facts;
    };
    // A record the view holds is the one a fetch gives (the context keeps one record a meeting).
    const auto heldByTheView = [&](const QString& title) {
        FetchDescriptor descriptor;
        descriptor.where.append({QStringLiteral("title"), FieldCondition::Op::Equal, title});
        std::weak_ptr<Meeting> record = fixture.context().fetch<Meeting>(descriptor).value(0);
        return !record.expired();
    };
    QUuid weekId;
    {
        FetchDescriptor descriptor;
        descriptor.where.append({QStringLiteral("title"), FieldCondition::Op::Equal, QStringLiteral("week 12")});
        weekId = fixture.context().fetch<Meeting>(descriptor).value(0)->id();
    }

    const auto view = makeView(fixture);
    ASSERT_EQ(view->visibleMeetingSet()->count(), 1201);
    const auto expectAsStored = [&] {
        const QHash<QUuid, weekly::MeetingStatsFacts> expected = stored();
        for (const weekly::MeetingStatsFacts& facts : digestFacts(*view)) {
            SCOPED_TRACE(facts.fingerprintPart.toStdString());
            EXPECT_EQ(facts, expected.value(facts.id));
        }
    };
    expectAsStored();
    EXPECT_EQ(column(*view->todayMeetingRows(), "title"), QStringList{QStringLiteral("Today's")});
    EXPECT_FALSE(heldByTheView(QStringLiteral("week 12")));
    EXPECT_TRUE(heldByTheView(QStringLiteral("Today's")));

    // A digest reads the records it is given the ids of, in their order.
    const QList<QUuid> ids{digestFacts(*view).value(5).id, weekId, QUuid::createUuid(), digestFacts(*view).value(3).id};
    const auto records = view->visibleMeetingSet()->recordSource()(ids);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0]->id(), ids[0]);
    EXPECT_EQ(records[1]->id(), ids[1]);
    EXPECT_EQ(records[2]->id(), ids[3]);

    records[1]->setDecisions({});
    records[1]->setParticipantsString(QStringLiteral("Barbara"));
    records[1]->setUpdatedAt(Dates::now());
    fixture.context().save();
    EXPECT_TRUE(waitUntil([&] {
        for (const weekly::MeetingStatsFacts& facts : digestFacts(*view)) {
            if (facts.id == weekId)
                return facts.people == QStringList{QStringLiteral("Barbara")};
        }
        return false;
    }));
    expectAsStored();
}

TEST(TodayViewModel, ReopeningShowsThePageAfreshFromTheMeetingsItHolds)
{
    TodayFixture fixture(true, 12);
    auto recent = fixture.add(QStringLiteral("Recent"), todayAt(9, 0, -1));
    auto edited = fixture.add(QStringLiteral("Edited long ago"), todayAt(9, 0, -80), [](Meeting& meeting) {
        meeting.setCreatedAt(todayAt(9, 0, -80));
        meeting.setUpdatedAt(todayAt(9, 0, -80));
        meeting.setActionItems({item(QStringLiteral("old task"))});
    });
    const auto view = makeView(fixture);
    EXPECT_EQ(view->visibleMeetingIDs().size(), 2);
    view->selectMeeting(uuidText(recent->id()));
    view->composeDraft();

    struct Case {
        const char* name;
        int daysLater;
        int meetingsAfter;
    };
    for (const Case& step : {Case{"the same day", 0, 2}, Case{"five days on", 5, 2}, Case{"eleven days on", 11, 1}}) {
        SCOPED_TRACE(step.name);
        Dates::setNowForTesting(todayAt(12, 0, step.daysLater));
        QSignalSpy loaded(view.get(), &MacTodayViewModel::calendarLoaded);
        view->reopen();
        EXPECT_TRUE(waitUntil([&] { return loaded.count() > 0; }));
        EXPECT_TRUE(view->selectedMeetingID().isEmpty());
        EXPECT_FALSE(view->showComposeSheet());
        EXPECT_EQ(view->visibleMeetingIDs().size(), step.meetingsAfter);
        EXPECT_EQ(view->openItemCount(), step.meetingsAfter == 2 ? 1 : 0);
        view->selectMeeting(uuidText(recent->id()));
    }
    Q_UNUSED(edited);
}

// Over a store of many meetings and commitments, the card of an event within two hours shows
// the promises and recent meetings that a pass over every record shows (though it reads records
// only for those, and the meetings on a worker): for an event without its meeting (related by
// title alone) and for one whose meeting has a project and a client.
TEST(TodayPrepCard, OverALargeStoreItShowsWhatEveryRecordGives)
{
    TodayFixture fixture(true, 12);
    fixture.writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"),
                          TodayFixture::eventToday(QStringLiteral("plan"), QStringLiteral("Quarterly  Planning"), 12, 45, 30,
                                                   QStringLiteral("ATTENDEE;CN=\"Ada Lovelace\":mailto:ada@example.com\r\n"
                                                                  "ATTENDEE;CN=\"Grace\":mailto:grace@example.com\r\n")));
    const QUuid project = QUuid::createUuid();
    const QUuid client = QUuid::createUuid();
    const QStringList titles{QStringLiteral("quarterly planning"), QStringLiteral("Weekly sync"), QStringLiteral("QUARTERLY PLANNING ")};
    const QStringList people{QStringLiteral("ada lovelace"), QStringLiteral("Grace"), QStringLiteral("Linus"), QString()};
    const QStringList statuses{QStringLiteral("pending"), QStringLiteral("fulfilled"), QStringLiteral("someday"), QStringLiteral("broken")};
    for (int i = 0; i < 1500; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), titles[i % 3] + (i % 7 == 0 ? QStringLiteral(" extra") : QString()),
                                       i % 11 == 0 ? std::nullopt : std::optional(todayAt(9, 0, -(i % 400))), std::nullopt,
                                       MeetingStatus::completed, {}, {}, {});
        meeting->setCreatedAt(todayAt(8, 0, -(i % 500)));
        if (i % 13 == 0)
            meeting->setProjectId(project);
        if (i % 17 == 0)
            meeting->setClientId(client);
        fixture.context().insert(meeting);
    }
    for (int i = 0; i < 600; ++i) {
        auto commitment = Commitment::make(QUuid::createUuid(), QStringLiteral("Promise %1").arg(i), people[i % 4], people[(i / 4) % 4]);
        commitment->setStatusRaw(statuses[(i / 16) % 4]);
        commitment->setUtteredAt(todayAt(11).addSecs(-60 * ((i * 37) % 600)));
        fixture.context().insert(commitment);
    }
    fixture.context().save();
    const auto today = makeView(fixture);
    ASSERT_TRUE(today->hasPrepEvent());

    const auto everyMeeting = fixture.context().fetch<Meeting>(
        FetchDescriptor().orderBy(QStringLiteral("startTime"), false).orderBy(QStringLiteral("createdAt"), false));
    const auto everyCommitment = fixture.context().fetch<Commitment>(FetchDescriptor().orderBy(QStringLiteral("utteredAt"), false));
    const auto ids = [](const auto& records) {
        QStringList list;
        for (const auto& record : records)
            list.append(uuidText(record->id()));
        return list;
    };
    QStringList expectedPromises;
    for (const auto& commitment : today::relevantCommitments(everyCommitment, today::attendeeNames(*today->nextPrepEvent()), {}))
        expectedPromises.append(uuidText(commitment->id()));
    ASSERT_EQ(expectedPromises.size(), today::promiseLimit);

    auto linked = Meeting::create(QUuid::createUuid(), QStringLiteral("Kickoff"), todayAt(12, 45), std::nullopt, MeetingStatus::scheduled, {},
                                  {}, {});
    linked->setProjectId(project);
    linked->setClientId(client);
    fixture.context().insert(linked);
    fixture.context().save();
    const auto untitled = Meeting::create(QUuid::createUuid(), QStringLiteral("Quarterly  Planning"), std::nullopt, std::nullopt,
                                          MeetingStatus::scheduled, {}, QString(), {});
    const struct {
        const char* name;
        QString resolvedMeetingID;
        std::shared_ptr<Meeting> reference;
    } cases[] = {{"by title", QString(), untitled}, {"by project and client", uuidText(linked->id()), linked}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MacUpcomingPrepCardModel card(&fixture.context(), *fixture.service, AppNotificationCenter::shared());
        card.setEventValue(today->prepEvent());
        card.setResolvedMeetingID(c.resolvedMeetingID);
        const auto expected = c.reference->relatedMeetings(everyMeeting).mid(0, today::relatedMeetingLimit);
        ASSERT_EQ(expected.size(), today::relatedMeetingLimit);
        // The meetings are read by a worker: the event coming in does not wait for the read.
        EXPECT_TRUE(card.relatedMeetings().isEmpty());
        EXPECT_TRUE(waitUntil([&] { return !card.relatedMeetings().isEmpty(); }));
        EXPECT_EQ(ids(card.relatedMeetings()), ids(expected));
        // The meetings' speaker names are read by a worker too: the promises follow them.
        const auto promises = [&] {
            QStringList list;
            for (const QVariant& row : card.promiseRows())
                list.append(row.toMap().value(QStringLiteral("rowId")).toString());
            return list;
        };
        EXPECT_TRUE(waitUntil([&] { return promises() == expectedPromises; })) << promises().join(u',').toStdString();
    }

    // A speaker the user named after an attendee in one of the meetings: the promise made under
    // the speaker's label is the attendee's, from the names read on the worker.
    auto named = everyMeeting.value(3);
    named->setSpeakerLabel(QStringLiteral("Ada Lovelace"), QStringLiteral("Speaker C"));
    auto labelled = Commitment::make(QUuid::createUuid(), QStringLiteral("Labelled promise"), QStringLiteral("Speaker C"), QString());
    labelled->setMeetingId(named->id());
    labelled->setUtteredAt(todayAt(11, 30));
    fixture.context().insert(labelled);
    fixture.context().save();
    MacUpcomingPrepCardModel card(&fixture.context(), *fixture.service, AppNotificationCenter::shared());
    card.setEventValue(today->prepEvent());
    const auto firstPromise = [&] { return card.promiseRows().value(0).toMap(); };
    EXPECT_TRUE(waitUntil([&] { return firstPromise().value(QStringLiteral("rowId")).toString() == uuidText(labelled->id()); }));
    EXPECT_EQ(firstPromise().value(QStringLiteral("fromPerson")).toString(), QStringLiteral("Ada Lovelace"));
}
