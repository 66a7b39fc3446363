// Calendar auto-record over ICS calendars the tests write, with the clock pinned: the settings
// at construction, the reminders of the next 6 hours (identifiers, texts, fire times, stale ones
// removed, a new lead time), the begin announcements and the answers to a reminder.

#include "../calendar/CalendarFixture.h"

#include "ai/MLXService.h"
#include "analysis/MeetingIntelligenceService.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"
#include "integrations/detection/MacCalendarAutoRecordService.h"
#include "integrations/detection/MacConferencingDetectionService.h"
#include "platform/AppNotificationCenter.h"
#include "DetectionTestSupport.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The model service is made once, over settings that live as long as the test program, so no
// test's settings store is held past its end; it has no model, so briefs are the fixed ones.
UserDefaults& programDefaults()
{
    // Being a function-local static, the store is built on the first call, and its sqlite file
    // lies in a temporary folder of its own, apart from the stores of the fixtures.
    static UserDefaults defaults(makeTemporaryFolder(QStringLiteral("program")) + QStringLiteral("/defaults.sqlite"));
    return defaults;
}

MLXService& modelService()
{
    // The lambda runs once, because its result initialises a static. Inside it the order matters:
    // the standard settings must already point at programDefaults() when shared() is reached, and
    // the override is taken back afterwards so that a fixture can install its own store.
    static MLXService* service = [] {
        UserDefaults::setStandardForTesting(&programDefaults());
        MLXService* made = &MLXService::shared();
        UserDefaults::setStandardForTesting(nullptr);
        return made;
    }();
    return *service;
}

// Runs a real auto-record service on the calendar store of CalendarFixture. Tests write events
// relative to now, call poll(), and then look at the pending requests, the stored identifiers, the
// posts list and the activations counter. The clock stands still unless a test moves it, so
// offsets in seconds are exact.
struct AutoRecordFixture : CalendarFixture {
    MLXService& mlx = modelService();
    std::unique_ptr<VectorDBService> vectorDB;
    std::unique_ptr<MeetingIntelligenceService> intelligence;
    // Whole seconds on purpose: a current time with milliseconds would blur the one-second edges,
    // such as 21600 against 21601, and the exact secsTo() results the tests compare.
    QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    std::unique_ptr<MacCalendarAutoRecordService> autoRecord;
    QList<QPair<QString, QVariantMap>> posts;
    int activations = 0;

    AutoRecordFixture()
    {
        // Initialising mlx may just have run modelService(), which leaves the standard settings
        // override at nullptr. The fixture's store is therefore installed here, before the
        // services below are made.
        UserDefaults::setStandardForTesting(&defaults);
        // The calendars these tests write would be imported by the calendar service's own sync
        // on the file change, as the queries run; the tests make the meetings they look at.
        defaults.setValue(CalendarService::autoSyncEnabledKey(), false);
        // The context is reached through a lambda that captures this, so the vector service must
        // be gone before the fixture is; the destructor sees to that.
        vectorDB = std::make_unique<VectorDBService>(std::make_shared<SentenceEmbedder>(), [this]() -> DataContext& { return context(); });
        intelligence = std::make_unique<MeetingIntelligenceService>(mlx, *vectorDB);
        MeetingIntelligenceService::installShared(intelligence.get());
        // The clock is pinned before the service is made, so its constructor and every later poll
        // see the same moment.
        Dates::setNowForTesting(now);
        makeService();
        // Both names go into one list in order of arrival, each with its payload, so a test can
        // check what was posted and in which sequence. The name is captured by value because the
        // loop variable changes with each round.
        for (const char* name : {AppNotificationCenter::macAutoStartRecordingForEvent, AppNotificationCenter::macOpenCalendarMeeting})
            AppNotificationCenter::shared().addObserver(QString::fromLatin1(name), service.get(), [this, name](const QVariantMap& info) {
                posts.append({QString::fromLatin1(name), info});
            });
    }
    // Teardown runs from user to used: the auto-record service first, then the shared pointer is
    // cleared before the object it points to is destroyed, and last the vector service the
    // intelligence service was built on. The settings and the notification centre belong to the
    // base class and are still alive here.
    ~AutoRecordFixture()
    {
        autoRecord.reset();
        MeetingIntelligenceService::installShared(nullptr);
        intelligence.reset();
        vectorDB.reset();
    }
    // Also used to replace a running service, so that a constructor reads settings a test has just
    // stored. The new service is complete before the assignment destroys the old one, so for a
    // moment both exist over the same settings and notification centre.
    void makeService()
    {
        autoRecord = std::make_unique<MacCalendarAutoRecordService>(defaults, *center, [this] { ++activations; });
    }
    // Events starting the given seconds from now, one VEVENT each, in one calendar file.
    void writeEvents(const QList<QPair<QString, qint64>>& events)
    {
        // The title is handed over twice, so it also ends the event identifier after the '#',
        // which is how the announcement test recognises its events. Each event lasts 1800 s. All
        // events go into one text, so a later call has to list again whatever should remain.
        QString text;
        for (const auto& [title, offset] : events)
            text += vevent(title, title, now.addSecs(offset), now.addSecs(offset + 1800));
        writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"), text);
    }
    // runToEnd() drives the coroutine to its end, and an empty result means it ended well. A
    // failed ASSERT leaves only this helper, so the calling test still runs on.
    void poll() { ASSERT_FALSE(runToEnd(autoRecord->poll()).has_value()); }
    QList<NotificationRequest> pending() const { return center->pendingRequests(); }
    // Returns a copy of the first request with this title, so a test can keep using it after later
    // polls have changed the pending list.
    std::optional<NotificationRequest> pendingTitled(const QString& title) const
    {
        for (const NotificationRequest& request : pending())
            if (request.title == title)
                return request;
        return std::nullopt;
    }
    // Sorted, because the order in which identifiers are stored is no part of what the tests
    // check.
    QStringList scheduledIDs() const
    {
        QStringList ids = defaults.stringListValue(QString::fromLatin1(MacCalendarAutoRecordService::scheduledIDsKey));
        ids.sort();
        return ids;
    }
};

}  // namespace

