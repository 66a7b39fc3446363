// The system speech recognizer path of the capture service, with a scripted recognizer: how
// partial and final results, recognizer errors, pauses and restarts shape the live transcript.

#include "CaptureFakes.h"
#include "CaptureTestSupport.h"

#include "audio/MacAudioCaptureService.h"
#include "platform/UserDefaults.h"

using namespace tanvo;

namespace {

// Drives a capture service with recognizer results and errors that the tests send by hand. SetUp
// leaves a capture running on one recognition task, so each test starts from a task count of one.
// A test then sends to the newest task through task(), lets the event loop run with settle(), and
// reads the service's texts and the list of tasks. A partial result stays in the current segment
// until a final result, an assistant error, a pause or a stop moves it into the accumulated text.
// A new entry in the task list is the sign that recognition was restarted.
class SystemSpeechFallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::soundServerReachable()) << "run under scripts/with-pulseaudio";
        devices = std::make_unique<test::PulseTestDevices>();
        test::privateTemporaryFolder(QStringLiteral("speech"));
        UserDefaults::standard().clear();
        // Must follow clear(), which would wipe it, and precede startCapture, so that the capture
        // runs on the scripted recognizer.
        UserDefaults::standard().setValue(QStringLiteral("liveTranscriptionEngine"), QStringLiteral("appleSpeech"));
        recognition = test::installScriptedRecognizer();
        service = std::make_unique<MacAudioCaptureService>();
        test::await(service->startCapture(QStringLiteral("en-GB"), [this](const QString& text) { callbacks.push_back(text); }));
        ASSERT_TRUE(service->isCapturing());
        ASSERT_EQ(recognition->tasks.size(), 1u);
    }
    void TearDown() override
    {
        // A test may have stopped the capture itself, so only a running one is stopped here.
        if (service && service->isCapturing())
            test::await(service->stopCapture());
        // The service goes first, while the recognizer factory and the sound devices it was using
        // still exist.
        service.reset();
        setSystemSpeechRecognizerFactory({});
        devices.reset();
    }

    // Looked up anew at each call: after a restart it means the new task. A test that wants to
    // reach a replaced task has to keep its own handle from latest().
    test::ScriptedRecognition::Task& task() { return *recognition->latest(); }
    void settle() { test::spin(30); }

    std::unique_ptr<test::PulseTestDevices> devices;
    std::shared_ptr<test::ScriptedRecognition> recognition;
    std::unique_ptr<MacAudioCaptureService> service;
    std::vector<QString> callbacks;
};

}  // namespace

TEST_F(SystemSpeechFallbackTest, FinishedUtterancesJoinWithOneSpace)
{
    test::sendResult(task(), QStringLiteral("Hello"), false);
    settle();
    EXPECT_EQ(service->liveTranscript(), QStringLiteral("Hello"));
    // The final text replaces the partial "Hello" instead of following it, so the accumulated text
    // is "Hello there." and not "Hello Hello there.".
    test::sendResult(task(), QStringLiteral("Hello there."), true);
    settle();
    EXPECT_EQ(service->accumulatedTranscript(), QStringLiteral("Hello there."));
    EXPECT_TRUE(service->currentSegmentText().isEmpty());
    ASSERT_EQ(recognition->tasks.size(), 2u) << "a final result restarts recognition";
    EXPECT_TRUE(recognition->tasks[0]->cancelled);
    EXPECT_TRUE(recognition->tasks[0]->request->isAudioEnded());
    // The engine has to follow the restart. If it kept the first request, audio would go on
    // flowing into one that has already been ended.
    EXPECT_EQ(service->engine()->recognitionRequest(), recognition->tasks[1]->request);
    test::sendResult(task(), QStringLiteral("Next point."), true);
    settle();
    test::sendResult(task(), QStringLiteral("And"), false);
    settle();
    EXPECT_EQ(service->liveTranscript(), QStringLiteral("Hello there. Next point. And"));
    // The callback receives the whole live transcript each time, not just the words that were
    // added.
    EXPECT_EQ(callbacks.back(), QStringLiteral("Hello there. Next point. And"));
    for (const auto& locale : recognition->locales)
        EXPECT_EQ(locale, QStringLiteral("en-GB"));
}

TEST_F(SystemSpeechFallbackTest, AssistantErrorsKeepThePendingTextAndRestart)
{
    test::sendResult(task(), QStringLiteral("pending words"), false);
    settle();
    // No final result arrives for "pending words", so the error path itself has to commit them or
    // they would be lost.
    test::sendError(task(), QString::fromLatin1(SpeechRecognitionError::assistantDomain));
    settle();
    EXPECT_EQ(service->accumulatedTranscript(), QStringLiteral("pending words"));
    EXPECT_EQ(recognition->tasks.size(), 2u);
    // With nothing pending it still restarts.
    test::sendError(task(), QString::fromLatin1(SpeechRecognitionError::assistantDomain));
    settle();
    EXPECT_EQ(recognition->tasks.size(), 3u);
    // An empty segment adds neither a second copy nor a trailing space.
    EXPECT_EQ(service->accumulatedTranscript(), QStringLiteral("pending words"));
    // Another domain changes nothing and starts nothing.
    test::sendError(task(), QStringLiteral("OtherDomain"));
    settle();
    EXPECT_EQ(recognition->tasks.size(), 3u);
}

