// The detection service: the gate (cooldown, dismissal, recording, sustained audio), the answers
// from the panel and the notification, the meeting of a detected call and its navigate-and-record
// post, and one run on real signals (a "zoom" process with a call window on Xvfb and a recording
// stream on the sound server). The gate tests script the three readers and pin the clock.

#include "../calendar/CalendarFixture.h"
#include "DetectionTestSupport.h"

#include "integrations/detection/DetectionReaders.h"
#include "integrations/detection/MacConferencingDetectionService.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Log.h"

#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <mutex>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The moment at which each DetectionFixture pins the clock. Expected expiry times, meeting times
// and cooldowns are all counted from here.
const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// The readers as the test sets them.
struct ScriptedSystem {
    std::vector<RunningApplication> applications;
    std::vector<WindowInfo> windows;
    std::vector<AudioProcess> audio;
    bool capturing = false;
    int activations = 0;
    // What activateApplication answers. The service picks the short or the long delay before
    // opening the meeting by it.
    bool titledWindowVisible = true;

    // The lambdas read the fields at each call, so a test can change the system between two
    // heartbeats. They capture this, so the object has to outlive the service that holds them.
    MacConferencingDetectionService::Platform platform()
    {
        MacConferencingDetectionService::Platform platform;
        platform.runningApplications = [this] { return applications; };
        // The optional always holds a value here, so an empty list means a successful reading that
        // found no windows.
        platform.windowList = [this] { return std::optional(windows); };
        platform.audioProcesses = [this] { return audio; };
        platform.isCapturing = [this] { return capturing; };
        platform.activateApplication = [this] {
            ++activations;
            return titledWindowVisible;
        };
        return platform;
    }
};

// Records what the service asks of its panels.
struct RecordingPanels : DetectionPanels {
    // Also serves as the shown state: isPromptShown() is true as long as a value is here.
    std::optional<DetectedMeetingPrompt> prompt;
    std::function<void()> onTakeNotes;
    std::function<void()> onDismiss;
    int promptsShown = 0;
    QList<std::shared_ptr<Meeting>> choice;
    std::function<void(const QUuid&)> onChoose;
    std::function<void()> onCreateNew;
    std::function<void()> onCancel;

    // Keeps the callbacks so that a test can press the buttons itself. A further prompt overwrites
    // both the contents and the callbacks, as a replaced panel would, and only the counter
    // remembers the earlier one.
    void showPrompt(const DetectedMeetingPrompt& shown, std::function<void()> takeNotes, std::function<void()> dismiss) override
    {
        prompt = shown;
        onTakeNotes = std::move(takeNotes);
        onDismiss = std::move(dismiss);
        ++promptsShown;
    }
    // The callbacks are left in place, so a test can still call onDismiss after the panel has
    // closed, as a late expiry would.
    void closePrompt() override { prompt.reset(); }
    bool isPromptShown() const override { return prompt.has_value(); }
    void showCalendarChoice(const QString&, const QList<std::shared_ptr<Meeting>>& meetings, std::function<void(const QUuid&)> choose,
                            std::function<void()> createNew, std::function<void()> cancel) override
    {
        choice = meetings;
        onChoose = std::move(choose);
        onCreateNew = std::move(createNew);
        onCancel = std::move(cancel);
    }
    void closeCalendarChoice() override { choice.clear(); }
    bool isCalendarChoiceShown() const override { return !choice.isEmpty(); }
};

// Joins the scripted system, the recording panels and one service that is never started: tests
// call heartbeat() themselves and move the clock with advance(). The system is declared before the
// service and so outlives it, which the lambdas of platform() need.
struct DetectionFixture : CalendarFixture {
    ScriptedSystem system;
    RecordingPanels* panels = nullptr;
    std::unique_ptr<MacConferencingDetectionService> detection;
    QDateTime now = start;
    QList<QVariantMap> navigations;
    LogCapture logs;

    DetectionFixture()
    {
        Dates::setNowForTesting(now);
        auto recording = std::make_unique<RecordingPanels>();
        // The plain pointer is taken before ownership moves into the service. It is valid only as
        // long as detection lives.
        panels = recording.get();
        detection = std::make_unique<MacConferencingDetectionService>(defaults, *center, system.platform(), std::move(recording));
        AppNotificationCenter::shared().addObserver(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting), detection.get(),
                                                    [this](const QVariantMap& info) { navigations.append(info); });
    }
    // Moves only the pinned clock; no real time passes. A value of 1.5 becomes 1500 ms. Delays
    // that run on real timers are not shortened by this and need waitUntil().
    void advance(double seconds)
    {
        now = now.addMSecs(qint64(seconds * 1000));
        Dates::setNowForTesting(now);
    }
    // Counts prompts by their log lines, so a prompt that was replaced within the same heartbeat
    // is counted as well.
    int promptLines() const
    {
        int count = 0;
        for (const QString& line : logs.lines())
            count += line.contains(QStringLiteral("presenting prompt for")) ? 1 : 0;
        return count;
    }
    // Replaces the whole audio list, so Zoom and Teams audio set through these helpers never
    // overlap. No scripted application has process id 500, so the call has to be recognised from
    // the audio client's identifier.
    void zoomAudio(bool on)
    {
        system.audio.clear();
        if (on)
            system.audio.push_back({1, 500, QStringLiteral("us.zoom.xos")});
    }
    void teamsAudio(bool on)
    {
        system.audio.clear();
        if (on)
            system.audio.push_back({2, 600, QStringLiteral("com.microsoft.teams2")});
    }
};

}  // namespace

