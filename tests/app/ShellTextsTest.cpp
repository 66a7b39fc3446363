// The shell's computed texts and rules that need no window: elapsed times, sections, greeting,
// open tasks, version text, calendar rows and clip files. Each table row is one case; add a
// row to add a case.
#include "app/AppShell.h"
#include "app/MacSidebarItem.h"
#include "app/MeetingClip.h"
#include "app/MenuBarViewModel.h"
#include "app/RecordingDuration.h"
#include "support/TestEnvironment.h"
#include "views/meetings/MeetingRowPresentation.h"
#include "views/notes/NotePresentation.h"
#include "views/today/TodayCards.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tanvo;

// Durations are cut to whole seconds, never rounded up, so 59.9 stays "0:59" and 3599.9 stays
// "59:59" instead of turning into an hour early. The clip times tested near the end of the file do
// round, so the two formatters are not interchangeable.
TEST(FormatRecordingDuration, MinutesBelowAnHourAndHoursFromThen)
{
    // The hour field appears at exactly 3600 and is not padded or capped: 36125 is 10 × 3600 + 2 ×
    // 60 + 5, hence "10:02:05", and 360000 gives three hour digits. Negative and not-a-number
    // input both read as zero.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},          {61, "1:01"},     {3599, "59:59"},  {3599.9, "59:59"}, {3600, "1:00:00"},
        {36125, "10:02:05"},  {-5, "0:00"},     {59.9, "0:59"},   {360000, "100:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatRecordingDuration(c.seconds), QString::fromUtf8(c.text));
    }
}

