// Duplicate calendar meetings: grouping by normalised title within 120 s of a cluster's first
// meeting, the kept copy, what the background pass leaves for the user, and what must survive a
// merge (meetings in use, commitments, vector documents, pending reminders).

#include "CalendarFixture.h"

#include "models/Commitment.h"
#include "models/VectorDocument.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "store/BackgroundRead.h"
#include "store/ModelContainer.h"

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

const QDateTime base(QDate(2026, 3, 2), QTime(14, 0), Qt::UTC);

std::shared_ptr<Meeting> calendarCopy(CalendarFixture& fixture, const QString& title, int offsetSeconds)
{
    auto meeting = fixture.addMeeting(title, base.addSecs(offsetSeconds));
    meeting->setIsCalendarImport(true);
    meeting->setCalendarEventId(QStringLiteral("E-") + QString::number(offsetSeconds));
    return meeting;
}

}  // namespace

TEST(CalendarDuplicates, ClustersByTitleWithinTheWindowOfTheFirstMeeting)
{
    const struct {
        QList<int> offsets;
        QList<int> groupSizes;
    } cases[] = {
        {{0, 120}, {2}},
        {{0, 121}, {}},
        {{0, 100, 200}, {2}},
        {{0, 60, 90}, {3}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.offsets.size() * 1000 + row.offsets.last());
        CalendarFixture fixture;
        for (int offset : row.offsets)
            calendarCopy(fixture, offset % 2 ? QStringLiteral("Weekly Sync!") : QStringLiteral("weekly  sync"), offset);
        fixture.context().save();
        QList<int> sizes;
        for (const auto& group : fixture.service->findDuplicateGroups())
            sizes.append(int(group.meetings.size()));
        EXPECT_EQ(sizes, row.groupSizes);
    }
}

TEST(CalendarDuplicates, NeedsOneCalendarLinkedMeetingAndKeepsTheRichestCopy)
{
    CalendarFixture fixture;
    fixture.addMeeting(QStringLiteral("Board"), base);
    fixture.addMeeting(QStringLiteral("Board"), base.addSecs(10));
    fixture.context().save();
    EXPECT_TRUE(fixture.service->findDuplicateGroups().isEmpty());

    auto recorded = fixture.addMeeting(QStringLiteral("Planning"), base);
    recorded->attachAudio(QByteArray("RIFF"), 3.0, QStringLiteral("m4a"));
    auto import = calendarCopy(fixture, QStringLiteral("planning"), 30);
    import->setCalendarSyncKey(QStringLiteral("E-30_2026-03-02T14:00:30Z"));
    import->setParticipantsString(QStringLiteral("Ann,Bob,Cy"));
    fixture.context().save();

    // The import holds nothing of its own: the background pass merges it into the recording.
    EXPECT_EQ(CalendarService::autoMergeDuplicates(fixture.controller->container()), 1);
    auto remaining = fixture.context().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("title"), QStringLiteral("Planning")));
    ASSERT_EQ(remaining.size(), 1);
    auto kept = remaining.first();
    EXPECT_EQ(kept->id(), recorded->id());
    EXPECT_EQ(kept->calendarSyncKey(), QStringLiteral("E-30_2026-03-02T14:00:30Z"));
    EXPECT_EQ(kept->calendarEventId(), QStringLiteral("E-30"));
    EXPECT_EQ(kept->participantsString(), QStringLiteral("Ann,Bob,Cy"));
    // The next pass marks the kept meeting as the import it now stands for.
    EXPECT_EQ(CalendarService::autoMergeDuplicates(fixture.controller->container()), 0);
    EXPECT_TRUE(kept->isCalendarImport());
}

