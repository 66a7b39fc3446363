// The calendar service's settings, access and auto-sync timer, and the event queries' filter and
// collapse of copies.

#include "CalendarFixture.h"

#include "platform/Log.h"
#include "support/FullThreadPool.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace tanvo;
using namespace tanvo::test;

// First checks how the stored minutes become timer seconds, then how the time since the last sync
// decides whether a launch syncs.
TEST(CalendarAutoSync, IntervalAndThrottleFollowTheSetting)
{
    CalendarFixture fixture;
    // Unset, zero and negative minutes all fall back to 900 s; positive values are multiplied by
    // 60.
    const struct {
        std::optional<qint64> minutes;
        int seconds;
    } cases[] = {{std::nullopt, 900}, {0, 900}, {-5, 900}, {1, 60}, {30, 1800}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.seconds);
        if (row.minutes)
            fixture.defaults.setValue(CalendarService::syncIntervalKey(), *row.minutes);
        else
            fixture.defaults.remove(CalendarService::syncIntervalKey());
        EXPECT_EQ(fixture.service->autoSyncIntervalSeconds(), row.seconds);
    }
    // Back to the default interval of 900 s for the throttle checks below.
    fixture.defaults.remove(CalendarService::syncIntervalKey());

    // Ten minutes after the last sync the launch sync is skipped, the timer's own first sync
    // still runs and stamps the time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The test clock is set to this moment because the stamp is later compared with now for exact
    // equality.
    Dates::setNowForTesting(now);
    fixture.service->setLastAutoSyncDate(now.addSecs(-600));
    LogCapture log;
    QCoro::waitFor(fixture.service->performAutoSyncIfNeeded());
    EXPECT_TRUE(log.contains(QStringLiteral("📅 CalendarService: Skipping auto-sync (synced 10 minutes ago)")));
    // Skipping the launch sync must not keep the timer from starting.
    EXPECT_TRUE(fixture.service->isAutoSyncTimerRunning());
    // The timer's sync reads the calendars off the main thread.
    EXPECT_TRUE(waitUntil([&] { return fixture.service->lastAutoSyncDate() == now; }));
    EXPECT_TRUE(log.contains(QStringLiteral("📅 CalendarService: Performing sync...")));

    // Fourteen minutes after: it syncs itself.
    fixture.service->setLastAutoSyncDate(now.addSecs(-14 * 60));
    // Without this, the "Skipping auto-sync" and "Performing sync..." lines of the first round
    // would still be found, failing the first check below and making the second one meaningless.
    log.clear();
    QCoro::waitFor(fixture.service->performAutoSyncIfNeeded());
    EXPECT_FALSE(log.contains(QStringLiteral("Skipping auto-sync")));
    EXPECT_TRUE(log.contains(QStringLiteral("Performing sync...")));
}

// Walks through three states: no source configured, a source that cannot be found, and one that
// exists.
TEST(CalendarAutoSync, AccessFollowsTheConfiguredSources)
{
    CalendarFixture fixture(false);
    EXPECT_FALSE(fixture.service->isAuthorized());
    EXPECT_EQ(fixture.service->authorizationStatus(), CalendarService::notDetermined);
    // Without access a sync reports zero events.
    EXPECT_EQ(QCoro::waitFor(fixture.service->syncEvents(7)), 0);
    // A configured but missing file counts as denied, which differs from never having configured
    // anything.
    fixture.defaults.setValue(CalendarStore::sourcesKey(), QStringList{fixture.folder + QStringLiteral("/missing.ics")});
    EXPECT_FALSE(fixture.service->isAuthorized());
    EXPECT_EQ(fixture.service->authorizationStatus(), CalendarService::denied);

    LogCapture log;
    fixture.defaults.setValue(CalendarStore::sourcesKey(), QStringList{fixture.calendars});
    EXPECT_TRUE(QCoro::waitFor(fixture.service->requestAccess()));
    EXPECT_EQ(fixture.service->authorizationStatus(), CalendarService::fullAccess);
    EXPECT_TRUE(log.contains(QStringLiteral("Authorization granted — rebuilding event store")));
    // The store must hold the source set just above, which shows that granting access picked up
    // the new setting.
    EXPECT_EQ(fixture.service->eventStore().sources(), QStringList{fixture.calendars});
}