// The window with its title bar fits the screen it opens on: below 1024 × 640 with the frame,
// the smallest size is the work area less the frame.
TEST(MainWindowSize, PreferredWhereItFitsSmallerOnSmallScreensAndWithinTheScreen)
{
    // The expected sizes take 16 points of width and 48 of height for the frame. On 1280 × 720
    // that leaves 1264 × 672; on the 736-high work area only the height shrinks, to 688, because
    // 1366 − 16 = 1350 still holds the preferred 1320.
    const struct {
        const char* name;
        QRect available;
        QSize size;
    } cases[] = {
        {"full HD", {0, 0, 1920, 1050}, {1320, 900}},
        {"1366 × 768 less a 32-point panel", {0, 32, 1366, 736}, {1320, 688}},
        {"1280 × 720 work area", {0, 0, 1280, 720}, {1264, 672}},
        {"1024 × 640: the work area less the frame", {0, 0, 1024, 640}, {1008, 592}},
        {"smaller still", {0, 0, 800, 600}, {784, 552}},
        {"unknown screen", {}, {1320, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppShell::initialMainWindowSize(c.available), c.size);
        // The minimum has to follow the screen too: a fixed 1024 × 640 would exceed the 1008 × 592
        // opening size of the small-screen row.
        const QSize minimum = AppShell::mainWindowMinimumSize(c.available);
        EXPECT_LE(minimum.width(), c.size.width());
        EXPECT_LE(minimum.height(), c.size.height());
        // An unknown screen is an empty rectangle with no room to compare against, so the fit is
        // checked only for real work areas.
        if (!c.available.isEmpty()) {
            EXPECT_LE(minimum.width() + AppShell::frameAllowanceWidth, c.available.width());
            EXPECT_LE(minimum.height() + AppShell::frameAllowanceHeight, c.available.height());
        }
    }
    // With ample room, or with no known screen, the minimum is the full 1024 × 640.
    EXPECT_EQ(AppShell::mainWindowMinimumSize({0, 0, 1920, 1050}), QSize(1024, 640));
    EXPECT_EQ(AppShell::mainWindowMinimumSize({}), QSize(1024, 640));
}

// The size the main window was left at comes back, fitted to the screen it opens on.
TEST(MainWindowSize, TheSizeItWasLeftAtComesBackWithinTheScreen)
{
    // The remembered size is raised to the minimum and held to the work area less the frame, and
    // the screen wins where the two conflict: 1024 × 640 on a 640-high screen becomes 1008 × 592.
    // 1900 × 1040 on the 1366 × 736 area becomes 1350 × 688. With an unknown screen a usable size
    // comes back as it was.
    const struct {
        const char* name;
        std::optional<QSize> left;
        QRect available;
        QSize size;
    } cases[] = {
        {"nothing left: the preferred size", std::nullopt, {0, 0, 1920, 1050}, {1320, 900}},
        {"left larger than preferred", QSize(1600, 1000), {0, 0, 1920, 1050}, {1600, 1000}},
        {"left smaller than preferred", QSize(1100, 700), {0, 0, 1920, 1050}, {1100, 700}},
        {"left on a larger screen: fitted", QSize(1900, 1040), {0, 32, 1366, 736}, {1350, 688}},
        {"left below the minimum", QSize(300, 200), {0, 0, 1920, 1050}, {1024, 640}},
        {"left at the minimum, on a 640-high screen: fitted", QSize(1024, 640), {0, 0, 1024, 640}, {1008, 592}},
        {"an empty size counts as none", QSize(0, 0), {0, 0, 1920, 1050}, {1320, 900}},
        {"unknown screen", QSize(1500, 950), {}, {1500, 950}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppShell::restoredMainWindowSize(c.left, c.available), c.size);
    }
}

// The co-pilot window beside the main window and the settings window over it, always inside
// the work area; on a 1366 × 768 screen the co-pilot keeps off the sidebar and the list.
TEST(WindowPlacement, TheCoPilotBesideTheMainWindowAndSettingsOverItWithinTheScreen)
{
    const QSize copilot(436, 588);
    // An 8-point gap separates the windows. On the right, x is 100 + 1336 + 8 = 1444. Where that
    // would overrun the screen, the left is tried: 560 − 8 − 436 = 116. With room on neither side
    // the window goes to the right edge, 1366 − 436 = 930. Its top follows the main window's
    // unless it would hang below the work area: 1050 − 588 = 462 replaces 600.
    const struct {
        const char* name;
        QRect available;
        QRect main;
        QPoint position;
    } beside[] = {
        {"room on the right", {0, 0, 1920, 1050}, {100, 50, 1336, 948}, {1444, 50}},
        {"room on the left only", {0, 0, 1920, 1050}, {560, 50, 1336, 948}, {116, 50}},
        {"1366 × 768: at the right edge, over the detail column", {0, 32, 1366, 736}, {0, 32, 1366, 736}, {930, 32}},
        {"a low main window: raised to fit", {0, 0, 1920, 1050}, {100, 600, 1336, 400}, {1444, 462}},
        {"a second screen to the right", {1920, 0, 1920, 1080}, {2000, 40, 1336, 900}, {3344, 40}},
    };
    for (const auto& c : beside) {
        SCOPED_TRACE(c.name);
        const QRect frame = AppShell::besideMainWindow(c.main, copilot, c.available);
        EXPECT_EQ(frame.topLeft(), c.position);
        // Without a toolbar edge passed in, the window keeps its full size; only the rows further
        // down may shorten it.
        EXPECT_EQ(frame.size(), copilot);
        EXPECT_TRUE(c.available.contains(frame));
    }
    // A sidebar and a list take the first 560 points of the main window at most.
    EXPECT_GE(AppShell::besideMainWindow({0, 32, 1366, 736}, copilot, {0, 32, 1366, 736}).x(), 560);

    // Without room beside it, over the detail column the co-pilot stays below the toolbar
    // (whose bottom edge is given), shortened to the room there but never below its minimum.
    const struct {
        // The 8-point gap applies below the toolbar as well: 180 + 8 = 188. On the 1024 × 608 area
        // the bottom edge is 32 + 608 = 640, so 640 − 138 = 502 points of height remain. In the
        // 500-high case only 362 would remain, less than the minimum of 428, so the window moves
        // up to 500 − 428 = 72 and overlaps the toolbar.
        const char* name;
        QRect available;
        QRect main;
        int toolbarBottom;
        QRect frame;
    } underToolbar[] = {
        {"1920 × 1080, a centred main window", {0, 0, 1920, 1050}, {292, 75, 1336, 948}, 180, {1484, 188, 436, 588}},
        {"1366 × 768 maximised", {0, 32, 1366, 736}, {0, 32, 1366, 736}, 130, {930, 138, 436, 588}},
        {"1024 × 640: shortened", {0, 32, 1024, 608}, {0, 32, 1024, 608}, 130, {588, 138, 436, 502}},
        {"no room for the minimum: as low as it goes", {0, 0, 1024, 500}, {0, 0, 1024, 500}, 130, {588, 72, 436, 428}},
        {"room beside: the toolbar does not matter", {0, 0, 1920, 1050}, {100, 50, 1336, 948}, 180, {1444, 50, 436, 588}},
    };
    for (const auto& c : underToolbar) {
        SCOPED_TRACE(c.name);
        // The last argument, 428, is the least height the co-pilot may be shortened to.
        const QRect frame = AppShell::besideMainWindow(c.main, copilot, c.available, c.toolbarBottom, 428);
        EXPECT_EQ(frame, c.frame);
        EXPECT_TRUE(c.available.contains(frame));
    }

    const QSize settings(736, 648);
    // Centring comes first, then the shift into the work area. Over the first main window x is 100
    // + (1336 − 736) / 2 = 400. For the one partly off screen, centring gives (−600, 850), which
    // is moved to (0, 1050 − 648 = 402). An empty main rectangle means there is none, and the work
    // area is centred on instead.
    const struct {
        const char* name;
        QRect available;
        QRect main;
        QPoint position;
    } over[] = {
        {"centred over the main window", {0, 0, 1920, 1050}, {100, 50, 1336, 948}, {400, 200}},
        {"no main window: the work area's middle", {0, 32, 1366, 736}, {}, {315, 76}},
        {"a main window partly off screen", {0, 0, 1920, 1050}, {-900, 700, 1336, 948}, {0, 402}},
    };
    for (const auto& c : over) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppShell::overMainWindow(c.main, settings, c.available), c.position);
    }
}