TEST(CalendarDuplicates, APassTellsTheViewsOnceForAllItMerged)
{
    // Told at each merged group, every view re-read the store once per group in one delivery.
    CalendarFixture fixture;
    for (const QString& title : {QStringLiteral("Standup"), QStringLiteral("Review"), QStringLiteral("Retro")}) {
        calendarCopy(fixture, title, 0);
        calendarCopy(fixture, title, 30);
    }
    auto legacy = fixture.addMeeting(QStringLiteral("Legacy import"), base.addDays(3));
    legacy->setCalendarEventId(QStringLiteral("E-legacy"));
    fixture.context().save();

    int told = 0;
    QObject::connect(&fixture.context(), &DataContext::recordsChanged, [&told](const QString& type) { told += type == Meeting::schema().name; });
    EXPECT_EQ(CalendarService::autoMergeDuplicates(fixture.controller->container()), 3);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(fixture.meetings().size(), 4);
    EXPECT_TRUE(legacy->isCalendarImport());
    EXPECT_FALSE(fixture.context().hasChanges());
}

TEST(CalendarDuplicates, BackgroundPassLeavesGroupsWhereTwoCopiesHoldTheUsersWork)
{
    const struct {
        const char* name;
        std::function<void(Meeting&)> give;
        bool merged;
    } cases[] = {
        {"nothing of its own", [](Meeting&) {}, true},
        {"a transcript", [](Meeting& m) { m.setTranscript(QStringLiteral("hello")); }, false},
        {"highlights", [](Meeting& m) {
             MeetingHighlight h;
             h.id = QUuid::createUuid();
             h.text = QStringLiteral("moment");
             h.createdAt = base;
             m.setHighlights({h});
         }, false},
        {"preparation context", [](Meeting& m) { m.setSmartPrepUserContext(QStringLiteral("Ask about budget")); }, false},
        {"a project link", [](Meeting& m) { m.setProjectId(QUuid::createUuid()); }, false},
        {"notes of 41 characters", [](Meeting& m) { m.setNotes(QString(41, QLatin1Char('b'))); }, false},
        {"notes of 30 characters", [](Meeting& m) { m.setNotes(QString(30, QLatin1Char('b'))); }, true},
        {"another location", [](Meeting& m) { m.setLocation(QStringLiteral("Room 9")); }, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CalendarFixture fixture;
        auto first = calendarCopy(fixture, QStringLiteral("Sync"), 0);
        first->setTranscript(QStringLiteral("recorded"));
        auto second = calendarCopy(fixture, QStringLiteral("Sync"), 60);
        row.give(*second);
        fixture.context().save();
        // An edit pending elsewhere is saved before a merge, so that a failed merge rolls back
        // alone; a pass that writes nothing leaves it to its own save.
        auto elsewhere = fixture.addMeeting(QStringLiteral("Unrelated"), base.addDays(30));
        EXPECT_EQ(CalendarService::autoMergeDuplicates(fixture.controller->container()), row.merged ? 1 : 0);
        EXPECT_EQ(fixture.context().hasChanges(), !row.merged);
        fixture.context().save();
        EXPECT_EQ(fixture.context().fetchCount<Meeting>(), row.merged ? 2 : 3);
    }
}

TEST(CalendarDuplicates, MergeNeverDeletesAMeetingInUseAndMovesWhatReferredToACopy)
{
    CalendarFixture fixture;
    auto rich = calendarCopy(fixture, QStringLiteral("Review"), 0);
    rich->setSummary(QStringLiteral("Decided things"));
    auto open = calendarCopy(fixture, QStringLiteral("Review"), 30);
    auto spare = calendarCopy(fixture, QStringLiteral("Review"), 45);
    auto commitment = Commitment::make(QUuid::createUuid(), QStringLiteral("Send the deck"), {}, {}, std::nullopt, {}, spare->id(),
                                       spare->title());
    fixture.context().insert(commitment);
    auto document = std::make_shared<VectorDocument>(QUuid::createUuid(), QStringLiteral("chunk"), std::vector<double>{1.0},
                                                     spare->vectorSourceID());
    fixture.context().insert(document);
    fixture.context().save();

    NotificationRequest reminder;
    reminder.identifier = QStringLiteral("meeting_") + spare->id().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("_15");
    reminder.userInfo = {{QStringLiteral("meetingId"), spare->id().toString(QUuid::WithoutBraces).toUpper()}};
    reminder.fireDate = Dates::now().addDays(3);
    fixture.center->add(reminder);

    CalendarService::setMeetingInUse(open->id(), true);
    const auto result = fixture.service->mergeDuplicateMeetings({rich, open, spare});
    CalendarService::setMeetingInUse(open->id(), false);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->canonicalID, open->id());
    EXPECT_EQ(result->removedCount, 2);
    EXPECT_FALSE(fixture.context().isDeleted(*open));
    EXPECT_EQ(commitment->meetingId(), open->id());
    EXPECT_TRUE(fixture.context().fetch<VectorDocument>().isEmpty());
    EXPECT_TRUE(fixture.center->pendingRequests().isEmpty());

    // Two meetings in use: no merge at all.
    auto a = calendarCopy(fixture, QStringLiteral("Demo"), 500);
    auto b = calendarCopy(fixture, QStringLiteral("Demo"), 510);
    fixture.context().save();
    CalendarService::setMeetingInUse(a->id(), true);
    CalendarService::setMeetingInUse(b->id(), true);
    EXPECT_FALSE(fixture.service->mergeDuplicateMeetings({a, b}).has_value());
    CalendarService::setMeetingInUse(a->id(), false);
    CalendarService::setMeetingInUse(b->id(), false);
    EXPECT_FALSE(fixture.service->mergeDuplicateMeetings({a}).has_value());
}