TEST(CalendarAutoRecord, SettingsAtConstruction)
{
    // Stored values against what the service makes of them. A lead of 0 or -5 is not accepted and
    // becomes the default 2, while 10 is kept. Preparation is on when nothing is stored, and the
    // string \"no\" does not count as false.
    const struct {
        QVariant storedLead;
        QVariant storedPrep;
        int lead;
        bool prep;
    } cases[] = {{QVariant(), QVariant(), 2, true},
                 {QVariant(qint64(0)), QVariant(false), 2, false},
                 {QVariant(qint64(-5)), QVariant(QStringLiteral("no")), 2, true},
                 {QVariant(qint64(10)), QVariant(true), 10, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.lead);
        AutoRecordFixture fixture;
        fixture.defaults.setValue(QStringLiteral("macCalendarAutoRecordEnabled"), true);
        fixture.defaults.setValue(QStringLiteral("macCalendarAutoRecordAutoStart"), true);
        fixture.defaults.setValue(QStringLiteral("macCalendarAutoRecordLeadMinutes"), row.storedLead);
        fixture.defaults.setValue(QStringLiteral("macCalendarProactivePrepEnabled"), row.storedPrep);
        // The fixture's first service was made before these values were stored, so a second one is
        // needed to read them.
        fixture.makeService();
        EXPECT_FALSE(fixture.autoRecord->isEnabled());
        EXPECT_FALSE(fixture.autoRecord->autoStartOnBegin());
        // The stored true is overwritten, not just ignored. Comparing the optional with false also
        // fails when the key is missing, so the reset has to be written to the store.
        EXPECT_EQ(fixture.defaults.optionalBool(QStringLiteral("macCalendarAutoRecordEnabled")), false);
        EXPECT_EQ(fixture.defaults.optionalBool(QStringLiteral("macCalendarAutoRecordAutoStart")), false);
        EXPECT_EQ(fixture.autoRecord->leadMinutes(), row.lead);
        EXPECT_EQ(fixture.autoRecord->proactivePrepEnabled(), row.prep);
        // Constructing the service starts no polling, even in the rows where preparation is on.
        EXPECT_FALSE(fixture.autoRecord->isPolling());
    }
}

