// Playback of stored recordings through Qt Multimedia on the test sound server: start, length,
// pause and resume, seeking, playing to the end, replacing a playback, undecodable bytes, and the
// clock text of positions.

#include "audio/AudioFiles.h"
#include "audio/AudioRecorderService.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

using namespace tanvo;

namespace {

QByteArray recordingBytes(double seconds, const QString& extension = QStringLiteral("wav"))
{
    std::vector<float> samples(std::size_t(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * float(std::sin(2 * M_PI * 330.0 * double(i) / 16000.0));
    const QString path = test::makeTemporaryFolder(QStringLiteral("rec")) + QStringLiteral("/tone.") + extension;
    AudioFiles::writeMonoFile(path, samples, 16000);
    QFile file(path);
    // EXPECT, because ASSERT needs a function returning void; if the open fails, the test is
    // marked failed and goes on with empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Waits by processing events instead of sleeping, so that timers and queued signals of this thread
// still run meanwhile.
void spin(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the event loop until `condition` holds or `milliseconds` pass; whether it held.
template <typename Condition>
bool waitUntil(Condition condition, int milliseconds = 20000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition comes first, so one that already holds returns without processing any event.
    while (!condition() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met during the last pass before the timeout still counts.
    return condition();
}

}  // namespace

TEST(RecordingPlayback, FormatTime)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions are cut, not rounded: 59.9 gives 0:59. Hours appear from 3600 on, and only then
    // are minutes padded: 3661.5 gives 1:01:01.
    const Case cases[] = {{0, "0:00"}, {7.2, "0:07"}, {59.9, "0:59"}, {60, "1:00"}, {3599, "59:59"}, {3600, "1:00:00"},
                          {3661.5, "1:01:01"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(AudioRecorderService::formatTime(c.seconds), QString::fromLatin1(c.text));
    }
}

TEST(RecordingPlayback, PlaysToTheEndAndKeepsTheLength)
{
    AudioRecorderService service;
    LogCapture log;
    int finished = 0;
    service.onPlaybackFinished = [&] { ++finished; };

    service.play(recordingBytes(1.2));
    EXPECT_TRUE(service.isPlaying());
    EXPECT_FALSE(service.isPaused());
    // The length is there as soon as play returns, before any event is processed.
    EXPECT_NEAR(service.playbackDuration(), 1.2, 0.01);
    EXPECT_TRUE(log.contains(QStringLiteral("🔊 Started playback")));

    ASSERT_TRUE(waitUntil([&] { return !service.isPlaying(); }, 15000));
    EXPECT_FALSE(service.isPlaying());
    EXPECT_FALSE(service.isPaused());
    // The end resets the position but keeps the length and the player.
    EXPECT_EQ(service.playbackProgress(), 0);
    EXPECT_NEAR(service.playbackDuration(), 1.2, 0.01);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("🔊 Playback finished")));
    EXPECT_TRUE(service.hasPlayer());
}

TEST(RecordingPlayback, PauseHoldsThePositionAndResumeMovesIt)
{
    AudioRecorderService service;
    // Six seconds leave room for the pause, the seek to 3.0 and the move past 3.05 before the end,
    // which would put the position back to 0.
    service.play(recordingBytes(6.0));
    ASSERT_TRUE(waitUntil([&] { return service.playbackProgress() > 0.1; }));

    service.pause();
    // A paused playback still counts as playing; only isPaused tells the two apart.
    EXPECT_TRUE(service.isPlaying());
    EXPECT_TRUE(service.isPaused());
    // Position updates already under way get time to arrive before the held value is read, so the
    // later comparison can be exact.
    spin(200);
    const double held = service.playbackProgress();
    spin(400);
    EXPECT_EQ(service.playbackProgress(), held);

    service.resume();
    EXPECT_FALSE(service.isPaused());
    EXPECT_TRUE(waitUntil([&] { return service.playbackProgress() > held; }));

    service.seek(3.0);
    // Checked before events run again: seek itself publishes the requested position.
    EXPECT_EQ(service.playbackProgress(), 3.0);
    // The player goes on from the new position.
    EXPECT_TRUE(waitUntil([&] { return service.playbackProgress() > 3.05; }));
    service.stopPlayback();
    EXPECT_FALSE(service.isPlaying());
    EXPECT_EQ(service.playbackProgress(), 0);
    EXPECT_NEAR(service.playbackDuration(), 6.0, 0.01);
}

TEST(RecordingPlayback, NewPlaybackReplacesTheOldOne)
{
    AudioRecorderService service;
    service.play(recordingBytes(3.0));
    spin(400);
    // Capturing starts after the first playback, so the two lines expected are those of the
    // replacement alone, the stop before the start.
    LogCapture log;
    service.play(recordingBytes(2.0, QStringLiteral("caf")));
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("🔊 Stopped playback"));
    EXPECT_EQ(lines[1], QStringLiteral("🔊 Started playback"));
    EXPECT_EQ(service.playbackProgress(), 0);
    EXPECT_NEAR(service.playbackDuration(), 2.0, 0.01);
    service.stopPlayback();
}

TEST(RecordingPlayback, UndecodableBytesFailAndLeaveTheServiceStopped)
{
    AudioRecorderService service;
    bool failed = false;
    // The failure leaves play as an exception, so the flag also catches the case where nothing is
    // thrown.
    try {
        service.play(QByteArray("this is not an audio file"));
    } catch (const DomainError& error) {
        failed = true;
        EXPECT_EQ(error.domain(), QStringLiteral("AudioRecorderService"));
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(service.isPlaying());
    EXPECT_FALSE(service.hasPlayer());

    // Seeking without a player moves only the published position.
    service.seek(12.5);
    // With nothing loaded, the position is not limited to a length: 12.5 is kept as given.
    EXPECT_EQ(service.playbackProgress(), 12.5);
}