TEST(ConferencingDetection, ZoomAudioPromptsAtOnceAndTeamsAudioAfterThreeSeconds)
{
    DetectionFixture fixture;
    fixture.zoomAudio(true);
    fixture.detection->heartbeat();
    ASSERT_TRUE(fixture.detection->activePrompt());
    const DetectedMeetingPrompt prompt = *fixture.detection->activePrompt();
    EXPECT_EQ(prompt.appName, QStringLiteral("Zoom"));
    EXPECT_EQ(prompt.bundleID, QStringLiteral("us.zoom.xos"));
    EXPECT_EQ(prompt.promptKey, QStringLiteral("zoom"));
    EXPECT_EQ(prompt.signalDescription, QStringLiteral("active audio"));
    // The prompt offers itself for 12 s from the moment of detection.
    EXPECT_EQ(prompt.expiresAt, start.addSecs(12));
    EXPECT_TRUE(fixture.logs.contains(QStringLiteral("📞 ConferencingDetection: presenting prompt for Zoom via active audio")));
    EXPECT_EQ(fixture.panels->promptsShown, 1);

    // The new fixture sets the shared clock back to the start moment, so the first fixture is not
    // used from here on.
    DetectionFixture teams;
    teams.teamsAudio(true);
    // Beats fall at 0, 1, 2, 3, 4, 5, 6 and 7 s, and the audio is missing at 3 s. Counting
    // restarts at 4 s, so 6 s has only 2 s of audio behind it and 7 s is the first beat with the
    // full 3 s. Without the restart the prompt would already come at 4 s.
    const struct {
        double after;
        bool audio;
        bool prompts;
    } steps[] = {{0, true, false}, {1, true, false}, {1, true, false}, {1, false, false},  // a gap forgets the first sighting
                 {1, true, false}, {1, true, false}, {1, true, false}, {1, true, true}};
    int index = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(index++);
        teams.advance(step.after);
        teams.teamsAudio(step.audio);
        teams.detection->heartbeat();
        EXPECT_EQ(teams.detection->hasActivePrompt(), step.prompts);
    }
}

// A started service reads the system on its worker, never on the main thread, and judges what
// it read there: the first beat's reading of a Zoom call's audio prompts.
TEST(ConferencingDetection, StartedHeartbeatReadsTheSystemOnAWorker)
{
    DetectionFixture fixture;
    fixture.zoomAudio(true);
    // The readers fill the set on the worker while the test reads it on the main thread, so both
    // sides take this lock.
    std::mutex lock;
    QSet<QThread*> readerThreads;
    QSet<QThread*> capturingThreads;
    const auto noteReader = [&] {
        const std::lock_guard<std::mutex> guard(lock);
        readerThreads.insert(QThread::currentThread());
    };
    MacConferencingDetectionService::Platform platform = fixture.system.platform();
    // The old function is copied into read before the assignment takes place, so the wrapper calls
    // the scripted reader and not itself.
    platform.runningApplications = [noteReader, read = platform.runningApplications] {
        noteReader();
        return read();
    };
    platform.windowList = [noteReader, read = platform.windowList] {
        noteReader();
        return read();
    };
    platform.audioProcesses = [noteReader, read = platform.audioProcesses] {
        noteReader();
        return read();
    };
    // Noted in a set of its own and without the lock, because this question belongs on the main
    // thread. The last expectation checks that it was asked there and nowhere else.
    platform.isCapturing = [&capturingThreads, read = platform.isCapturing] {
        capturingThreads.insert(QThread::currentThread());
        return read();
    };
    // A service of its own is needed to pass in the wrapped readers. It is declared after the sets
    // and the lock they use, so it is destroyed before them.
    MacConferencingDetectionService detection(fixture.defaults, *fixture.center, platform, nullptr);
    detection.start();
    ASSERT_TRUE(waitUntil([&] { return detection.hasActivePrompt(); }));
    EXPECT_EQ(detection.activePrompt()->appName, QStringLiteral("Zoom"));
    // The worker may still be on a further beat, so the set is read under the lock. The guard is
    // declared after the service and is released first, so a waiting reader can finish before the
    // service is torn down.
    const std::lock_guard<std::mutex> guard(lock);
    EXPECT_FALSE(readerThreads.isEmpty());
    EXPECT_FALSE(readerThreads.contains(QThread::currentThread()));
    EXPECT_EQ(capturingThreads, QSet<QThread*>{QThread::currentThread()});
}