TEST(CalendarAutoRecord, SchedulesRemindersForTheNextSixHours)
{
    // The reminder text holds a short time such as \"9:05 AM\". The expected text below is built
    // with a default QLocale, so the default is fixed before anything is formatted.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AutoRecordFixture fixture;
    // The offsets sit on the edges. The horizon is 6 * 3600 = 21600 s and includes its last
    // second, so 21601 is out. An event starting exactly now is out too, and 90 s is less than the
    // default lead of 120 s.
    fixture.writeEvents({{QStringLiteral("Soon"), 600},
                         {QStringLiteral("Inside lead"), 90},
                         {QStringLiteral("At horizon"), 21600},
                         {QStringLiteral("Past horizon"), 21601},
                         {QStringLiteral("Now"), 0}});
    fixture.autoRecord->setIsEnabled(true);
    EXPECT_TRUE(fixture.autoRecord->isPolling());
    fixture.poll();

    const auto events = [&] {
        QList<CalendarEvent> list;
        // The lambda is a temporary that writes to list by reference. That holds because
        // runToEnd() finishes the coroutine within this same statement.
        runToEnd([&]() -> QCoro::Task<void> { list = co_await fixture.service->fetchUpcomingEvents(1); }());
        return list;
    }();
    QStringList expected;
    for (const CalendarEvent& event : events)
        if (event.title == QStringLiteral("Soon") || event.title == QStringLiteral("Inside lead") || event.title == QStringLiteral("At horizon"))
            expected.append(MacCalendarAutoRecordService::reminderIdentifier(event));
    expected.sort();
    ASSERT_EQ(expected.size(), 3);
    // Three identifiers are stored though only two of these events have a pending request: the
    // list also keeps the one whose fire time has passed.
    EXPECT_EQ(fixture.scheduledIDs(), expected);
    EXPECT_TRUE(expected.front().startsWith(QStringLiteral("calendar-meeting-")));

    const auto soon = fixture.pendingTitled(QStringLiteral("Soon"));
    ASSERT_TRUE(soon);
    // 600 s until the start less the default lead of 2 * 60 s gives 480 s.
    EXPECT_EQ(fixture.now.secsTo(soon->fireDate), 480);
    EXPECT_EQ(soon->categoryIdentifier, QStringLiteral("ParlwiseMac.CalendarMeetingReminder"));
    // The identifier ends in the start time in epoch seconds. That is why an event that moves gets
    // a different identifier and its old reminder can be told apart as stale.
    EXPECT_TRUE(soon->identifier.endsWith(u'-' + QString::number(fixture.now.addSecs(600).toSecsSinceEpoch())));
    const QString startText = QLocale().toString(fixture.now.addSecs(600).toLocalTime().time(), QLocale::ShortFormat);
    EXPECT_EQ(soon->body, QStringLiteral("Starts at ") + startText + QStringLiteral(" · open Tanvo to record"));
    EXPECT_TRUE(soon->isTimeSensitive);
    EXPECT_FALSE(soon->userInfo.value(QStringLiteral("calendarEventID")).toString().isEmpty());
    EXPECT_FALSE(fixture.pendingTitled(QStringLiteral("Inside lead")));  // listed, but its fire time has passed
    EXPECT_TRUE(fixture.pendingTitled(QStringLiteral("At horizon")));
    EXPECT_FALSE(fixture.pendingTitled(QStringLiteral("Past horizon")));
    EXPECT_FALSE(fixture.pendingTitled(QStringLiteral("Now")));

    // The same events again: nothing new.
    const int count = int(fixture.pending().size());
    fixture.poll();
    EXPECT_EQ(int(fixture.pending().size()), count);
    EXPECT_EQ(fixture.scheduledIDs(), expected);

    // A meeting that moves gets a new reminder; the old one is removed as stale.
    const QString oldSoon = soon->identifier;
    fixture.writeEvents({{QStringLiteral("Soon"), 1200}, {QStringLiteral("At horizon"), 21600}});
    fixture.poll();
    const auto moved = fixture.pendingTitled(QStringLiteral("Soon"));
    ASSERT_TRUE(moved);
    EXPECT_NE(moved->identifier, oldSoon);
    // Kept in a variable because pending() returns a new list on each call, and begin() and end()
    // must come from the same one.
    const QList<NotificationRequest> afterMove = fixture.pending();
    EXPECT_TRUE(std::none_of(afterMove.begin(), afterMove.end(),
                             [&](const NotificationRequest& request) { return request.identifier == oldSoon; }));

    // A new lead time schedules every reminder again.
    fixture.autoRecord->setLeadMinutes(5);
    EXPECT_EQ(fixture.defaults.optionalInteger(QStringLiteral("macCalendarAutoRecordLeadMinutes")), 5);
    // The meeting now starts 1200 s ahead, so a lead of 5 * 60 s puts the reminder at 900 s. The
    // test does not poll here: changing the lead sets off the rescheduling, which finishes some
    // time later.
    ASSERT_TRUE(waitUntil([&] {
        const auto again = fixture.pendingTitled(QStringLiteral("Soon"));
        return again && fixture.now.secsTo(again->fireDate) == 900;
    }));

    // Reminders off with smart preparation on: reminders go, polling goes on.
    fixture.autoRecord->setIsEnabled(false);
    // Checked without waiting or polling, so switching off has to remove the requests before it
    // returns. The stored key is removed as a whole, not left as an empty list.
    EXPECT_TRUE(fixture.pending().isEmpty());
    EXPECT_FALSE(fixture.defaults.contains(QStringLiteral("macCalendarAutoRecordScheduledIDs")));
    EXPECT_TRUE(fixture.autoRecord->isPolling());
    fixture.autoRecord->setProactivePrepEnabled(false);
    // Polling serves both reminders and preparation, so it ends only when the second of the two is
    // switched off.
    EXPECT_FALSE(fixture.autoRecord->isPolling());
}

