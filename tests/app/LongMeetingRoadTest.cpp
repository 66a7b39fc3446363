// A meeting of real length through the application's main window: twenty minutes of talk, past
// the size at which the analysis goes through chunks, analysed from the window by a scripted
// cloud model on 127.0.0.1 while the user moves to another meeting, then opened again, its
// transcript read from top to bottom and back, analysed a second time, and the user going on to
// other meetings and sections. The process must come through it whole (the chunked analysis
// once freed its progress handler twice and the application died some seconds later or at the
// next meeting switch), every analysis must land on its meeting, and nothing may log a QML
// warning.

#include "RoadSupport.h"
#include "support/LongMeeting.h"
#include "views/ListScrolling.h"

#include "models/Meeting.h"
#include "platform/Dates.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;
using namespace tanvo::test::road;

namespace {

class LongMeetingRoad : public RoadWindow {
protected:
    std::shared_ptr<Meeting> addMeeting(const QString& title, const test::LongMeeting& spoken, int daysAgo)
    {
        const QDateTime start = Dates::now().addDays(-daysAgo);
        auto meeting = Meeting::create(QUuid::createUuid(), title, start, start.addSecs(qint64(spoken.seconds)),
                                       MeetingStatus::completed, {QStringLiteral("Priya Sharma"), QStringLiteral("Dana Lee")},
                                       QString(), {});
        meeting->setTranscript(spoken.transcript);
        meeting->setTranscriptSegments(spoken.segments);
        store->mainContext().insert(meeting);
        store->mainContext().save();
        return meeting;
    }

    // The flickable the item scrolls in.
    static QQuickItem* scrollerOf(QQuickItem* item)
    {
        for (QQuickItem* outer = item ? item->parentItem() : nullptr; outer; outer = outer->parentItem())
            if (outer->inherits("QQuickFlickable") && outer->property("contentHeight").toDouble() > outer->height())
                return outer;
        return nullptr;
    }

    void analyseFromTheWindow(MacMeetingDetailViewModel* detail)
    {
        ASSERT_TRUE(detail);
        QQuickItem* analyze = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (analyze = shown(window, QStringLiteral("analyzeButton"))) != nullptr; }));
        click(window, analyze);
        ASSERT_TRUE(waitUntil([&] { return detail->isReanalyzing(); }, 5000));
    }
};

}  // namespace

TEST_F(LongMeetingRoad, ATwentyMinuteMeetingIsAnalysedTwiceWhileTheUserGoesOnWorking)
{
    const test::LongMeeting spoken = test::longMeeting(20);
    ASSERT_GT(spoken.seconds, 20 * 60.0);
    ASSERT_GT(spoken.transcript.size(), 15000);
    const std::shared_ptr<Meeting> review = addMeeting(QStringLiteral("Migration review"), spoken, 1);
    const std::shared_ptr<Meeting> standup = addMeeting(QStringLiteral("Weekly standup"), test::longMeeting(2), 2);
    addMeeting(QStringLiteral("Budget planning"), test::longMeeting(3), 3);
    ASSERT_NO_FATAL_FAILURE(start());

    // 1. Analyze the long meeting, and while its chunks are analysed open another meeting.
    MacMeetingDetailViewModel* detail = openMeeting(QStringLiteral("Migration review"));
    ASSERT_NO_FATAL_FAILURE(analyseFromTheWindow(detail));
    ASSERT_TRUE(openMeeting(QStringLiteral("Weekly standup")));
    ASSERT_TRUE(waitUntil([&] { return review->title() == QStringLiteral("Migration review number 1"); }, 120000))
        << review->title().toStdString();
    EXPECT_GE(cloud.chunkRequests(), 4) << "the twenty minutes go through the chunks";
    EXPECT_EQ(review->summary(), QStringLiteral("The migration is on track (pass 1)."));
    EXPECT_TRUE(review->isProcessed());
    EXPECT_EQ(standup->title(), QStringLiteral("Weekly standup")) << "the analysis lands on its own meeting";
    QTest::qWait(3000);  // the crash came some seconds after the analysis ended

    // 2. Back to it: the analysis shows, and the whole transcript reads down and up.
    detail = openMeeting(QStringLiteral("Migration review number 1"));
    ASSERT_TRUE(detail);
    EXPECT_FALSE(detail->isReanalyzing());
    clickTab(window, QStringLiteral("Transcript"));
    QQuickItem* transcript = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (transcript = shown(window, QStringLiteral("fullTranscriptCard"))) != nullptr; }));
    QQuickItem* scroller = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (scroller = scrollerOf(transcript)) != nullptr; }));
    const auto nothing = [] {};
    // Steps enough for a busy machine, where a step can move the list less: the end is what counts.
    EXPECT_TRUE(wheelToEnd(*window, scroller, true, nothing, 6000, 4));
    screenshot(window, QStringLiteral("long-transcript-end"));
    EXPECT_TRUE(wheelToEnd(*window, scroller, false, nothing, 6000, 4));

    // 3. Analyze it again, then go on to another meeting and another section.
    clickTab(window, QStringLiteral("Overview"));
    ASSERT_NO_FATAL_FAILURE(analyseFromTheWindow(detail));
    // A second analysis keeps the title the first one gave (it is no placeholder any more).
    ASSERT_TRUE(waitUntil([&] { return review->summary() == QStringLiteral("The migration is on track (pass 2)."); }, 120000))
        << review->summary().toStdString();
    EXPECT_EQ(review->title(), QStringLiteral("Migration review number 1"));
    ASSERT_TRUE(waitUntil([&] { return !detail->isReanalyzing(); }));
    ASSERT_TRUE(openMeeting(QStringLiteral("Budget planning")));
    ASSERT_NO_FATAL_FAILURE(openSection(QStringLiteral("Today")));
    QTest::qWait(1000);
    detail = openMeeting(QStringLiteral("Migration review number 1"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->meeting()->summary(), QStringLiteral("The migration is on track (pass 2)."));
    screenshot(window, QStringLiteral("long-meeting-analysed"));
    EXPECT_FALSE(store->mainContext().hasChanges()) << "the second analysis is saved";
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