// Trimming applies to the stored value alone; the running service returns the text as it was
// given.
TEST(CalendarAutoSync, SelectedCalendarIsStoredTrimmed)
{
    CalendarFixture fixture;
    fixture.service->setSelectedCalendarID(QStringLiteral("  /cal/work.ics \n"));
    EXPECT_EQ(fixture.defaults.optionalString(CalendarService::selectedCalendarIDKey()), QStringLiteral("/cal/work.ics"));
    EXPECT_EQ(fixture.service->selectedCalendarID(), QStringLiteral("  /cal/work.ics \n"));
    fixture.service->setSelectedCalendarID(QStringLiteral("   "));
    // An identifier of blanks removes the key instead of storing an empty string.
    EXPECT_FALSE(fixture.defaults.contains(CalendarService::selectedCalendarIDKey()));
}

TEST(CalendarAutoSync, FirstConstructionTurnsAutoSyncOnAndStartsTheTimer)
{
    CalendarFixture fixture;
    // The key must be absent for a construction to count as the first.
    fixture.defaults.remove(CalendarService::autoSyncEnabledKey());
    CalendarService fresh(fixture.defaults);
    EXPECT_TRUE(fixture.defaults.boolValue(CalendarService::autoSyncEnabledKey()));
    EXPECT_TRUE(fresh.isAutoSyncTimerRunning());
    // The key exists by now, so this constructor leaves the timer alone even though auto-sync is
    // on.
    CalendarService later(fixture.defaults);
    EXPECT_FALSE(later.isAutoSyncTimerRunning());
}

TEST(CalendarQueries, CopiesOfOneMeetingCollapseToTheRichest)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(14, 0), Qt::UTC);
    // Both offsets are in seconds and independent: the end is measured from one hour after the
    // common start, not from the shifted start.
    auto event = [&](const QString& uid, const QString& title, int startOffset, int endOffset) {
        CalendarEvent e;
        e.eventIdentifier = QStringLiteral("cal#") + uid;
        e.externalIdentifier = uid;
        e.title = title;
        e.startDate = start.addSecs(startOffset);
        e.endDate = start.addSecs(3600 + endOffset);
        return e;
    };
    // One invitation in two accounts, 60 s apart: the one with more attendees stays.
    CalendarEvent plain = event(QStringLiteral("inv"), QStringLiteral("Sync"), 0, 0);
    CalendarEvent rich = event(QStringLiteral("inv"), QStringLiteral("Sync"), 60, 60);
    rich.attendees = QList<CalendarParticipant>{{QStringLiteral("Ann"), QStringLiteral("mailto:a@x")}};
    auto collapsed = CalendarService::deduplicateEvents({plain, rich});
    ASSERT_EQ(collapsed.size(), 1);
    // Both copies share title and identifiers, so the start date tells which one was kept.
    EXPECT_EQ(collapsed.first().startDate, rich.startDate);

    // With a shared identifier the titles may differ and starts up to 120 s apart still match.
    // With different identifiers the titles must agree apart from case and punctuation, and starts
    // and ends must both be close: ends 100 s apart match, 180 s do not. Missing titles never
    // count as alike here, even at identical times.
    const struct {
        const char* name;
        CalendarEvent a;
        CalendarEvent b;
        bool same;
    } cases[] = {
        {"same identifier 120 s apart", event(QStringLiteral("i"), QStringLiteral("A"), 0, 0), event(QStringLiteral("i"), QStringLiteral("B"), 120, 0), true},
        {"same identifier 121 s apart", event(QStringLiteral("i"), QStringLiteral("A"), 0, 0), event(QStringLiteral("i"), QStringLiteral("A"), 121, 0), false},
        {"titles alike, starts 90 s and ends 100 s apart", event(QStringLiteral("x"), QStringLiteral("Weekly sync"), 0, 0),
         event(QStringLiteral("y"), QStringLiteral("weekly Sync!"), 90, 100), true},
        {"titles alike, ends 3 min apart", event(QStringLiteral("x"), QStringLiteral("Weekly sync"), 0, 0),
         event(QStringLiteral("y"), QStringLiteral("weekly Sync!"), 90, 180), false},
        {"untitled", event(QStringLiteral("x"), QString(), 0, 0), event(QStringLiteral("y"), QString(), 0, 0), false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CalendarService::isSameCalendarEvent(row.a, row.b), row.same);
    }

    CalendarEvent scored = plain;
    scored.attendees = QList<CalendarParticipant>{{QStringLiteral("A"), QString()}, {QStringLiteral("B"), QString()}};
    scored.notes = QStringLiteral("n");
    scored.url = QStringLiteral("https://x");
    // Pins the total for two attendees, a note and a link on top of the plain event, so a changed
    // weight among them shows up here.
    EXPECT_EQ(CalendarService::eventRichnessScore(scored), 31);
}