TEST(CalendarAutoRecord, EachBeginningIsAnnouncedOnce)
{
    // The announcing fixture ends before the quiet one starts: both listen on the shared
    // notification centre, so a late announcement of the first (its calendar file watched)
    // would otherwise be counted by the second.
    {
        AutoRecordFixture fixture;
        // The announcing window runs from 15 s before the start to 75 s after it, both ends
        // included, so 16 and -76 fall just outside. The two events with the same start show that
        // one announcement does not stand in for the other.
        fixture.writeEvents({{QStringLiteral("Early edge"), 15},
                             {QStringLiteral("Late edge"), -75},
                             {QStringLiteral("Too early"), 16},
                             {QStringLiteral("Too late"), -76},
                             {QStringLiteral("Together A"), 5},
                             {QStringLiteral("Together B"), 5}});
        fixture.autoRecord->setIsEnabled(true);
        fixture.autoRecord->setAutoStartOnBegin(true);
        EXPECT_EQ(fixture.defaults.optionalBool(QStringLiteral("macCalendarAutoRecordAutoStart")), true);
        fixture.poll();
        QStringList announced;
        for (const auto& [name, info] : fixture.posts) {
            EXPECT_EQ(name, QStringLiteral("macAutoStartRecordingForEvent"));
            // The identifier has the form \"work.ics#Early edge\", so the last part after '#' is
            // the title the event was written with.
            announced.append(info.value(QStringLiteral("calendarEventID")).toString().section(u'#', -1));
        }
        announced.sort();
        EXPECT_EQ(announced, (QStringList{QStringLiteral("Early edge"), QStringLiteral("Late edge"), QStringLiteral("Together A"),
                                          QStringLiteral("Together B")}));
        // Later polls inside the window announce nothing again, also for the two that begin
        // together; 30 s later only the meeting that has just entered its window is announced.
        fixture.posts.clear();
        fixture.poll();
        EXPECT_TRUE(fixture.posts.isEmpty());
        // After 30 s \"Too early\" began 14 s ago (16 - 30 = -14) and is inside the window.
        // \"Early edge\" and the two together are still inside as well but have been announced,
        // and \"Too late\" is further out than before.
        fixture.now = fixture.now.addSecs(30);
        Dates::setNowForTesting(fixture.now);
        fixture.poll();
        ASSERT_EQ(fixture.posts.size(), 1);
        EXPECT_TRUE(fixture.posts.front().second.value(QStringLiteral("calendarEventID")).toString().endsWith(QStringLiteral("#Too early")));
    }

    // Without automatic start nothing is announced.
    AutoRecordFixture quiet;
    // This event begins at the pinned moment, well inside the window, so the silence can only come
    // from automatic start being off.
    quiet.writeEvents({{QStringLiteral("Now"), 0}});
    quiet.autoRecord->setIsEnabled(true);
    quiet.poll();
    EXPECT_TRUE(quiet.posts.isEmpty());
}