TEST(MacSidebarItem, ThirteenSectionsInOrderWithExactTitles)
{
    const auto& all = MacSidebarItems::allCases();
    // An assertion that ends the test, so first() and last() are not read from a list of the wrong
    // length. Adding a section changes this count and possibly the last item below.
    ASSERT_EQ(all.size(), 13);
    EXPECT_EQ(all.first(), MacSidebarItem::today);
    EXPECT_EQ(all.last(), MacSidebarItem::projects);
    EXPECT_EQ(MacSidebarItems::title(MacSidebarItem::followUps), QStringLiteral("Follow-ups"));
    EXPECT_EQ(MacSidebarItems::fromRawValue(QStringLiteral("Today")), MacSidebarItem::today);
    EXPECT_EQ(MacSidebarItems::fromRawValue(QStringLiteral("Action Items")), MacSidebarItem::actionItems);
    // Lookup is case-sensitive, and a text that matches no section yields no value rather than a
    // default section.
    EXPECT_FALSE(MacSidebarItems::fromRawValue(QStringLiteral("today")));
    EXPECT_FALSE(MacSidebarItems::fromRawValue(QString()));
    // Some sections share a colour, so a colour cannot serve to identify a section.
    EXPECT_EQ(MacSidebarItems::color(MacSidebarItem::today), MacSidebarItems::color(MacSidebarItem::actionItems));
    EXPECT_EQ(MacSidebarItems::color(MacSidebarItem::meetings), MacSidebarItems::color(MacSidebarItem::decisions));
    EXPECT_EQ(MacSidebarItems::color(MacSidebarItem::notes).name(), QStringLiteral("#5856d6"));
    // A section's title doubles as its raw value, so rewording a title also changes which texts
    // fromRawValue accepts.
    for (auto item : all)
        EXPECT_EQ(MacSidebarItems::fromRawValue(MacSidebarItems::title(item)), item);
}

