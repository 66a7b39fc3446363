// The main view's calendar commands over a real store and real ICS calendars: recording or
// opening a calendar event finds or creates its meeting, switches to Meetings and asks the list
// to open it (recording it or not); without access or for an unknown event nothing happens.
#include "ShellSupport.h"
#include "integrations/calendar/CalendarFixture.h"

#include "app/MacMainViewModel.h"
#include "app/MacSidebarItem.h"
#include "platform/Ids.h"

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;
using Names = AppNotificationCenter;

namespace {

struct CommandFixture {
    explicit CommandFixture(bool withCalendar) : calendar(withCalendar)
    {
        calendar.writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"),
                               vevent(QStringLiteral("review"), QStringLiteral("Design review"), todayAt(15), todayAt(16)));
        view.start();
    }
    QString eventID()
    {
        const auto events = calendar.service->eventStore().events(todayAt(0), todayAt(23, 59));
        return events.isEmpty() ? QString() : events.first().eventIdentifier;
    }
    // Posts the command and waits for the `expected` follow-ups (the one that opens a meeting),
    // however slowly a loaded machine gets there, and no less than a moment for one too many.
    QList<Posted> command(const char* name, const QString& eventID, qsizetype expected)
    {
        recorder.posts.clear();
        center.post(QString::fromLatin1(name), {{QString::fromLatin1(Names::calendarEventIDKey), eventID}});
        QTest::qWait(300);
        if (expected > 0)
            waitUntil([&] { return recorder.posts.size() > expected; }, 10000);
        return recorder.posts.mid(1);
    }

    CalendarFixture calendar;
    std::unique_ptr<UpdateService> updates = makeUpdateService(calendar.defaults);
    AppNotificationCenter center;
    RecordingCapture capture;
    MacMainViewModel view{center, capture, *updates};
    PostRecorder recorder{center};
};

}  // namespace

TEST(MacMainViewCalendarCommands, RecordingAnEventCreatesItsMeetingOnceAndOpensIt)
{
    CommandFixture fixture(true);
    const QString eventID = fixture.eventID();
    ASSERT_FALSE(eventID.isEmpty());
    struct Case {
        const char* name;
        bool autoStart;
    };
    QString meetingID;
    for (const Case& c : {Case{Names::macAutoStartRecordingForEvent, true}, Case{Names::macOpenCalendarMeeting, false}}) {
        SCOPED_TRACE(c.name);
        fixture.view.setSelectedSidebar(int(MacSidebarItem::today));
        const QList<Posted> followUps = fixture.command(c.name, eventID, 1);
        ASSERT_EQ(followUps.size(), 1);
        EXPECT_EQ(followUps[0].name, QString::fromLatin1(Names::macOpenMeetingByID));
        EXPECT_EQ(followUps[0].userInfo.value(QStringLiteral("autoStartRecording")).toBool(), c.autoStart);
        EXPECT_EQ(fixture.view.selectedSidebar(), int(MacSidebarItem::meetings));
        const auto meetings = fixture.calendar.meetings();
        ASSERT_EQ(meetings.size(), 1);
        EXPECT_EQ(meetings.front()->calendarEventId(), eventID);
        EXPECT_EQ(followUps[0].userInfo.value(QStringLiteral("meetingID")).toString(), uuidText(meetings.front()->id()));
        if (meetingID.isEmpty())
            meetingID = uuidText(meetings.front()->id());
        EXPECT_EQ(uuidText(meetings.front()->id()), meetingID);
    }
    // An event the calendars do not hold changes nothing.
    fixture.view.setSelectedSidebar(int(MacSidebarItem::today));
    EXPECT_TRUE(fixture.command(Names::macAutoStartRecordingForEvent, QStringLiteral("elsewhere#gone"), 0).isEmpty());
    EXPECT_EQ(fixture.view.selectedSidebar(), int(MacSidebarItem::today));
}

TEST(MacMainViewCalendarCommands, WithoutCalendarAccessNothingHappens)
{
    CommandFixture fixture(false);
    EXPECT_TRUE(fixture.command(Names::macOpenCalendarMeeting, QStringLiteral("anything"), 0).isEmpty());
    EXPECT_EQ(fixture.view.selectedSidebar(), int(MacSidebarItem::today));
    EXPECT_TRUE(fixture.calendar.meetings().isEmpty());
}