TEST(ConferencingDetection, GateSilencesCooldownDismissalAndRecording)
{
    DetectionFixture fixture;
    QSignalSpy changes(fixture.detection.get(), &MacConferencingDetectionService::activePromptChanged);
    // A meeting window and audio of the same service in one heartbeat: one prompt.
    fixture.zoomAudio(true);
    // Process id 0 belongs to no scripted application, so the window counts through its owner name
    // alone.
    fixture.system.windows = {{0, 0, QStringLiteral("Zoom Meeting"), QStringLiteral("zoom"), QRectF(0, 0, 800, 600)}};
    fixture.detection->heartbeat();
    EXPECT_EQ(fixture.promptLines(), 1);
    // The window is judged before the audio, so its title is the signal. The audio then meets a
    // call that has just been prompted for and adds nothing.
    EXPECT_EQ(fixture.detection->activePrompt()->signalDescription, QStringLiteral("Zoom Meeting"));

    // Within the cooldown nothing more; after it, the call is offered again.
    fixture.advance(29);
    fixture.detection->heartbeat();
    EXPECT_EQ(fixture.promptLines(), 1);
    // 29 + 1.5 = 30.5 s since the first prompt. Together with the silent beat at 29 s this places
    // the end of the cooldown around 30 s.
    fixture.advance(1.5);
    fixture.detection->heartbeat();
    EXPECT_EQ(fixture.promptLines(), 2);

    // Dismissed: silent while detected, also past the cooldown.
    fixture.panels->onDismiss();
    EXPECT_FALSE(fixture.detection->hasActivePrompt());
    EXPECT_FALSE(fixture.panels->isPromptShown());
    fixture.panels->onDismiss();  // a second expiry tick is harmless
    // 40 s is longer than the cooldown, so only the dismissal can explain the silence.
    fixture.advance(40);
    fixture.detection->heartbeat();
    EXPECT_EQ(fixture.promptLines(), 2);

    // Gone for one whole heartbeat: forgotten, so it prompts at once when it returns.
    fixture.zoomAudio(false);
    // Window and audio both have to go, because either one alone would keep the call detected and
    // the dismissal alive.
    fixture.system.windows.clear();
    fixture.advance(1);
    fixture.detection->heartbeat();
    fixture.zoomAudio(true);
    fixture.advance(1);
    fixture.detection->heartbeat();
    EXPECT_EQ(fixture.promptLines(), 3);

    // While recording: no prompt, but the dismissal survives the recording.
    fixture.panels->onDismiss();
    fixture.system.capturing = true;
    fixture.advance(60);
    fixture.detection->heartbeat();
    // The beat during the recording still has to count the call as present. If it did not, the
    // dismissal would be forgotten, as in the step above, and a fourth prompt would appear now.
    fixture.system.capturing = false;
    fixture.advance(1);
    fixture.detection->heartbeat();
    EXPECT_EQ(fixture.promptLines(), 3);
    // A lower bound: two prompts and two dismissals surely change the active prompt. Whether the
    // repeated offer after the cooldown or the second dismissal signals as well is left open.
    EXPECT_GE(changes.count(), 4);
}

TEST(ConferencingDetection, ARecordingHoldsBackANewCallUntilItStops)
{
    DetectionFixture fixture;
    fixture.system.capturing = true;
    fixture.zoomAudio(true);
    fixture.detection->heartbeat();
    EXPECT_FALSE(fixture.detection->hasActivePrompt());
    // The beat during the recording must not use up the prompt. If it had started the cooldown,
    // the beat one second later would stay silent.
    fixture.system.capturing = false;
    fixture.advance(1);
    fixture.detection->heartbeat();
    EXPECT_TRUE(fixture.detection->hasActivePrompt());
}