TEST(MenuBarTexts, GreetingUsesTheFirstWordOfTheName)
{
    // Leading blanks are skipped before the first word is taken, and a name of nothing but
    // whitespace, line breaks included, counts as no name and shows the app's name instead.
    const struct {
        const char* name;
        const char* greeting;
    } cases[] = {
        {"", "Tanvo"}, {"  \n ", "Tanvo"}, {"Ann", "Hi, Ann"}, {"Ann Lee", "Hi, Ann"}, {"   Ann   Lee", "Hi, Ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBarViewModel::greetingText(QString::fromUtf8(c.name)), QString::fromUtf8(c.greeting));
    }
    EXPECT_EQ(MenuBarViewModel::openTasksSummaryText(0), QStringLiteral("All clear today"));
    EXPECT_EQ(MenuBarViewModel::openTasksSummaryText(1), QStringLiteral("1 open task"));
    EXPECT_EQ(MenuBarViewModel::openTasksSummaryText(2), QStringLiteral("2 open tasks"));
}

TEST(MenuBarTexts, VersionTextFallsBackForMissingOrNonTextValues)
{
    EXPECT_EQ(MenuBarViewModel::appVersionText({}), QStringLiteral("Version 1.0 (0)"));
    EXPECT_EQ(MenuBarViewModel::appVersionText({{"CFBundleShortVersionString", "3.0"}, {"CFBundleVersion", "57"}}),
              QStringLiteral("Version 3.0 (57)"));
    // Numbers are not converted to text: a value of the wrong type is treated like a missing one,
    // so 3 gives "1.0" and 57 gives "0".
    EXPECT_EQ(MenuBarViewModel::appVersionText({{"CFBundleShortVersionString", 3}, {"CFBundleVersion", 57}}),
              QStringLiteral("Version 1.0 (0)"));
}

namespace {
QDateTime at(int hour, int minute, int second = 0)
{
    // A fixed day in UTC keeps the inputs independent of today's date and of the machine's time
    // zone.
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute, second), Qt::UTC);
}
}  // namespace

TEST(MenuBarCalendar, BarColourAndTimeLineFollowTheClock)
{
    using Event = MenuBarViewModel::CalendarEvent;
    using Accent = MenuBarViewModel::EventAccent;
    const QDateTime now = at(10, 20);
    // Minutes to the start are cut down but never shown below one: 760 seconds reads "in 12 min",
    // while 45 seconds, and a start already 5 minutes past with no end, read "in 1 min". The
    // countdown disappears at exactly 3600 seconds, leaving the clock time. The accent is already
    // the later one at 30 minutes, and an event with no start gets an empty line. The texts expect
    // a 12-hour default locale.
    const struct {
        const char* name;
        Event event;
        Accent accent;
        QString text;
    } cases[] = {
        {"live", {at(10, 0), at(11, 0), {}, {}}, Accent::live, QStringLiteral("Live now · ends 11:00 AM")},
        {"in 12 min 40 s", {now.addSecs(12 * 60 + 40), {}, {}, {}}, Accent::soon, QStringLiteral("in 12 min · 10:32 AM")},
        {"in 45 s", {now.addSecs(45), {}, {}, {}}, Accent::soon, QStringLiteral("in 1 min · 10:20 AM")},
        {"in 30 min", {now.addSecs(1800), {}, {}, {}}, Accent::later, QStringLiteral("in 30 min · 10:50 AM")},
        {"in 59 min 59 s", {now.addSecs(3599), {}, {}, {}}, Accent::later, QStringLiteral("in 59 min · 11:19 AM")},
        {"in an hour", {now.addSecs(3600), {}, {}, {}}, Accent::later, QStringLiteral("11:20 AM")},
        {"started, no end", {now.addSecs(-300), {}, {}, {}}, Accent::soon, QStringLiteral("in 1 min · 10:15 AM")},
        {"no start", {{}, {}, {}, {}}, Accent::secondary, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBarViewModel::eventAccent(c.event, now), c.accent);
        EXPECT_EQ(MenuBarViewModel::eventTimeText(c.event, now), c.text);
    }
}