// A merge the user asked for whose save fails (the disk is full) leaves the copies as they were
// and reports nothing merged; the user's own edit of another meeting, not yet saved when the
// merge began, is kept (before, the failed merge rolled the whole store back and took it along).
TEST(CalendarDuplicates, AMergeWhoseSaveFailsKeepsTheUsersUnsavedEdit)
{
    CalendarFixture fixture;
    auto first = calendarCopy(fixture, QStringLiteral("Review"), 0);
    auto second = calendarCopy(fixture, QStringLiteral("Review"), 30);
    auto mine = fixture.addMeeting(QStringLiteral("My own meeting"), base.addDays(-3));
    fixture.context().save();
    const QString typed = QStringLiteral("Notes typed a moment ago");
    mine->setNotes(typed);
    SqliteDatabase& database = fixture.controller->container().database();
    database.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                         .arg(ModelContainer::tableName(Meeting::schema())));
    LogCapture log;
    EXPECT_FALSE(fixture.service->mergeDuplicateMeetings({first, second}).has_value());
    EXPECT_TRUE(log.contains(QStringLiteral("mergeDuplicateMeetings save failed")));
    EXPECT_FALSE(fixture.context().isDeleted(*first));
    EXPECT_FALSE(fixture.context().isDeleted(*second));
    EXPECT_EQ(mine->notes(), typed);
    EXPECT_FALSE(fixture.context().hasChanges()) << "the user's edit was stored before the merge";
    database.execute(QStringLiteral("DROP TRIGGER refuse"));
}

TEST(CalendarDuplicates, RepairsTheImportFlagOnceAndMergesOnContextHandOver)
{
    CalendarFixture fixture;
    auto legacy = fixture.addMeeting(QStringLiteral("Legacy"), base);
    legacy->setCalendarSyncKey(QStringLiteral("L_2026"));
    calendarCopy(fixture, QStringLiteral("Twice"), 0);
    calendarCopy(fixture, QStringLiteral("Twice"), 5);
    fixture.context().save();
    LogCapture log;
    fixture.service->setModelContext(&fixture.context());
    fixture.settle();
    EXPECT_TRUE(log.contains(QStringLiteral("🔧 Repaired isCalendarImport flag on 1 legacy meetings")));
    EXPECT_TRUE(log.contains(QStringLiteral("🧹 Auto-merged 1 duplicate calendar meetings")));
    log.clear();
    EXPECT_EQ(CalendarService::autoMergeDuplicates(fixture.controller->container()), 0);
    EXPECT_FALSE(log.contains(QStringLiteral("Repaired")));
}