TEST(CalendarAutoRecord, AnswersToAReminder)
{
    AutoRecordFixture fixture;
    const QVariantMap info{{QStringLiteral("calendarEventID"), QStringLiteral("work.ics#abc")}};
    fixture.autoRecord->handleNotificationResponse(QStringLiteral("ParlwiseMac.StartRecording"), info);
    fixture.autoRecord->handleNotificationResponse(QStringLiteral("ParlwiseMac.OpenMeeting"), info);
    fixture.autoRecord->handleNotificationResponse(QStringLiteral("default"), info);
    fixture.autoRecord->handleNotificationResponse(QStringLiteral("dismiss"), info);
    // Four answers give three posts: starting gives the first, while opening and a plain tap both
    // open the meeting. Dismissing posts nothing, yet it is counted among the four activations.
    ASSERT_EQ(fixture.posts.size(), 3);
    EXPECT_EQ(fixture.posts[0].first, QStringLiteral("macAutoStartRecordingForEvent"));
    EXPECT_EQ(fixture.posts[1].first, QStringLiteral("macOpenCalendarMeeting"));
    EXPECT_EQ(fixture.posts[2].first, QStringLiteral("macOpenCalendarMeeting"));
    EXPECT_EQ(fixture.posts[0].second, info);
    EXPECT_EQ(fixture.activations, 4);

    // Neither an empty identifier nor one that is a number gets anywhere: no post is made and the
    // application is not brought forward, so both counts stay as they were. The number is refused
    // although a QVariant could turn it into text.
    fixture.autoRecord->handleNotificationResponse(QStringLiteral("ParlwiseMac.StartRecording"), {{QStringLiteral("calendarEventID"), QString()}});
    fixture.autoRecord->handleNotificationResponse(QStringLiteral("ParlwiseMac.StartRecording"), {{QStringLiteral("calendarEventID"), 5}});
    EXPECT_EQ(fixture.posts.size(), 3);
    EXPECT_EQ(fixture.activations, 4);
}

TEST(CalendarAutoRecord, BothCategoriesStayRegistered)
{
    AutoRecordFixture fixture;
    // The calendar service registers first, the detection service second, and then a new calendar
    // service registers again. Each must keep the other's category, and the repeated registration
    // must replace its own entry, which the count of 1 shows.
    MacConferencingDetectionService detection(fixture.defaults, *fixture.center, {}, nullptr);
    fixture.makeService();
    QStringList identifiers;
    for (const NotificationCategory& category : fixture.center->categories())
        identifiers.append(category.identifier);
    EXPECT_TRUE(identifiers.contains(QStringLiteral("ParlwiseMac.CalendarMeetingReminder")));
    EXPECT_TRUE(identifiers.contains(QStringLiteral("ParlwiseMac.ConferencingDetected")));
    EXPECT_EQ(identifiers.count(QStringLiteral("ParlwiseMac.CalendarMeetingReminder")), 1);
}

TEST(CalendarAutoRecord, NoCalendarAccessTouchesNothing)
{
    CalendarFixture withoutSource(false);
    MacCalendarAutoRecordService autoRecord(withoutSource.defaults, *withoutSource.center);
    // An identifier no event stands behind. Where the calendar can be read, a poll would drop it
    // as stale; without access it must stay, since an unreadable calendar does not mean that its
    // meetings are gone.
    withoutSource.defaults.setValue(QStringLiteral("macCalendarAutoRecordScheduledIDs"), QStringList{QStringLiteral("calendar-meeting-x-1")});
    autoRecord.setIsEnabled(true);
    ASSERT_FALSE(runToEnd(autoRecord.poll()).has_value());
    EXPECT_EQ(withoutSource.defaults.stringListValue(QStringLiteral("macCalendarAutoRecordScheduledIDs")),
              QStringList{QStringLiteral("calendar-meeting-x-1")});
}

// --- Smart preparation ahead of a meeting -----------------------------------------------------