TEST(MenuBarCalendar, TheTrayAndTheWindowNameATimeAlikeInTheDesktopsLocale)
{
    // An event at 15:00 seen at 10:00: the tray's line, the meeting list's and the notes' times
    // and Today's clock all read the locale's own short time.
    const QDateTime now = at(10, 0);
    const QDateTime start = at(15, 0);
    // The calendar uses the same zone as the two times, so whether they share a day is decided in
    // UTC.
    const ListCalendar calendar{QTimeZone::utc(), Qt::Monday};
    const struct {
        QLocale locale;
        QString time;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("3:00 PM")},
                 {QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("15:00")},
                 {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("15:00")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Must precede the calls below: they take no locale argument and read the process-wide
        // default. Five hours ahead is beyond the countdown, so the tray line is the bare time.
        QLocale::setDefault(c.locale);
        EXPECT_EQ(MenuBarViewModel::eventTimeText({start, {}, {}, {}}, now), c.time);
        EXPECT_EQ(MeetingRowPresentation::relativeDateText(start, now, calendar), c.time);
        EXPECT_EQ(NotePresentation::relativeDateText(start, now, calendar), c.time);
        EXPECT_EQ(today::clockText(start), c.time);
        // The day word stays English in each locale here; only the time part changes.
        EXPECT_EQ(MeetingRowPresentation::relativeDateText(start.addDays(1), now, calendar), QStringLiteral("Tomorrow, ") + c.time);
    }
    // The default outlives this test. Left at the German locale of the last row, it would give
    // later tests 24-hour times where they expect texts such as "11:00 AM". The checks in the loop
    // do not return early, so this line is reached even when one fails.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(MenuBarCalendar, UpcomingEventsDropEndedOnesAndSortStartlessLast)
{
    using Event = MenuBarViewModel::CalendarEvent;
    const QDateTime now = at(12, 0);
    // At 12:00 the event that ended at 11:59 is dropped, and so is the one that began at 11:00
    // with no end, while the one running until 12:30 stays. Each event needs a title here, because
    // the loop below dereferences it.
    const QList<Event> events{
        {{}, {}, QStringLiteral("no start A"), {}},
        {at(11, 0), at(11, 59), QStringLiteral("ended a minute ago"), {}},
        {at(13, 0), at(14, 0), QStringLiteral("later"), {}},
        {at(11, 30), at(12, 30), QStringLiteral("in progress"), {}},
        {at(11, 0), {}, QStringLiteral("started an hour ago, no end"), {}},
        {{}, {}, QStringLiteral("no start B"), {}},
    };
    QStringList titles;
    for (const auto& event : MenuBarViewModel::upcomingEvents(events, now))
        titles << *event.title;
    // Events with a start come first, earliest first; the two without one follow in the order they
    // were given, A before B.
    EXPECT_EQ(titles, (QStringList{"in progress", "later", "no start A", "no start B"}));
}

TEST(MeetingClip, DecodesRequiredFieldsAndRefusesBrokenFiles)
{
    // The speaker is left out and the note is a single blank: the first must decode as absent
    // without an error, the second must come back untrimmed.
    const QByteArray good = R"({"version":1,"meetingTitle":"Weekly sync","meetingDate":"2026-03-02T10:00:00Z",
        "startSeconds":12.5,"endSeconds":49.5,"transcript":"Hello","context":"","note":" ","audioFormat":"wav"})";
    QString error;
    const auto clip = SmartClipPayload::decode(good, &error);
    // Ends the test on failure, since the lines after it dereference the clip.
    ASSERT_TRUE(clip) << error.toStdString();
    EXPECT_EQ(clip->meetingTitle, QStringLiteral("Weekly sync"));
    EXPECT_FALSE(clip->speaker);
    EXPECT_EQ(clip->note, QStringLiteral(" "));

    // In order: no JSON at all, a missing note, a date that cannot be parsed, and a version given
    // as text instead of a number. The missing note shows that a field which may be blank must
    // still be present.
    const QByteArray broken[] = {
        "not json",
        R"({"version":1,"meetingTitle":"x","meetingDate":"2026-03-02T10:00:00Z","startSeconds":0,"endSeconds":1,"transcript":"","context":""})",
        R"({"version":1,"meetingTitle":"x","meetingDate":"yesterday","startSeconds":0,"endSeconds":1,"transcript":"","context":"","note":""})",
        R"({"version":"1","meetingTitle":"x","meetingDate":"2026-03-02T10:00:00Z","startSeconds":0,"endSeconds":1,"transcript":"","context":"","note":""})",
    };
    for (const auto& bytes : broken) {
        SCOPED_TRACE(bytes.toStdString());
        // Declared anew for each row, so a message left by an earlier row cannot satisfy the check
        // that a refusal explains itself.
        QString failure;
        EXPECT_FALSE(SmartClipPayload::decode(bytes, &failure));
        EXPECT_FALSE(failure.isEmpty());
    }
}