TEST(ConferencingDetection, ReplacedPromptIsNotDismissed)
{
    DetectionFixture fixture;
    fixture.system.audio = {{1, 500, QStringLiteral("us.zoom.xos")}};
    // An empty rectangle will do, since a Teams window is judged by its title and not by its size.
    fixture.system.windows = {{0, 0, QStringLiteral("Design review meeting"), QStringLiteral("teams-for-linux"), QRectF()}};
    fixture.detection->heartbeat();
    // The window scan runs before the audio scan: Teams first, then Zoom replaces it.
    ASSERT_TRUE(fixture.detection->activePrompt());
    EXPECT_EQ(fixture.detection->activePrompt()->promptKey, QStringLiteral("zoom"));
    EXPECT_EQ(fixture.promptLines(), 2);
    fixture.panels->onDismiss();  // dismisses Zoom only
    // After 31 s the cooldown is over for both services. Zoom is still dismissed and can no longer
    // replace the Teams prompt, so Teams stays. Had the replacement counted as a dismissal, there
    // would be no prompt at all.
    fixture.advance(31);
    fixture.detection->heartbeat();
    ASSERT_TRUE(fixture.detection->activePrompt());
    EXPECT_EQ(fixture.detection->activePrompt()->promptKey, QStringLiteral("teams"));
}

TEST(ConferencingDetection, RunningApplicationsGiveWindowTitleAndAudioSignals)
{
    DetectionFixture fixture;
    fixture.system.applications = {{700, QStringLiteral("zoom"), QStringLiteral("zoom")},
                                   {701, QStringLiteral("bash"), QStringLiteral("bash")}};
    // These windows carry no owner name and are tied to Zoom only by process id 700. The first
    // title is the ordinary main window and is passed over, so the second one becomes the signal.
    fixture.system.windows = {{700, 0, QStringLiteral("Zoom Workplace"), std::nullopt, QRectF()},
                              {700, 0, QStringLiteral("Zoom Meeting 40-minutes"), std::nullopt, QRectF()}};
    fixture.detection->heartbeat();
    ASSERT_TRUE(fixture.detection->activePrompt());
    EXPECT_EQ(fixture.detection->activePrompt()->bundleID, QStringLiteral("zoom"));
    EXPECT_EQ(fixture.detection->activePrompt()->signalDescription, QStringLiteral("Zoom Meeting 40-minutes"));

    DetectionFixture audio;
    audio.system.applications = {{700, QStringLiteral("zoom"), QStringLiteral("zoom")}};
    audio.system.audio = {{3, 700, std::nullopt}};  // by process id alone
    audio.detection->heartbeat();
    ASSERT_TRUE(audio.detection->activePrompt());
    EXPECT_EQ(audio.detection->activePrompt()->signalDescription, QStringLiteral("active audio"));
}

TEST(ConferencingDetection, SwitchedOffDoesNothingAndIsStored)
{
    DetectionFixture fixture;
    EXPECT_TRUE(fixture.detection->enabled());
    fixture.detection->setEnabled(false);
    EXPECT_EQ(fixture.defaults.optionalBool(QStringLiteral("conferencingAutoDetectEnabled")), false);
    fixture.zoomAudio(true);
    fixture.detection->heartbeat();
    EXPECT_FALSE(fixture.detection->hasActivePrompt());

    // Made over the same settings, so it shows that the switch is read back by a new service.
    MacConferencingDetectionService again(fixture.defaults, *fixture.center, fixture.system.platform(), nullptr);
    EXPECT_FALSE(again.enabled());
    again.start();
    again.start();
    EXPECT_TRUE(again.isStarted());
    // Starting twice must leave one timer, or each beat would run double. A switched-off service
    // still counts as started.
    EXPECT_EQ(again.findChildren<QTimer*>().size(), 1);
}

