// The meeting detail's pure rules: which tabs a meeting offers and how the selection follows,
// the clock texts, the revealed recording's file name, the microphone meter and the recording
// bar's notices. Each behaviour is a table; add a row for a new case.

#include "views/meetingdetail/DetailFormatting.h"
#include "views/meetingdetail/DetailTabs.h"

#include <gtest/gtest.h>

#include <ostream>

// Runs the detail view's stateless functions over tables of inputs and expected results, with no
// store or window. The tab tests chain two functions: the tabs offered for a meeting are the list
// against which a selection is then checked. The formatting tests compare texts, bar heights and
// notices directly. `PrintTo` sits in Qt's namespace so that GoogleTest finds it by
// argument-dependent lookup and prints strings readably on a failure.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace tanvo;

TEST(DetailTabs, OfferedTabsAndTheirTitles)
{
    // The argument tells whether the meeting still awaits its recording. Comparing the titles as a
    // list fixes the order of the tabs too, and the first one matters because a selection falls
    // back to it.
    QStringList awaiting;
    for (DetailTab tab : DetailTabs::availableTabs(true))
        awaiting.append(DetailTabs::title(tab));
    EXPECT_EQ(awaiting, (QStringList{"Smart Prep", "Continuity", "Attendees"}));
    const auto recorded = DetailTabs::availableTabs(false);
    ASSERT_EQ(recorded.size(), 10);
    EXPECT_EQ(recorded.first(), DetailTab::overview);
    EXPECT_FALSE(recorded.contains(DetailTab::smartPrep));
    // Each title must lead back to its own tab, so two tabs cannot share one.
    for (DetailTab tab : DetailTabs::allTabs())
        EXPECT_EQ(DetailTabs::fromTitle(DetailTabs::title(tab)), tab);
    // Lookup needs the exact title: neither a lower-case name nor a shortened one gives a value.
    EXPECT_FALSE(DetailTabs::fromTitle(QStringLiteral("transcript")));
    EXPECT_EQ(DetailTabs::versionFromTitle(QStringLiteral("Live Transcript")), TranscriptVersion::live);
    EXPECT_FALSE(DetailTabs::versionFromTitle(QStringLiteral("Live")));
}

TEST(DetailTabs, SelectionFollowsTheOfferedTabs)
{
    // A selection stays if its tab is offered and otherwise becomes the first one offered.
    // Overview is missing from the awaiting list, so it turns into Smart Prep; Smart Prep is
    // missing from the recorded list, so it turns into Overview.
    struct Case {
        DetailTab selected;
        bool awaiting;
        DetailTab expected;
    } cases[] = {
        {DetailTab::overview, true, DetailTab::smartPrep},     // a meeting never recorded opens on Smart Prep
        {DetailTab::smartPrep, false, DetailTab::overview},    // the first recording moves it to Overview
        {DetailTab::continuity, false, DetailTab::continuity}, // kept both ways
        {DetailTab::continuity, true, DetailTab::continuity},
        {DetailTab::attendees, true, DetailTab::attendees},
        {DetailTab::transcript, true, DetailTab::smartPrep},   // not offered: the first offered tab
        {DetailTab::risks, false, DetailTab::risks},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(DetailTabs::title(row.selected).toStdString() + (row.awaiting ? " awaiting" : " recorded"));
        EXPECT_EQ(DetailTabs::normalizedSelection(row.selected, DetailTabs::availableTabs(row.awaiting)), row.expected);
    }
    // With no tabs offered there is no first one, and the result is Overview.
    EXPECT_EQ(DetailTabs::normalizedSelection(DetailTab::risks, {}), DetailTab::overview);
}