TEST(MeetingClip, ClipTimeRoundsHalvesAwayAndKeepsMinutes)
{
    // Rounding happens before the split into minutes and seconds, so 59.5 becomes 60 and then
    // "1:00", not "0:60"; 125.5 becomes 126, or "2:06". There is no hour field: 3600 is "60:00".
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"}, {37, "0:37"}, {59.5, "1:00"}, {59.4, "0:59"}, {3600, "60:00"}, {125.5, "2:06"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatClipTime(c.seconds), QString::fromUtf8(c.text));
    }
}

TEST(MeetingClip, AudioGoesToAPrivateFileOnlyForKnownAudioTypes)
{
    QTemporaryDir folder;
    SmartClipPayload clip;
    clip.audioBase64 = QString::fromLatin1(QByteArray("RIFF fake audio").toBase64());

    // The format supplies the file's suffix and must match a known type exactly, so "WAV" is
    // refused where "wav" is accepted, and a value holding path parts produces no file. An absent
    // format is not an error and gives ".m4a".
    const struct {
        const char* name;
        std::optional<QString> format;
        bool written;
        const char* suffix;
    } cases[] = {
        {"absent format", std::nullopt, true, ".m4a"},
        {"wav", QStringLiteral("wav"), true, ".wav"},
        {"a path", QStringLiteral("m4a/../../evil"), false, ""},
        {"a script", QStringLiteral("sh"), false, ""},
        {"upper case", QStringLiteral("WAV"), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clip.audioFormat = c.format;
        const auto path = clip.writeAudioToTemporaryFile(folder);
        EXPECT_EQ(path.has_value(), c.written);
        if (path) {
            EXPECT_TRUE(path->startsWith(folder.path() + QStringLiteral("/clip-playback-")));
            EXPECT_TRUE(path->endsWith(QString::fromLatin1(c.suffix)));
            QFile file(*path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The file holds the decoded bytes, not the Base64 text the clip carries.
            EXPECT_EQ(file.readAll(), QByteArray("RIFF fake audio"));
        }
    }
    // The loop leaves the refused "WAV" behind. Clearing it returns to the absent format, which
    // was accepted above, so the refusals below can come only from the audio text.
    clip.audioFormat.reset();
    for (const char* text : {"", "not base64 !!"}) {
        SCOPED_TRACE(text);
        clip.audioBase64 = QString::fromLatin1(text);
        EXPECT_FALSE(clip.writeAudioToTemporaryFile(folder));
    }
}