TEST(ConferencingDetection, NotificationTextsAndResponses)
{
    DetectionFixture fixture;
    // The time carries 900 ms, but the identifier ends in whole seconds, cut off and not rounded
    // up to 1767225601.
    const NotificationRequest request = MacConferencingDetectionService::conferencingNotificationRequest(
        QStringLiteral("Zoom"), QStringLiteral("us.zoom.xos"), ConferencingSignal::activeAudio(),
        QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC).addMSecs(900));
    EXPECT_EQ(request.identifier, QStringLiteral("ParlwiseMac.Conferencing.us.zoom.xos.1767225600"));
    EXPECT_EQ(request.title, QStringLiteral("Recording this Zoom meeting?"));
    EXPECT_EQ(request.body, QStringLiteral("Looks like a call is active (active audio). Tap Record Meeting to capture system audio + your mic."));
    EXPECT_EQ(request.categoryIdentifier, QStringLiteral("ParlwiseMac.ConferencingDetected"));
    EXPECT_EQ(request.userInfo.value(QStringLiteral("signalDescription")).toString(), QStringLiteral("active audio"));
    EXPECT_EQ(request.userInfo.value(QStringLiteral("kind")).toString(), QStringLiteral("conferencingDetected"));

    // Both categories stay registered whichever service registers first.
    const auto categories = fixture.center->categories();
    EXPECT_TRUE(std::any_of(categories.begin(), categories.end(),
                            [](const NotificationCategory& category) { return category.identifier == QStringLiteral("ParlwiseMac.ConferencingDetected"); }));

    const QVariantMap info{{QStringLiteral("kind"), QStringLiteral("conferencingDetected")},
                           {QStringLiteral("appName"), QStringLiteral("Zoom")},
                           {QStringLiteral("signalDescription"), QStringLiteral("active audio")}};
    // The result tells whether the answer was taken: false for another kind of notification and
    // for a plain dismissal, true for skipping. None of the three brings the application forward,
    // as the count of 0 shows.
    EXPECT_FALSE(fixture.detection->handleNotificationResponse(QStringLiteral("default"), {{QStringLiteral("kind"), QStringLiteral("other")}}));
    EXPECT_TRUE(fixture.detection->handleNotificationResponse(QStringLiteral("ParlwiseMac.SkipConferencing"), info));
    EXPECT_FALSE(fixture.detection->handleNotificationResponse(QStringLiteral("dismiss"), info));
    EXPECT_EQ(fixture.system.activations, 0);
    EXPECT_TRUE(fixture.detection->handleNotificationResponse(QStringLiteral("default"), info));
    EXPECT_TRUE(waitUntil([&] { return !fixture.navigations.isEmpty(); }));
    ASSERT_EQ(fixture.navigations.size(), 1);
    const QString meetingID = fixture.navigations.front().value(QStringLiteral("meetingID")).toString();
    // The post carries the identifier in upper case and without braces. QUuid::fromString() reads
    // that form too, so it can be compared with the stored meeting below.
    EXPECT_EQ(meetingID, meetingID.toUpper());
    EXPECT_EQ(fixture.navigations.front().value(QStringLiteral("autoStartRecording")), QVariant(true));
    const auto meetings = fixture.meetings();
    ASSERT_EQ(meetings.size(), 1);
    EXPECT_EQ(meetings.front()->id(), QUuid::fromString(meetingID));
    EXPECT_EQ(meetings.front()->statusRaw(), QStringLiteral("scheduled"));
    // The start equals the pinned moment, so the meeting takes its time from the pinned clock and
    // not from the system's.
    EXPECT_EQ(meetings.front()->startTime(), start);
}

TEST(ConferencingDetection, RecordFromThePanelOpensAfterTheShortOrLongDelay)
{
    // When activating the application finds a titled window the meeting opens after 80 ms,
    // otherwise after 550 ms.
    const struct {
        bool titledWindowVisible;
        int expectedDelayMs;
    } cases[] = {{true, 80}, {false, 550}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.expectedDelayMs);
        DetectionFixture fixture;
        fixture.system.titledWindowVisible = row.titledWindowVisible;
        fixture.zoomAudio(true);
        fixture.detection->heartbeat();
        // Measures real time, because the pinned clock stands still while the delay runs. The
        // checks allow 5 ms less for timer rounding and 400 ms more for a busy machine.
        QElapsedTimer timer;
        timer.start();
        fixture.panels->onTakeNotes();
        EXPECT_FALSE(fixture.detection->hasActivePrompt());
        EXPECT_EQ(fixture.system.activations, 1);
        // The prompt is gone and the application activated as soon as the button returns; only the
        // navigation waits for the delay.
        EXPECT_TRUE(fixture.navigations.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return !fixture.navigations.isEmpty(); }));
        EXPECT_GE(timer.elapsed(), row.expectedDelayMs - 5);
        EXPECT_LT(timer.elapsed(), row.expectedDelayMs + 400);
        // The call is dismissed by recording it.
        fixture.advance(40);
        fixture.detection->heartbeat();
        EXPECT_FALSE(fixture.detection->hasActivePrompt());
    }
}

TEST(ConferencingDetection, DetectedCallTitle)
{
    // Month names and the AM and PM marks come from the default locale, so it is fixed before the
    // titles are made.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(MacConferencingDetectionService::detectedCallTitle(QStringLiteral("Microsoft Teams"),
                                                                 QDateTime(QDate(2026, 1, 12), QTime(9, 5), Qt::UTC)),
              QStringLiteral("Microsoft Teams call — Jan 12, 9:05 AM"));
    EXPECT_EQ(MacConferencingDetectionService::detectedCallTitle(QStringLiteral("Zoom"), QDateTime(QDate(2026, 3, 3), QTime(14, 7), Qt::UTC)),
              QStringLiteral("Zoom call — Mar 3, 2:07 PM"));
    // From two to three meetings the height grows by 54. Another 54 would give 364, but four
    // meetings give 360 and so do nine, so the height is capped there.
    const int heights[][2] = {{2, 256}, {3, 310}, {4, 360}, {9, 360}};
    for (const auto& row : heights)
        EXPECT_EQ(MacConferencingDetectionService::calendarChoiceHeight(row[0]), row[1]);
}