TEST(DetailFormatting, ClockTexts)
{
    // Both clocks drop fractions and add hours from 3600 on, but the bar pads its leading part to
    // two digits. 3725 is 1 hour, 2 minutes and 5 seconds; hours do not wrap at a day, so 360000
    // shows 100.
    struct Case {
        double seconds;
        QString bar;
        QString header;
    } cases[] = {
        {0, "00:00", "0:00"},           {59.9, "00:59", "0:59"},
        {65, "01:05", "1:05"},          {3599.99, "59:59", "59:59"},
        {3600, "01:00:00", "1:00:00"},  {3725, "01:02:05", "1:02:05"},
        {360000, "100:00:00", "100:00:00"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(DetailFormatting::recordingClock(row.seconds), row.bar);
        EXPECT_EQ(DetailFormatting::clock(row.seconds), row.header);
    }
}

TEST(DetailFormatting, RevealedRecordingFileName)
{
    // Each unsuitable character becomes one dash and the space stays, so the length does not
    // change.
    EXPECT_EQ(DetailFormatting::audioExportBaseName(QStringLiteral("Q3: plan/review?")), QStringLiteral("Q3- plan-review-"));
    // A title of nothing but white space gets the fallback name.
    EXPECT_EQ(DetailFormatting::audioExportBaseName(QStringLiteral("  \n")), QStringLiteral("Meeting Recording"));
    EXPECT_EQ(DetailFormatting::audioExportBaseName(QString(100, QLatin1Char('x'))), QString(80, QLatin1Char('x')));
    EXPECT_EQ(DetailFormatting::audioExportBaseName(QStringLiteral("a\\b*c\"d<e>f|g")), QStringLiteral("a-b-c-d-e-f-g"));
    // Counted in user-perceived characters: an emoji flag is one.
    const QString flags = QString(79, QLatin1Char('x')) + QStringLiteral("🇫🇷🇩🇪");
    // The first flag is the 80th character and the second is dropped. A flag takes four UTF-16
    // units, so cutting at 80 units would split it.
    EXPECT_EQ(DetailFormatting::audioExportBaseName(flags), QString(79, QLatin1Char('x')) + QStringLiteral("🇫🇷"));
    EXPECT_EQ(DetailFormatting::audioExportExtension(QString()), QStringLiteral("m4a"));
    EXPECT_EQ(DetailFormatting::audioExportExtension(QStringLiteral("wav")), QStringLiteral("wav"));
}

TEST(DetailFormatting, MicrophoneMeterHeights)
{
    // The expected heights follow level times 150, 195, 240, 195 and 150, held between 4 and a top
    // of 10, 13, 16, 13 and 10. At 0.02 the middle bar is 4.8, while its neighbours would be 3.9
    // and are raised to 4. At 1/15 the middle reaches 240 / 15 = 16, so 0.1 looks the same.
    struct Case {
        double level;
        QList<double> heights;
    } cases[] = {
        {0, {4, 4, 4, 4, 4}},           {-1, {4, 4, 4, 4, 4}},
        {0.02, {4, 4, 4.8, 4, 4}},      {0.04, {6, 7.8, 9.6, 7.8, 6}},
        {0.05, {7.5, 9.75, 12, 9.75, 7.5}}, {0.1, {10, 13, 16, 13, 10}},
        {1.0 / 15, {10, 13, 16, 13, 10}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.level);
        const auto heights = DetailFormatting::micLevelBarHeights(row.level);
        // Stops the test before the loop indexes five bars.
        ASSERT_EQ(heights.size(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(heights[i], row.heights[i], 1e-9);
    }
}

TEST(DetailFormatting, PercentagesTruncate)
{
    // Rounding would give 43% here and 100% for 0.999; cutting keeps 100% for a full share.
    EXPECT_EQ(DetailFormatting::percentText(0.426), QStringLiteral("42%"));
    EXPECT_EQ(DetailFormatting::percentText(0.999), QStringLiteral("99%"));
    EXPECT_EQ(DetailFormatting::percentText(1.0), QStringLiteral("100%"));
}

TEST(DetailFormatting, MicrophoneNotices)
{
    using Notice = DetailFormatting::MicNotice;
    // An active microphone gets a notice only when echo is cancelled, and the speakers then choose
    // which one. With the built-in speakers and an inactive microphone the echo notice comes
    // first, even though the cancelled flag is set.
    struct Case {
        bool builtInSpeakers, micActive, echoCancelled;
        Notice notice;
    } cases[] = {
        {true, false, true, Notice::disabledToAvoidEcho},  // the first row wins
        {true, true, true, Notice::echoCancelledOnSpeakers},
        {false, true, true, Notice::echoCancelled},
        {false, true, false, Notice::none},
        {true, true, false, Notice::none},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(int(row.notice));
        EXPECT_EQ(DetailFormatting::micNotice(row.builtInSpeakers, row.micActive, row.echoCancelled), row.notice);
    }
    EXPECT_EQ(DetailFormatting::micNoticeIcon(Notice::echoCancelledOnSpeakers), QStringLiteral("headphones"));
    EXPECT_TRUE(DetailFormatting::micNoticeText(Notice::none).isEmpty());
}