// The collapse looks copies up by identifier, title and start instead of comparing every pair;
// on a crowd of near copies (a few identifiers and titles, starts and ends around the window's
// edges, some without identifier) it keeps exactly what comparing each event with every kept
// one in order keeps.
TEST(CalendarQueries, CollapseKeepsWhatComparingEveryPairKeeps)
{
    // The slow reference version. Each event meets the kept ones in order and the first match
    // decides; a strictly richer event takes that place, while on a tie the earlier one stays. A
    // replacement also brings its own times, which later events are then compared with, so the
    // result depends on the input order.
    const auto everyPair = [](const QList<CalendarEvent>& events) {
        QList<CalendarEvent> kept;
        for (const CalendarEvent& event : events) {
            auto same = std::find_if(kept.begin(), kept.end(),
                                     [&](const CalendarEvent& k) { return CalendarService::isSameCalendarEvent(k, event); });
            if (same == kept.end())
                kept.append(event);
            else if (CalendarService::eventRichnessScore(*same) < CalendarService::eventRichnessScore(event))
                *same = event;
        }
        // A replacement may start later than the event it displaced, so the list is put in order
        // again; equal starts keep their order.
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return *a.startDate < *b.startDate; });
        return kept;
    };
    const QDateTime base(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    const QStringList titles{QStringLiteral("Sync"), QStringLiteral("sync!"), QStringLiteral("Review"), QString()};
    // Pairs of these fall just inside, on and just outside 120 s, for example 0 with 119, 120 and
    // 121, or 121 with 241.
    const int offsets[] = {0, 60, 119, 120, 121, 180, 240, 241, 300};
    QList<CalendarEvent> events;
    // The multipliers share no factor with the list lengths, so titles and offsets run through all
    // their values in different rhythms. For i = 4 the title is "Sync", the identifier "uid-4",
    // the start 119 + 600 = 719 s after base and the length 1800 + 60 s.
    for (int i = 0; i < 400; ++i) {
        CalendarEvent event;
        event.eventIdentifier = QStringLiteral("cal#%1").arg(i);
        // Every fifth event has no external identifier and can be matched by title and times
        // alone; the others share seven identifiers.
        if (i % 5 != 0)
            event.externalIdentifier = QStringLiteral("uid-%1").arg(i % 7);
        event.title = titles[(i * 3) % titles.size()];
        event.startDate = base.addSecs(offsets[(i * 5) % 9] + 600 * (i % 3));
        event.endDate = event.startDate->addSecs(1800 + offsets[(i * 7) % 9]);
        // Notes and attendees make some copies richer, so that replacements occur. No event gets
        // both, since one condition needs an odd i and the other an even one.
        if (i % 4 == 1)
            event.notes = QStringLiteral("agenda");
        if (i % 6 == 2)
            event.attendees = QList<CalendarParticipant>{{QStringLiteral("Ann"), QStringLiteral("mailto:ann@x")}};
        events.append(event);
    }
    // Both versions get the same list in order of start, as the order decides which copy is met
    // first.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return *a.startDate < *b.startDate; });
    // The event identifier is unique for each i, so comparing these lists shows which copy
    // survived and not just how many.
    const auto identifiers = [](const QList<CalendarEvent>& list) {
        QStringList ids;
        for (const CalendarEvent& event : list)
            ids.append(event.eventIdentifier);
        return ids;
    };
    const QStringList expected = identifiers(everyPair(events));
    // Guards the comparison against being empty of meaning: some events must have merged, but not
    // nearly all.
    EXPECT_GT(expected.size(), 3);
    EXPECT_LT(expected.size(), events.size());
    EXPECT_EQ(identifiers(CalendarService::deduplicateEvents(events)), expected);
}