TEST(ConferencingDetection, RealProcessWindowAndRecordingStreamPrompt)
{
    XvfbServer server;
    if (!server.isReady())
        GTEST_SKIP() << "Xvfb is not available";
    CalendarFixture store;
    NamedProcess zoom(QStringLiteral("zoom"));
    server.addWindow(QStringLiteral("Zoom Meeting"), QStringLiteral("zoom"), zoom.pid(), 0, 0, 900, 600);
    // Only the capturing and activating functions are set. The three readers stay empty, and the
    // prompts expected below have to come from the real processes, windows and audio clients.
    MacConferencingDetectionService::Platform platform;
    platform.isCapturing = [] { return false; };
    int activations = 0;
    platform.activateApplication = [&activations] {
        ++activations;
        return true;
    };
    auto recording = std::make_unique<RecordingPanels>();
    RecordingPanels* panels = recording.get();
    MacConferencingDetectionService detection(store.defaults, *store.center, platform, std::move(recording));
    // Called without start(), so the beat has read the system and set its prompt by the time it
    // returns.
    detection.heartbeat();
    ASSERT_TRUE(detection.activePrompt());
    EXPECT_EQ(detection.activePrompt()->appName, QStringLiteral("Zoom"));
    EXPECT_EQ(detection.activePrompt()->signalDescription, QStringLiteral("Zoom Meeting"));

    // A Teams client recording on the sound server: sustained audio prompts after 3 s.
    RecordingClient teams(QStringLiteral("teams-for-linux"), QStringLiteral("teams-for-linux"));
    // Without a recording client the window half of the test has already been checked, and the
    // test ends there.
    if (!teams.isRunning())
        return;
    // The Zoom window is still open, so its call is dismissed first. Otherwise it could be offered
    // again while the test waits for Teams.
    detection.dismissActivePrompt();
    const bool prompted = waitUntil(
        [&] {
            // Each round of waiting runs one beat, which keeps the audio sighting alive until it
            // has lasted 3 s. The limit of 8000 ms leaves room for a slow start of the stream.
            detection.heartbeat();
            return detection.activePrompt() && detection.activePrompt()->promptKey == QStringLiteral("teams");
        },
        8000);
    // Only when no audio client at all is listed is the missing prompt put down to the sound
    // server. If clients are listed, the test fails.
    if (!prompted && MacAudioProcessDiscovery::activeAudioProcesses().empty())
        GTEST_SKIP() << "no sound server";
    ASSERT_TRUE(prompted);
    EXPECT_EQ(detection.activePrompt()->signalDescription, QStringLiteral("active audio"));
    EXPECT_GE(detection.activePrompt()->detectedAt, QDateTime::currentDateTimeUtc().addSecs(-1));

    // Skip through the notification leaves the prompt; recording from the panel creates the meeting.
    panels->onTakeNotes();
    EXPECT_TRUE(waitUntil([&] { return store.meetings().size() == 1; }));
    EXPECT_TRUE(store.meetings().front()->title().startsWith(QStringLiteral("Microsoft Teams call — ")));
    EXPECT_EQ(activations, 1);
}

// --- The calendar meeting of a detected call ---------------------------------------------------

namespace {

// Makes a scheduled meeting with a calendar link, its event identifier taken from the title. The
// creation time follows the begin, or the fixed start when there is none. The meeting is inserted
// but not saved; tests that need it stored call save() themselves.
std::shared_ptr<Meeting> linkedMeeting(DetectionFixture& fixture, const QString& title, std::optional<QDateTime> begin,
                                       std::optional<QDateTime> end, const QString& notes = {})
{
    auto meeting = Meeting::create(QUuid::createUuid(), title, begin, end, MeetingStatus::scheduled, {}, {}, {});
    meeting->setCreatedAt(begin.value_or(start));
    meeting->setCalendarEventId(QStringLiteral("event-") + title);
    meeting->setNotes(notes);
    fixture.context().insert(meeting);
    return meeting;
}

QStringList titlesOf(const QList<std::shared_ptr<Meeting>>& meetings)
{
    QStringList titles;
    for (const auto& meeting : meetings)
        titles.append(meeting->title());
    return titles;
}

}  // namespace