TEST_F(SystemSpeechFallbackTest, LateResultsOfAnOldTaskAreIgnored)
{
    // Held before the restart, because task() would return the second task from then on.
    auto old = recognition->latest();
    test::sendResult(*old, QStringLiteral("First."), true);
    settle();
    ASSERT_EQ(recognition->tasks.size(), 2u);
    // The old task speaks again after its restart: nothing of it reaches the texts.
    test::sendResult(*old, QStringLiteral("stale partial"), false);
    test::sendResult(*old, QStringLiteral("stale final"), true);
    // Even an error that normally restarts recognition must not do so from a replaced task; the
    // count stays at 2.
    test::sendError(*old, QString::fromLatin1(SpeechRecognitionError::assistantDomain));
    settle();
    EXPECT_EQ(service->liveTranscript(), QStringLiteral("First."));
    EXPECT_EQ(service->accumulatedTranscript(), QStringLiteral("First."));
    EXPECT_EQ(recognition->tasks.size(), 2u);
}

TEST_F(SystemSpeechFallbackTest, PauseCommitsAndResumeStartsAFreshRequest)
{
    test::sendResult(task(), QStringLiteral("half a sentence"), false);
    settle();
    service->pauseCapture();
    // Read without settle(): pauseCapture commits the segment before it returns.
    EXPECT_EQ(service->accumulatedTranscript(), QStringLiteral("half a sentence"));
    EXPECT_TRUE(service->currentSegmentText().isEmpty());
    EXPECT_FALSE(service->recognitionRequest());
    EXPECT_FALSE(service->hasRecognitionTask());
    // A final result while paused updates the texts but starts nothing.
    test::sendResult(task(), QStringLiteral("late"), true);
    settle();
    EXPECT_EQ(recognition->tasks.size(), 1u);
    service->resumeCapture();
    ASSERT_EQ(recognition->tasks.size(), 2u);
    EXPECT_EQ(service->engine()->recognitionRequest(), recognition->tasks[1]->request);
    test::sendResult(task(), QStringLiteral("continued."), true);
    settle();
    // Three commits joined by single spaces: the partial saved by the pause, the "late" final and
    // the first result after resuming.
    EXPECT_EQ(service->accumulatedTranscript(), QStringLiteral("half a sentence late continued."));
}

TEST_F(SystemSpeechFallbackTest, UnavailableRecognizerAtRestartAndResume)
{
    // Switched off after the capture has started, so the first failure happens in the restart that
    // the final result triggers.
    recognition->available = false;
    test::sendResult(task(), QStringLiteral("Done."), true);
    settle();
    EXPECT_TRUE(service->isCapturing()) << "a failed restart does not end the recording";
    EXPECT_FALSE(service->hasRecognitionTask());
    service->pauseCapture();
    try {
        service->resumeCapture();
        FAIL() << "no error";
    } catch (const MacAudioCaptureService::CaptureError& error) {
        EXPECT_EQ(error.value(), MacAudioCaptureService::CaptureError::speechUnavailable);
    }
    // A failed resume leaves both the service and its engine paused, so the two agree and
    // resumeCapture can be called again.
    EXPECT_TRUE(service->isPaused());
    EXPECT_TRUE(service->engine()->isPaused());
    // A second toggle tries again.
    recognition->available = true;
    service->resumeCapture();
    EXPECT_FALSE(service->isPaused());
    EXPECT_TRUE(service->hasRecognitionTask());
}

TEST_F(SystemSpeechFallbackTest, StopCommitsTheSegmentIntoTheResult)
{
    test::sendResult(task(), QStringLiteral("One."), true);
    settle();
    // Left as a partial on purpose: only stopCapture can move it into the result.
    test::sendResult(task(), QStringLiteral("two"), false);
    settle();
    test::spin(300);
    auto result = test::await(service->stopCapture());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->transcript, QStringLiteral("One. two"));
    EXPECT_EQ(service->liveTranscript(), QStringLiteral("One. two"));
    EXPECT_EQ(callbacks.back(), QStringLiteral("One. two"));
    // Stopping opens no further task, so task() is still the one that heard "two".
    EXPECT_TRUE(task().cancelled);
    EXPECT_TRUE(task().request->isAudioEnded());
}
