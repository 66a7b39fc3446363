/*
 * Takes one recording at a time from the microphone to the voice profile. startVoiceRecording
 * clears the last result and starts the recorder; stopVoiceRecordingAndEnroll takes the samples,
 * marks the step as enrolling, awaits the enrolment and stores success or an error text. Recorder
 * values are read live and announced through recorderChanged, while the enrolling flag, the
 * success flag and the error change together in setState. An enrolment can outlast this object, so
 * the coroutine checks that the object still exists before it touches members again.
 */
#include "views/onboarding/OnboardingVoiceProfile.h"

#include "audio/UserVoiceProfile.h"
#include "audio/VoiceEnrollmentRecorder.h"
#include "platform/DomainError.h"
#include "platform/Log.h"

#include <exception>

namespace tanvo {

namespace {

struct EnrolOutcome {
    bool succeeded = false;
    QString failure;
};

// Runs the enrolment and hands back its outcome (no co_await inside a try block of the caller,
// where g++ 12 mishandles the frame's locals).
QCoro::Task<EnrolOutcome> enrolled(QPointer<UserVoiceProfile> profile, std::vector<float> samples)
{
    EnrolOutcome outcome;
    try {
        // The profile is dereferenced unchecked, so the caller must pass a live one. The task
        // starts running at once, before control returns to the event loop.
        auto enrolling = profile->enroll(std::move(samples));
        co_await enrolling;
        outcome.succeeded = true;
    } catch (const DomainError& error) {
        outcome.failure = error.description();
    } catch (const std::exception& error) {
        outcome.failure = QString::fromUtf8(error.what());
    }
    co_return outcome;
}

}  // namespace

OnboardingVoiceProfile::OnboardingVoiceProfile(UserVoiceProfile& profile, QObject* parent)
    : QObject(parent), m_profile(&profile), m_recorder(std::make_unique<VoiceEnrollmentRecorder>())
{
    // The three signals share one type, so one loop can forward them all to the single signal that
    // the recorder properties use.
    for (auto signal : {&VoiceEnrollmentRecorder::isRecordingChanged, &VoiceEnrollmentRecorder::inputLevelChanged,
                        &VoiceEnrollmentRecorder::capturedSecondsChanged})
        connect(m_recorder.get(), signal, this, &OnboardingVoiceProfile::recorderChanged);
}

OnboardingVoiceProfile::~OnboardingVoiceProfile()
{
    stopWhenLeft();
}

int OnboardingVoiceProfile::litBars(float level)
{
    // Level 0.5 lights 12 bars, since 12/24 ≤ 0.5 but 13/24 is not. Zero or less lights none, and
    // a level above 1 stops at 24.
    int lit = 0;
    for (int i = 0; i < meterBarCount; ++i) {
        if (float(i + 1) / float(meterBarCount) <= level)
            ++lit;
    }
    return lit;
}

QString OnboardingVoiceProfile::elapsedLabel(double seconds)
{
    return QString::asprintf("%0.0fs", seconds);
}

bool OnboardingVoiceProfile::isRecording() const
{
    return m_recorder->isRecording();
}

int OnboardingVoiceProfile::litBarCount() const
{
    return m_recorder->isRecording() ? litBars(m_recorder->inputLevel()) : 0;
}

QString OnboardingVoiceProfile::elapsedText() const
{
    return elapsedLabel(m_recorder->capturedSeconds());
}

bool OnboardingVoiceProfile::hasReachedMinimum() const
{
    // Compares the exact seconds, not the rounded label: at 4.6 seconds the label already reads
    // "5s" while this is still false.
    return m_recorder->capturedSeconds() >= double(minimumSeconds);
}

QString OnboardingVoiceProfile::title() const
{
    return m_hasSucceeded ? QStringLiteral("Voice profile saved") : QStringLiteral("Teach Tanvo your voice");
}

QString OnboardingVoiceProfile::explanation() const
{
    // Two words are bold: the view shows this text as styled text.
    if (m_hasSucceeded)
        return QStringLiteral("Tanvo will now label your speech as “You” across every meeting — even when you record from a "
                              "different mic or device.");
    return QStringLiteral("Read the prompt below for ~10 seconds. Tanvo keeps a small voice fingerprint on this computer so it can "
                          "reliably tell <b>You</b> apart from <b>Remote</b> speakers in every transcript.");
}

QString OnboardingVoiceProfile::iconName() const
{
    return m_hasSucceeded ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("waveform.and.person.filled");
}

QString OnboardingVoiceProfile::recordButtonTitle() const
{
    return m_hasSucceeded ? QStringLiteral("Re-record") : QStringLiteral("Record");
}

QString OnboardingVoiceProfile::tipText() const
{
    return QStringLiteral("Tip: aim for ~10 seconds of natural speech. Minimum ") + QString::number(minimumSeconds)
           + QStringLiteral("s.");
}

void OnboardingVoiceProfile::setState(bool enrolling, bool succeeded, std::optional<QString> error)
{
    // Setting the same three values again emits nothing, so the view is not refreshed needlessly.
    if (enrolling == m_isEnrolling && succeeded == m_hasSucceeded && error == m_error)
        return;
    m_isEnrolling = enrolling;
    m_hasSucceeded = succeeded;
    m_error = std::move(error);
    emit stateChanged();
}

void OnboardingVoiceProfile::startVoiceRecording()
{
    if (m_isEnrolling)
        return;
    // The intro texts and the prompt come back before any audio arrives.
    setState(false, false, std::nullopt);
    try {
        m_recorder->start();
    } catch (const DomainError& error) {
        setState(false, false, error.description());
    }
}

void OnboardingVoiceProfile::stopAndEnroll()
{
    stopVoiceRecordingAndEnroll();
}

QCoro::Task<void> OnboardingVoiceProfile::stopVoiceRecordingAndEnroll()
{
    // A second press during an enrolment, or a stop without a running recording, does nothing.
    if (m_isEnrolling || !m_recorder->isRecording())
        co_return;
    std::vector<float> samples = m_recorder->stop();
    if (samples.empty()) {
        setState(false, m_hasSucceeded, QStringLiteral("No audio captured — please try again."));
        co_return;
    }
    QPointer<UserVoiceProfile> profile = m_profile;
    if (!profile)
        co_return;
    // Set before the first suspension, so that start and stop requests arriving during the
    // enrolment return early.
    setState(true, m_hasSucceeded, m_error);
    QPointer<OnboardingVoiceProfile> self(this);
    auto enrolment = enrolled(profile, std::move(samples));
    const EnrolOutcome outcome = co_await enrolment;
    // The step may have been deleted during the await. Locals live in the coroutine frame, so self
    // can still be read then, but members cannot.
    if (!self)
        co_return;
    if (outcome.succeeded) {
        setState(false, true, std::nullopt);
        co_return;
    }
    // The profile's own last error wins over the caught exception's text. The profile is tested
    // again because it too may have gone during the await.
    const QString message = profile && profile->lastError() ? *profile->lastError() : outcome.failure;
    setState(false, false, message);
}

void OnboardingVoiceProfile::stopWhenLeft()
{
    if (!m_recorder || !m_recorder->isRecording())
        return;
    // The returned samples are discarded here, which is what drops the recording.
    m_recorder->stop();
    Log::write(QStringLiteral("🎙️"), QStringLiteral("Onboarding"), QStringLiteral("voice recording stopped: the step was left"));
}

}  // namespace tanvo