TEST(CalendarMatch, CandidatesByWindowStatusAndLink)
{
    DetectionFixture fixture;
    // Calls are placed in minutes after nine against a meeting from 10:00 to 10:30. It qualifies
    // from 45 min before its begin to 30 min after its end: 9:15 and 11:00 are in, 9:14 and 11:01
    // are out. A call during the meeting scores 140, one before or after it 100, given the Zoom
    // link in the notes.
    const QDateTime ten = start.addSecs(3600);
    auto zoomLinked = linkedMeeting(fixture, QStringLiteral("Planning"), ten, ten.addSecs(1800), QStringLiteral("https://zoom.us/j/1"));
    const QString zoom = QStringLiteral("Zoom");
    const struct {
        int minutesAfterNine;
        bool isCandidate;
        int timeScore;
    } cases[] = {{20, true, 100}, {14, false, 0}, {15, true, 100}, {60, true, 140}, {120, true, 100}, {121, false, 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.minutesAfterNine);
        const auto candidate = fixture.detection->calendarCandidate(zoomLinked, start.addSecs(row.minutesAfterNine * 60), zoom);
        ASSERT_EQ(candidate.has_value(), row.isCandidate);
        if (candidate) {
            EXPECT_EQ(candidate->timeScore, row.timeScore);
        }
    }
    // Without a link in the notes the early call scores 0 and is reused as the only candidate.
    auto plain = linkedMeeting(fixture, QStringLiteral("Standup"), ten, ten.addSecs(1800));
    EXPECT_EQ(fixture.detection->calendarCandidate(plain, start.addSecs(20 * 60), zoom)->timeScore, 0);
    // No end: an hour long; no start: from its creation.
    auto open = linkedMeeting(fixture, QStringLiteral("Open"), ten, std::nullopt);
    // Counted as an hour long, the meeting ends at 11:00 and is accepted for 30 min more, so 89
    // min after its begin is in and 91 is out.
    EXPECT_TRUE(fixture.detection->calendarCandidate(open, ten.addSecs(89 * 60), zoom).has_value());
    EXPECT_FALSE(fixture.detection->calendarCandidate(open, ten.addSecs(91 * 60), zoom).has_value());
    auto undated = linkedMeeting(fixture, QStringLiteral("Undated"), std::nullopt, std::nullopt);
    // The helper set the creation time to nine o'clock, so it is moved to ten here to stand in for
    // the missing begin.
    undated->setCreatedAt(ten);
    EXPECT_TRUE(fixture.detection->calendarCandidate(undated, ten.addSecs(60), zoom)->inProgress);

    auto cancelled = linkedMeeting(fixture, QStringLiteral("Cancelled"), ten, ten.addSecs(1800));
    cancelled->setStatusRaw(QStringLiteral("cancelled"));
    auto inbox = linkedMeeting(fixture, QStringLiteral("Inbox"), ten, ten.addSecs(1800));
    inbox->setLocation(QStringLiteral("__parlwise.inbox__"));
    // Made directly, because linkedMeeting() would give it a calendar link. All three are tested
    // at their very begin, so the time cannot be what rules them out.
    auto unlinked = Meeting::create(QUuid::createUuid(), QStringLiteral("Local"), ten, ten.addSecs(1800), MeetingStatus::scheduled, {}, {}, {});
    for (const auto& meeting : {cancelled, inbox, unlinked})
        EXPECT_FALSE(fixture.detection->calendarCandidate(meeting, ten, zoom).has_value()) << meeting->title().toStdString();
}