TEST(CalendarAutoRecordPrep, MeetingsStartingWithinHalfAnHourArePrepared)
{
    AutoRecordFixture fixture;
    // Exactly 1800 s ahead still counts as within half an hour, one second more does not, and a
    // meeting that has started is not prepared any more.
    fixture.writeEvents({{QStringLiteral("In half an hour"), 1800}, {QStringLiteral("Just later"), 1801}, {QStringLiteral("Started"), -60}});
    // The context is taken away first, so finding it set afterwards proves that the poll put it
    // there.
    fixture.intelligence->setModelContext(nullptr);
    ASSERT_TRUE(fixture.autoRecord->proactivePrepEnabled());
    // The second poll must find the meeting the first one made. The fetch below expects exactly 1
    // linked meeting, so making another for the same event would fail the test.
    for (int poll = 0; poll < 2; ++poll)
        fixture.poll();
    // The brief's service got the store's context, and the event's meeting exists linked to it.
    EXPECT_EQ(fixture.intelligence->modelContext(), &fixture.context());
    EXPECT_EQ(fixture.service->modelContext(), &fixture.context());
    QList<CalendarEvent> events;
    runToEnd([&]() -> QCoro::Task<void> { events = co_await fixture.service->fetchUpcomingEvents(1); }());
    for (const CalendarEvent& event : events) {
        SCOPED_TRACE(event.title.value_or(QString()).toStdString());
        EXPECT_FALSE(fixture.autoRecord->isPrefetching(event));
        if (event.title == QStringLiteral("In half an hour")) {
            FetchDescriptor linked;
            linked.whereEqual(QStringLiteral("calendarEventId"), event.eventIdentifier);
            EXPECT_EQ(fixture.context().fetch<Meeting>(linked).size(), 1);
        }
    }
    // Without reminders the poll leaves no reminder behind.
    EXPECT_TRUE(fixture.pending().isEmpty());
}

TEST(CalendarAutoRecordPrep, ReminderShowsTheBriefOfTheMeetingOnTheEventsDay)
{
    AutoRecordFixture fixture;
    // An hour ahead lies outside the half hour of preparation but inside the 6 hours for
    // reminders, so the brief shown is the one this test puts in the cache.
    fixture.writeEvents({{QStringLiteral("Review"), 3600}});
    QList<CalendarEvent> events;
    runToEnd([&]() -> QCoro::Task<void> { events = co_await fixture.service->fetchUpcomingEvents(1); }());
    ASSERT_EQ(events.size(), 1);
    const CalendarEvent& event = events.front();
    EXPECT_FALSE(fixture.autoRecord->prepSnippet(event));

    // Both meetings carry the same event identifier, as the occurrences of a repeating event do,
    // so only the day can decide between them. Taking the earlier one would show \"Old brief\" and
    // fail the length check below.
    auto weekEarlier = fixture.addMeeting(QStringLiteral("Review"), event.startDate->addDays(-7));
    auto sameDay = fixture.addMeeting(QStringLiteral("Review"), *event.startDate);
    for (const auto& meeting : {weekEarlier, sameDay})
        meeting->setCalendarEventId(event.eventIdentifier);
    fixture.context().save();
    MeetingIntelligenceService& intelligence = MeetingIntelligenceService::shared();
    // Without the asterisks the paragraph is \"Budget \" with 7 characters and 139 x, 146 in all.
    // The snippet keeps 110 of them and adds the ellipsis, which makes the 111 expected below.
    const QString longParagraph = QStringLiteral("**Budget** ") + QString(139, u'x');
    intelligence.smartPrepCache().insert(weekEarlier->id(), {weekEarlier->id(), QStringLiteral("Old brief"), {}, fixture.now, std::nullopt});
    intelligence.smartPrepCache().insert(sameDay->id(), {sameDay->id(), longParagraph + QStringLiteral("\n\nMore"), {}, fixture.now, std::nullopt});

    const std::optional<QString> snippet = fixture.autoRecord->prepSnippet(event);
    ASSERT_TRUE(snippet);
    EXPECT_EQ(snippet->size(), 111);
    EXPECT_TRUE(snippet->startsWith(QStringLiteral("Budget xxx")));
    EXPECT_TRUE(snippet->endsWith(QStringLiteral("x…")));

    fixture.autoRecord->setIsEnabled(true);
    fixture.poll();
    const auto reminder = fixture.pendingTitled(QStringLiteral("Review"));
    ASSERT_TRUE(reminder);
    EXPECT_EQ(reminder->subtitle, QStringLiteral("Smart Prep ready"));
    // With a brief in the cache, the snippet takes the place at the end of the body where a
    // reminder without one says to open the application.
    EXPECT_TRUE(reminder->body.endsWith(QStringLiteral(" · ") + *snippet));
    intelligence.smartPrepCache().clear();

    CalendarEvent anonymous = event;
    anonymous.eventIdentifier.clear();
    EXPECT_FALSE(fixture.autoRecord->prepSnippet(anonymous));
}