// The pass that runs at launch and after each sync reads the stored values first (on a worker
// for a store this large) and reads the meetings' records only when there is something to do:
// it then does what the full pass does.
TEST(CalendarDuplicates, TheValuesTellWhetherThePassHasWorkInALargeStore)
{
    const struct {
        const char* name;
        std::function<void(CalendarFixture&)> add;
        int added;
        int merged;
    } cases[] = {
        {"nothing to do", [](CalendarFixture&) {}, 0, 0},
        {"an older import without its flag",
         [](CalendarFixture& fixture) { fixture.addMeeting(QStringLiteral("Legacy"), base)->setCalendarEventId(QStringLiteral("L-1")); }, 1, 0},
        {"two copies", [](CalendarFixture& fixture) {
             calendarCopy(fixture, QStringLiteral("Twice"), 0);
             calendarCopy(fixture, QStringLiteral("twice!"), 5);
         }, 2, 1},
        {"a recording and its import", [](CalendarFixture& fixture) {
             fixture.addMeeting(QStringLiteral("Board"), base.addSecs(3));
             calendarCopy(fixture, QStringLiteral("Board"), 100);
         }, 2, 1},
        {"a recording with a transcript takes over its import's event", [](CalendarFixture& fixture) {
             fixture.addMeeting(QStringLiteral("Board"), base.addSecs(3))->setTranscript(QStringLiteral("We met."));
             calendarCopy(fixture, QStringLiteral("Board"), 100);
         }, 2, 1},
        {"an older import without its flag beside two copies", [](CalendarFixture& fixture) {
             fixture.addMeeting(QStringLiteral("Legacy"), base.addSecs(200))->setCalendarSyncKey(QStringLiteral("L_2026"));
             calendarCopy(fixture, QStringLiteral("Legacy"), 0);
             calendarCopy(fixture, QStringLiteral("Legacy"), 60);
         }, 3, 1},
        {"copies that each hold their own content stay, beside a group that merges", [](CalendarFixture& fixture) {
             fixture.addMeeting(QStringLiteral("Review"), base.addSecs(60))->setTranscript(QStringLiteral("First take."));
             calendarCopy(fixture, QStringLiteral("Review"), 90)->setTranscript(QStringLiteral("Second take."));
             calendarCopy(fixture, QStringLiteral("Sync"), 0);
             calendarCopy(fixture, QStringLiteral("Sync"), 30);
         }, 4, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CalendarFixture fixture;
        // The pass the service queued for its context has run (over the empty store).
        fixture.settle();
        // Many meetings, some of one title a day apart: no copies among them.
        for (int i = 0; i < 1100; ++i)
            fixture.addMeeting(QStringLiteral("Meeting %1").arg(i % 400), base.addDays(-1 - i));
        row.add(fixture);
        fixture.context().save();
        ASSERT_TRUE(BackgroundRead::isWorthwhile(fixture.context(), Meeting::schema()));
        EXPECT_EQ(QCoro::waitFor(CalendarService::autoMergeDuplicatesIfAny(fixture.controller->container())), row.merged);
        // The older import has its flag now, and so has a meeting that took over a merged
        // copy's event.
        for (const auto& meeting : fixture.context().fetch<Meeting>())
            EXPECT_EQ(meeting->isCalendarImport(), CalendarService::isCalendarLinked(*meeting)) << meeting->title().toStdString();
        EXPECT_EQ(fixture.context().fetchCount<Meeting>(), 1100 + row.added - row.merged);
        // So the next pass (at the next launch) finds nothing to repair or merge.
        LogCapture log;
        EXPECT_EQ(QCoro::waitFor(CalendarService::autoMergeDuplicatesIfAny(fixture.controller->container())), 0);
        EXPECT_FALSE(log.contains(QStringLiteral("Repaired")));
    }
}