TEST(CalendarMatch, TitleWordsDecideBetweenOverlappingMeetings)
{
    // The two meetings of each row run at the same time, from 10 min before to 30 min after the
    // pinned moment, so time cannot separate them. A result of reuse names one meeting, choose
    // lists both. When the signal is \"active audio\" there is no call title to compare, and a
    // meeting title that names the service can still decide.
    const struct {
        const char* name;
        QStringList titles;
        const char* app;
        const char* callTitle;
        MacConferencingDetectionService::MatchKind kind;
        QStringList expected;
        const char* logLine;
    } cases[] = {
        {"one title matches", {QStringLiteral("Design review"), QStringLiteral("Budget")}, "Microsoft Teams", "Design Review meeting",
         MacConferencingDetectionService::MatchKind::reuse, {QStringLiteral("Design review")}, nullptr},
        {"both match fully", {QStringLiteral("Weekly sync (copy)"), QStringLiteral("Weekly sync")}, "Microsoft Teams", "Weekly sync call",
         MacConferencingDetectionService::MatchKind::reuse, {QStringLiteral("Weekly sync (copy)")}, nullptr},
        {"equal partial scores", {QStringLiteral("Roadmap alpha"), QStringLiteral("Roadmap beta")}, "Zoom", "Roadmap gamma delta",
         MacConferencingDetectionService::MatchKind::choose, {QStringLiteral("Roadmap alpha"), QStringLiteral("Roadmap beta")},
         "calendar title match is ambiguous for 'Roadmap gamma delta'"},
        {"no title matches", {QStringLiteral("Alpha"), QStringLiteral("Beta")}, "Zoom", "Gamma review",
         MacConferencingDetectionService::MatchKind::choose, {QStringLiteral("Alpha"), QStringLiteral("Beta")},
         "no calendar title matched detected call title 'Gamma review'"},
        {"audio with a title hint", {QStringLiteral("Planning"), QStringLiteral("Zoom: roadmap")}, "Zoom", "active audio",
         MacConferencingDetectionService::MatchKind::reuse, {QStringLiteral("Zoom: roadmap")}, nullptr},
        {"audio without hints", {QStringLiteral("Planning"), QStringLiteral("Budget")}, "Zoom", "active audio",
         MacConferencingDetectionService::MatchKind::choose, {QStringLiteral("Planning"), QStringLiteral("Budget")},
         "overlapping calendar meetings are ambiguous (best score 40, runner-up 40)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new store for each row, so meetings of earlier rows do not join the match.
        DetectionFixture fixture;
        for (const QString& title : row.titles)
            linkedMeeting(fixture, title, start.addSecs(-600), start.addSecs(1800));
        const auto result = fixture.detection->matchCalendarMeeting(fixture.context(), QString::fromUtf8(row.app),
                                                                   QString::fromUtf8(row.callTitle));
        EXPECT_EQ(result.kind, row.kind);
        EXPECT_EQ(titlesOf(result.meetings), row.expected);
        if (row.logLine) {
            EXPECT_TRUE(fixture.logs.contains(QString::fromUtf8(row.logLine))) << fixture.logs.lines().join(u'\n').toStdString();
        }
    }
    DetectionFixture empty;
    EXPECT_EQ(empty.detection->matchCalendarMeeting(empty.context(), QStringLiteral("Zoom"), std::nullopt).kind,
              MacConferencingDetectionService::MatchKind::none);
}

TEST(CalendarMatch, ChoiceAnswersOpenCreateOrCancel)
{
    DetectionFixture fixture;
    auto later = linkedMeeting(fixture, QStringLiteral("Later"), start.addSecs(300), start.addSecs(1800));
    auto earlier = linkedMeeting(fixture, QStringLiteral("Earlier"), start.addSecs(-300), start.addSecs(1800));
    fixture.context().save();
    // One meeting is passed twice and the later one comes first. The panel must get each meeting
    // once, ordered by begin.
    fixture.detection->presentCalendarChoice({later, earlier, later}, QStringLiteral("Zoom"));
    EXPECT_EQ(titlesOf(fixture.panels->choice), (QStringList{QStringLiteral("Earlier"), QStringLiteral("Later")}));
    EXPECT_EQ(fixture.system.activations, 1);

    fixture.panels->onCancel();
    EXPECT_FALSE(fixture.panels->isCalendarChoiceShown());
    // Gives queued work a chance to run, so a meeting made late by cancelling would show up in the
    // count.
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.meetings().size(), 2);

    fixture.detection->presentCalendarChoice({later, earlier}, QStringLiteral("Zoom"));
    fixture.panels->onChoose(later->id());
    ASSERT_TRUE(waitUntil([&] { return !fixture.navigations.isEmpty(); }));
    EXPECT_EQ(fixture.navigations.front().value(QStringLiteral("meetingID")).toString(),
              later->id().toString(QUuid::WithoutBraces).toUpper());

    fixture.detection->presentCalendarChoice({later, earlier}, QStringLiteral("Zoom"));
    fixture.panels->onCreateNew();
    // Checked without waiting: the new meeting is in the store as soon as the button returns. Two
    // calendar meetings and this one make 3.
    EXPECT_EQ(fixture.meetings().size(), 3);
    fixture.detection->presentCalendarChoice({}, QStringLiteral("Zoom"));
    EXPECT_FALSE(fixture.panels->isCalendarChoiceShown());
}

TEST(CalendarMatch, RecordingACallReusesItsCalendarMeeting)
{
    DetectionFixture fixture;
    auto meeting = linkedMeeting(fixture, QStringLiteral("Design review"), start.addSecs(-600), start.addSecs(1800));
    fixture.context().save();
    // The call title differs in case and has one more word than the meeting's, and still counts as
    // the same meeting.
    fixture.detection->openMeetingForDetectedCall(QStringLiteral("Microsoft Teams"), QStringLiteral("Design Review meeting"));
    EXPECT_TRUE(fixture.logs.contains(QStringLiteral("📞 ConferencingDetection: reusing calendar meeting 'Design review'")));
    ASSERT_TRUE(waitUntil([&] { return !fixture.navigations.isEmpty(); }));
    EXPECT_EQ(fixture.navigations.front().value(QStringLiteral("meetingID")).toString(),
              meeting->id().toString(QUuid::WithoutBraces).toUpper());
    // Still one meeting, so the recording goes to the calendar's own meeting and no second one was
    // made beside it.
    EXPECT_EQ(fixture.meetings().size(), 1);
}