TEST(CalendarAutoSync, AChangedCalendarFileStartsASync)
{
    CalendarFixture fixture;
    // Access is a precondition here; the test itself never asks for a sync, so the file change has
    // to start it.
    ASSERT_TRUE(fixture.service->isAuthorized());
    fixture.writeCalendar(QStringLiteral("new.ics"), QStringLiteral("New"),
                          vevent(QStringLiteral("n"), QStringLiteral("Fresh event"), todayAt(15, 0, 1), todayAt(16, 0, 1)));
    // With room for a loaded machine's slower watcher and sync.
    for (int attempt = 0; attempt < 500 && fixture.meetings().isEmpty(); ++attempt) {
        // Events are processed by hand so that notices reach the service on this thread. The
        // sleeps alone allow 500 x 20 ms = 10 s before giving up.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    // Has to stop the test on failure, because first() needs a non-empty list.
    ASSERT_EQ(fixture.meetings().size(), 1);
    EXPECT_EQ(fixture.meetings().first()->title(), QStringLiteral("Fresh event"));
}

// A calendar file that changes while a sync runs, after that sync read the calendars: one more
// sync follows the running one and imports what changed, however many changes came meanwhile.
TEST(CalendarAutoSync, AChangeDuringASyncIsSyncedRightAfterIt)
{
    // The file is there before the calendar is chosen, so that the only sync is the test's own.
    CalendarFixture fixture(false);
    fixture.writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"),
                          vevent(QStringLiteral("a"), QStringLiteral("Planning"), todayAt(10, 0, 1), todayAt(11, 0, 1)));
    fixture.defaults.setValue(CalendarStore::sourcesKey(), QStringList{fixture.calendars});
    ASSERT_TRUE(fixture.service->isAuthorized());
    // Once the running sync has read the files, its next step on a worker is held until the
    // change has come.
    std::optional<HeldThreadPool> held;
    LogCapture log;
    // Setting a sink returns the one it replaces, here the one in place since the log capture
    // began. The new sink passes every line on to it, so the log checks keep working.
    const Log::Sink capture = Log::setSink(nullptr);
    Log::setSink([&](const QString& line) {
        capture(line);
        // Written on the main thread, as the sync's fetch returns to it.
        if (line.contains(QStringLiteral("total events")) && !held)
            held.emplace();
    });
    // Returns while the sync is still running; the waits below process its remaining steps.
    fixture.service->performSync();
    ASSERT_TRUE(fixture.service->isSyncing());
    ASSERT_TRUE(waitUntil([&] { return held.has_value(); }, 60000));
    // Keeps the first event unchanged and adds a second. The running sync has already read the old
    // file, so the second can only arrive through a further sync.
    fixture.writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"),
                          vevent(QStringLiteral("a"), QStringLiteral("Planning"), todayAt(10, 0, 1), todayAt(11, 0, 1))
                              + vevent(QStringLiteral("b"), QStringLiteral("Retrospective"), todayAt(14, 0, 1), todayAt(15, 0, 1)));
    // Proves that the change was noticed while the first sync was held. Releasing earlier could
    // let that sync finish first, and the test would pass without covering the overlap.
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Sync already in progress")); }, 60000));
    held->release();
    // The replaced sink refers to local variables of this test, so it must not stay installed
    // after them.
    Log::setSink(capture);

    const auto titles = [&] {
        QStringList names;
        for (const auto& meeting : fixture.meetings())
            names.append(meeting->title());
        return names;
    };
    // Comparing the whole list also shows that the second sync did not import the first event
    // again.
    EXPECT_TRUE(waitUntil([&] { return titles() == QStringList{QStringLiteral("Planning"), QStringLiteral("Retrospective")}; }, 60000))
        << titles().join(u',').toStdString();
    // Matching titles do not mean the sync has ended, so its end is awaited before the pool holder
    // and the fixture go away.
    EXPECT_TRUE(waitUntil([&] { return !fixture.service->isSyncing(); }, 60000));
    held.reset();
}
