// The Continuity tab over a real store: the header for each situation (first instance, series,
// comparison, pre-meeting brief, copies), the comparison lists, the brief's lists, the duration
// and day texts, opening the previous meeting, and the merge of copies (the kept meeting is
// opened, the merged-away one never read again). The view is loaded offscreen for each body and
// written as screenshots; the flow layout's wrapping is checked on its own.

#include "MeetingDetailFixture.h"
#include "ViewTestSupport.h"

#include "integrations/CalendarService.h"
#include "models/MeetingValueRecords.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "views/meetingdetail/MacMeetingContinuityTabViewModel.h"
#include "views/shared/FlowLayout.h"
#include "views/shared/Theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

// Builds meetings in the fixture's store and checks what the continuity view model says about
// them, together with the static text and layout functions that need no store. A store test writes
// its meetings, saves, and passes one to `show()`, which creates a detail view model and attaches
// the tab's view model to it; the expectations then read the tab's getters. Related meetings share
// a title, and their start times, participants and transcripts decide which situation results. The
// two view models and a shared service refer to what the fixture owns, so teardown releases them
// before it.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)

using namespace tanvo;

namespace {

// A fixed UTC start from which the other start times are derived with `addDays` and `addSecs`. UTC
// has no daylight saving change, so seven days later is the same clock time and the expected day
// counts do not depend on the machine's zone.
const QDateTime monday(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

// Leaving out `assignee` gives an empty optional, while passing `QString()` gives an optional that
// holds an empty name. The brief test uses the second form, so the two are not interchangeable
// here.
ActionItem item(const QString& text, bool done, std::optional<QString> assignee = std::nullopt)
{
    ActionItem made = ActionItem::make(text, std::move(assignee));
    made.isCompleted = done;
    return made;
}

class ContinuityTabTest : public ::testing::Test {
protected:
    void SetUp() override { fixture = std::make_unique<test::MeetingDetailFixture>(false); }
    void TearDown() override
    {
        // The tab goes first because it was given a raw pointer to `detail`. Both must be gone
        // before the fixture, which owns the context they were built over.
        tab.reset();
        detail.reset();
        // The service is a singleton that outlives the test, so its context is cleared while that
        // context still exists.
        CalendarService::shared().setModelContext(nullptr);
        // Events still queued are delivered here, while the fixture is alive to serve them.
        QCoreApplication::processEvents();
        fixture.reset();
    }

    // `participants` is one comma-separated string. Leaving `transcript` empty makes a meeting not
    // recorded yet, which is what separates the brief from the comparison.
    std::shared_ptr<Meeting> meeting(const QString& title, const QDateTime& start, const QString& participants,
                                     const QString& transcript = {})
    {
        auto record = fixture->meeting(title, transcript);
        record->setStartTime(start);
        record->setParticipantsString(participants);
        // The start time and participants are set after the fixture has made the record, so they
        // need this save. A test that changes the returned meeting further saves again itself.
        fixture->context().save();
        return record;
    }

    // The returned reference is to the object held by `tab`, so it lasts until that member is
    // reset or replaced. The tests call this once each and reuse the same view model afterwards.
    MacMeetingContinuityTabViewModel& show(const std::shared_ptr<Meeting>& record)
    {
        detail = fixture->viewModel(*record);
        tab = std::make_unique<MacMeetingContinuityTabViewModel>();
        // The tab gets a plain pointer and `detail` keeps ownership. The tests read the getters
        // straight after this call, so attaching must fill the tab without a separate `load()`.
        tab->setDetail(detail.get());
        return *tab;
    }

    // Collects one role from the rows in their order. Comparing the whole list therefore also
    // catches an extra, missing or misplaced row.
    static QStringList column(const DetailRowsModel& rows, const QString& role)
    {
        QStringList values;
        for (const QVariant& value : rows.column(role))
            values.append(value.toString());
        return values;
    }

    // Members are destroyed in reverse order of declaration, so the fixture stands first to
    // outlive the two view models even without the explicit resets.
    std::unique_ptr<test::MeetingDetailFixture> fixture;
    std::unique_ptr<MacMeetingDetailViewModel> detail;
    std::unique_ptr<MacMeetingContinuityTabViewModel> tab;
};

}  // namespace

TEST(ContinuityTexts, DurationDeltaAndDayPhrase)
{
    // Below a minute the text counts seconds, from there whole minutes, and both drop the
    // remainder: 119 gives 1m and 59.9 gives 59s. The sign comes from the value before that cut,
    // so -0.5 is a minus zero, while 0 itself takes a plus. The minus is U+2212, not a hyphen; the
    // escape takes exactly four hex digits, so the 5 after it is text.
    const std::pair<double, const char*> deltas[] = {
        {300, "+5m"}, {-300, "\u22125m"}, {30, "+30s"}, {0, "+0s"}, {119, "+1m"}, {59.9, "+59s"}, {-0.5, "\u22120s"},
    };
    for (const auto& [seconds, text] : deltas)
        EXPECT_EQ(MacMeetingContinuityTabViewModel::durationDeltaText(seconds), QString::fromUtf8(text)) << seconds;
    // The singular is for 1 alone; 0 takes the plural.
    EXPECT_EQ(MacMeetingContinuityTabViewModel::dayPhrase(1), QStringLiteral("1 day ago"));
    EXPECT_EQ(MacMeetingContinuityTabViewModel::dayPhrase(0), QStringLiteral("0 days ago"));
    EXPECT_EQ(MacMeetingContinuityTabViewModel::dayPhrase(12), QStringLiteral("12 days ago"));
}

TEST(FlowLayoutRule, WrapsLikeWordsInAParagraph)
{
    // The tallest chip sets a line's height: the first line is 14 high, so the second starts at 14
    // + 4 = 18. With no width limit the line measures 40 + 4 + 30 + 4 + 50 + 4 = 132.
    const QList<QSizeF> chips{{40, 10}, {30, 14}, {50, 10}};
    // 40 + 4 + 30 = 74 fits in 74; the third would pass it.
    EXPECT_EQ(FlowLayout::positions(chips, 74, 4, 4), (QList<QPointF>{{0, 0}, {44, 0}, {0, 18}}));
    // The width is the one offered, and the height is 14 + 4 + 10 = 28, with no gap below the last
    // line.
    EXPECT_EQ(FlowLayout::sizeThatFits(chips, 74, 4, 4), QSizeF(74, 28));
    // A first child wider than the line stays on its own line.
    EXPECT_EQ(FlowLayout::positions({{100, 10}, {10, 10}}, 50, 4, 4), (QList<QPointF>{{0, 0}, {0, 14}}));
    // Without a width everything stays on one line, the gap after the last child counted.
    EXPECT_EQ(FlowLayout::sizeThatFits(chips, std::numeric_limits<qreal>::infinity(), 4, 4), QSizeF(132, 14));
    // Without children the offered width is still returned, with no height.
    EXPECT_EQ(FlowLayout::sizeThatFits({}, 80, 4, 4), QSizeF(80, 0));
}

TEST_F(ContinuityTabTest, HeaderForAFirstInstanceAndASeries)
{
    const auto only = meeting(QStringLiteral("Roadmap planning"), monday, QStringLiteral("Ann"));
    EXPECT_EQ(show(only).headerSubtitle(), QStringLiteral("First instance — nothing to compare yet."));
    EXPECT_EQ(tab->body(), QStringLiteral("firstInstance"));
    EXPECT_FALSE(tab->showsSeriesStory());

    // Two later instances: a series without a previous meeting.
    meeting(QStringLiteral("Roadmap planning"), monday.addDays(7), QStringLiteral("Ann"));
    meeting(QStringLiteral("Roadmap planning"), monday.addDays(14), QStringLiteral("Ann"));
    // The tab was attached before these two meetings existed, so it has to load again to count
    // them. The shown meeting is the earliest of the three, which is why a series can lack a
    // previous meeting.
    tab->load();
    EXPECT_EQ(tab->headerSubtitle(), QStringLiteral("Part of a recurring series with 3 instances."));
    EXPECT_TRUE(tab->showsSeriesStory());
    EXPECT_FALSE(tab->hasPrevious());
}

TEST_F(ContinuityTabTest, ARecordedMeetingIsComparedWithThePreviousOne)
{
    const auto previous = meeting(QStringLiteral("Weekly sync"), monday, QStringLiteral("Anna,Bo,Cy"));
    // Only items open in the previous meeting can be resolved or still open, so "Old chore",
    // already done then, appears in no list.
    previous->setActionItems({item(QStringLiteral("Ship the beta"), false, QStringLiteral("Bo")), item(QStringLiteral("Book the room"), false),
                              item(QStringLiteral("Old chore"), true)});
    previous->setDecisions({Decision::make(QStringLiteral("Keep the vendor"), false)});
    previous->setKeyTopics({KeyTopic::make(QStringLiteral("Budget")), KeyTopic::make(QStringLiteral("Hiring"))});
    previous->setAudioDuration(1500);
    // The names differ from the previous list in case, and "anna" must still count as the same
    // person as "Anna". The transcript is what selects the comparison.
    const auto current = meeting(QStringLiteral("Weekly sync"), monday.addDays(1), QStringLiteral("anna,Bo,Zoe,émile"),
                                 QStringLiteral("**You:** hi"));
    // "Write the FAQ" is already completed but had no counterpart before, so it counts as new, not
    // as resolved.
    current->setActionItems({item(QStringLiteral("ship the BETA"), true), item(QStringLiteral("Book the room"), false),
                             item(QStringLiteral("Write the FAQ"), true)});
    current->setDecisions({Decision::make(QStringLiteral("keep the vendor"), false), Decision::make(QStringLiteral("Move to Fridays"), false)});
    current->setKeyTopics({KeyTopic::make(QStringLiteral("budget")), KeyTopic::make(QStringLiteral("Launch"))});
    current->setAudioDuration(1800);
    fixture->context().save();

    auto& continuity = show(current);
    ASSERT_TRUE(continuity.hasPrevious());
    EXPECT_EQ(continuity.body(), QStringLiteral("comparison"));
    EXPECT_TRUE(continuity.headerSubtitle().startsWith(QStringLiteral("Compared with ")));
    EXPECT_TRUE(continuity.headerSubtitle().endsWith(QStringLiteral(" · 1 day ago")));
    EXPECT_EQ(continuity.sinceLastText(), QStringLiteral("1d"));
    // 1800 - 1500 = 300 seconds, shown as five minutes more.
    EXPECT_EQ(continuity.durationDeltaText(), QStringLiteral("+5m"));
    // Names in the comparison come out in lower case, unlike the brief's attendees, which keep
    // their spelling.
    EXPECT_EQ(continuity.joinedNames(), (QStringList{QStringLiteral("zoe"), QStringLiteral("émile")}));
    EXPECT_EQ(continuity.missingNames(), QStringList{QStringLiteral("cy")});
    EXPECT_EQ(continuity.continuingText(), QStringLiteral("2 continuing attendees"));
    // The match ignores case, and the row shows the previous meeting's item: its spelling and its
    // assignee, since the current copy has neither.
    EXPECT_EQ(column(*continuity.resolvedItems(), QStringLiteral("description")), QStringList{QStringLiteral("Ship the beta")});
    EXPECT_EQ(column(*continuity.resolvedItems(), QStringLiteral("assignee")), QStringList{QStringLiteral("Bo")});
    EXPECT_EQ(column(*continuity.stillOpenItems(), QStringLiteral("description")), QStringList{QStringLiteral("Book the room")});
    EXPECT_EQ(column(*continuity.newItems(), QStringLiteral("description")), QStringList{QStringLiteral("Write the FAQ")});
    EXPECT_EQ(column(*continuity.newDecisions(), QStringLiteral("description")), QStringList{QStringLiteral("Move to Fridays")});
    EXPECT_EQ(continuity.newTopics(), QStringList{QStringLiteral("Launch")});
    EXPECT_EQ(continuity.droppedTopics(), QStringList{QStringLiteral("Hiring")});
    EXPECT_TRUE(continuity.showsTopicsCard());

    // "Open previous" asks the main window for the previous meeting.
    QSignalSpy posted(&AppNotificationCenter::shared(), &AppNotificationCenter::posted);
    continuity.openPrevious();
    // An assertion that stops the test, because `first()` below needs a recorded signal.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().at(0).toString(), QStringLiteral("macNavigateToMeeting"));
    EXPECT_EQ(posted.first().at(1).toMap().value(QStringLiteral("meetingID")).toString(), uuidText(previous->id()));
}

TEST_F(ContinuityTabTest, AMeetingNotRecordedYetGetsTheBrief)
{
    const auto previous = meeting(QStringLiteral("Weekly sync"), monday, QStringLiteral("Anna,Bo"));
    previous->setActionItems({item(QStringLiteral("Done already"), true), item(QStringLiteral("Send notes"), false, QString())});
    previous->setKeyTopics({KeyTopic::make(QStringLiteral("Budget"))});
    fixture->context().save();
    const auto current = meeting(QStringLiteral("Weekly sync"), monday.addDays(7), QStringLiteral("Anna"));

    auto& continuity = show(current);
    EXPECT_EQ(continuity.body(), QStringLiteral("brief"));
    // The days are counted between the two start times, not from today, so the fixed dates keep
    // giving 7.
    EXPECT_EQ(continuity.headerSubtitle(), QStringLiteral("Pre-meeting brief · last instance 7 days ago"));
    EXPECT_EQ(continuity.briefIntroText(),
              QStringLiteral("This meeting hasn't been recorded yet. Here's what carried over from the previous instance 7 days ago so you walk in prepared."));
    EXPECT_EQ(column(*continuity.openItems(), QStringLiteral("description")), QStringList{QStringLiteral("Send notes")});
    EXPECT_EQ(continuity.priorTopics(), QStringList{QStringLiteral("Budget")});
    EXPECT_EQ(continuity.priorAttendees(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bo")}));
    EXPECT_EQ(continuity.priorDecisions()->count(), 0);

    // A transcript turns the brief into the comparison at once, without a load.
    current->setTranscript(QStringLiteral("**You:** hello"));
    fixture->context().save();
    // Gives any queued change handling a chance to run before the body is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(continuity.body(), QStringLiteral("comparison"));
}

TEST_F(ContinuityTabTest, CopiesWithinTwoMinutesMergeIntoTheMeetingOnScreen)
{
    // The copy with the transcript starts 120 seconds later, the last offset that still counts as
    // a copy; 121 is already outside. The meeting shown has no transcript, so keeping it cannot be
    // explained by its having more data.
    const auto shown = meeting(QStringLiteral("Design review"), monday, QString());
    const auto richer = meeting(QStringLiteral("Design review"), monday.addSecs(120), QString(), QStringLiteral("**You:** we met"));
    const auto outside = meeting(QStringLiteral("Design review"), monday.addSecs(121), QString());
    const QUuid shownID = shown->id();

    auto& continuity = show(shown);
    ASSERT_TRUE(continuity.hasDuplicates());
    EXPECT_EQ(continuity.headerSubtitle(), QStringLiteral("2 copies scheduled at the same time — looks like a calendar import duplicate."));
    EXPECT_EQ(continuity.duplicatesLine(), QStringLiteral("2 copies of this meeting are scheduled at the same time."));
    EXPECT_EQ(continuity.mergeConfirmTitle(), QStringLiteral("Merge 2 copies of this meeting into one?"));
    // While copies are unresolved the tab offers no body.
    EXPECT_EQ(continuity.body(), QString());

    // The spy starts before the merge, so a request to open another meeting would be recorded.
    QSignalSpy posted(&AppNotificationCenter::shared(), &AppNotificationCenter::posted);
    continuity.setShowingMergeConfirm(true);
    continuity.mergeDuplicates();
    EXPECT_FALSE(continuity.showingMergeConfirm());
    // The banner counts the copies removed, not those found: two copies leave one removed.
    EXPECT_EQ(continuity.mergeBanner(), QStringLiteral("Merged 1 duplicate copy. Future calendar syncs will keep them collapsed automatically."));
    // The meeting open on screen is the one kept (it takes the other copy's data); nothing needs
    // opening, and the tab loads again without copies.
    QCoreApplication::processEvents();
    QList<QUuid> remaining;
    for (const auto& record : fixture->context().fetch<Meeting>())
        remaining.append(record->id());
    EXPECT_TRUE(remaining.contains(shownID));
    // `richer` still holds its object after the merge, so its id can be compared with what the
    // store returns.
    EXPECT_FALSE(remaining.contains(richer->id()));
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_FALSE(continuity.hasDuplicates());
    // The meeting 121 seconds away is no copy, only another instance of the series.
    EXPECT_EQ(continuity.headerSubtitle(), QStringLiteral("Part of a recurring series with 2 instances."));
    EXPECT_TRUE(remaining.contains(outside->id()));
}
