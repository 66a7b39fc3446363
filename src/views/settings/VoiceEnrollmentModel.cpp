/*
 * Turns a microphone recording into the stored voice profile and words the current state for the
 * view. A recording is started on the owned recorder, its samples are taken when it stops, and the
 * profile enrols them asynchronously. The getters compute their answers on each read from the
 * recorder, the profile and a few members, so a view stays current only through the two signals:
 * one for state, one for level and captured time. The profile is held by reference and must
 * outlive the model.
 */
#include "views/settings/VoiceEnrollmentModel.h"

#include "audio/UserVoiceProfile.h"
#include "audio/VoiceEnrollmentRecorder.h"
#include "platform/DomainError.h"
#include "views/models/TaskSupport.h"

#include <QPointer>

#include <cmath>

namespace tanvo {

namespace {

// The system's relative wording in full units ("2 days ago", "in 3 hours", "now").
QString relativeTime(const QDateTime& time, const QDateTime& now)
{
    // Positive when the time lies in the past; the sign only picks "ago" or "in" below.
    const qint64 seconds = time.secsTo(now);
    const qint64 magnitude = std::llabs(seconds);
    struct Unit {
        qint64 seconds;
        const char* singular;
        const char* plural;
    };
    // Ordered from largest to smallest, since the first unit that fits is taken. Months count as
    // 30 days and years as 365, so 364 days read "12 months ago".
    static constexpr Unit units[] = {{365 * 86400, "year", "years"}, {30 * 86400, "month", "months"}, {7 * 86400, "week", "weeks"},
                                     {86400, "day", "days"},         {3600, "hour", "hours"},         {60, "minute", "minutes"},
                                     {1, "second", "seconds"}};
    if (magnitude < 1)
        return QStringLiteral("now");
    for (const Unit& unit : units) {
        if (magnitude >= unit.seconds) {
            // Whole units only, the rest is dropped: 90 seconds give 1, hence "1 minute ago".
            const qint64 count = magnitude / unit.seconds;
            const QString amount = QString::number(count) + u' ' + QString::fromLatin1(count == 1 ? unit.singular : unit.plural);
            return seconds >= 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
        }
    }
    return QStringLiteral("now");
}

}  // namespace

VoiceEnrollmentModel::VoiceEnrollmentModel(QObject* parent)
    : VoiceEnrollmentModel(UserVoiceProfile::shared(), std::make_unique<VoiceEnrollmentRecorder>(), {}, parent)
{
}

// An empty clock is replaced by the system's UTC time, so m_clock can be called without a check.
VoiceEnrollmentModel::VoiceEnrollmentModel(UserVoiceProfile& profile, std::unique_ptr<VoiceEnrollmentRecorder> recorder, Clock clock,
                                           QObject* parent)
    : QObject(parent), m_profile(profile), m_recorder(std::move(recorder)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    for (auto signal : {&UserVoiceProfile::enrolledEmbeddingChanged, &UserVoiceProfile::isEnrollingChanged,
                        &UserVoiceProfile::lastErrorChanged})
        connect(&m_profile, signal, this, &VoiceEnrollmentModel::stateChanged);
    connect(m_recorder.get(), &VoiceEnrollmentRecorder::isRecordingChanged, this, &VoiceEnrollmentModel::stateChanged);
    // Level and captured time go to a signal of their own, so that meter updates do not make the
    // view read the texts and the profile state again.
    connect(m_recorder.get(), &VoiceEnrollmentRecorder::inputLevelChanged, this, &VoiceEnrollmentModel::levelChanged);
    connect(m_recorder.get(), &VoiceEnrollmentRecorder::capturedSecondsChanged, this, &VoiceEnrollmentModel::levelChanged);
}

VoiceEnrollmentModel::~VoiceEnrollmentModel()
{
    // A recording still running when the view goes is never enrolled.
    if (m_recorder->isRecording())
        m_recorder->stop();
}

bool VoiceEnrollmentModel::hasProfile() const
{
    return m_profile.enrolledEmbedding().has_value();
}

QString VoiceEnrollmentModel::title() const
{
    return hasProfile() ? QStringLiteral("Voice profile saved") : QStringLiteral("No voice profile yet");
}

bool VoiceEnrollmentModel::isRecording() const
{
    return m_recorder->isRecording();
}

bool VoiceEnrollmentModel::isBuilding() const
{
    return m_isEnrolling || m_profile.isEnrolling();
}

QString VoiceEnrollmentModel::detail() const
{
    // The order sets the precedence: a running enrollment hides the confirmation, and the
    // confirmation hides the stored profile's details.
    if (isBuilding())
        return QStringLiteral("Building voice fingerprint…");
    const QDateTime now = m_clock();
    if (m_lastEnrollmentSucceededAt && m_lastEnrollmentSucceededAt->secsTo(now) < savedConfirmationSeconds)
        return QStringLiteral("Saved! Your voice will now be labeled as “You” in transcripts.");
    if (!hasProfile())
        return QStringLiteral("Record ~10 seconds of natural speech to anchor the “You” label.");
    const qsizetype dimension = qsizetype(m_profile.enrolledEmbedding()->size());
    // A profile without an enrollment date still gets a line, with the fingerprint's size alone.
    if (const auto& enrolledAt = m_profile.enrolledAt())
        return QStringLiteral("Enrolled ") + relativeTime(*enrolledAt, now) + QStringLiteral(" · ") + QString::number(dimension)
               + QStringLiteral("-dim fingerprint");
    return QString::number(dimension) + QStringLiteral("-dim fingerprint stored on this computer");
}

QString VoiceEnrollmentModel::elapsedText() const
{
    // Rounded to the nearest second, not cut: 7.6 reads "8s".
    return QString::asprintf("%0.0fs", m_recorder->capturedSeconds());
}

bool VoiceEnrollmentModel::hasEnoughSpeech() const
{
    return m_recorder->capturedSeconds() >= minimumSeconds;
}

// A bar lights once the level reaches its upper edge: with 28 bars, 0.5 lights 14, and a level
// below 1/28 lights none.
int VoiceEnrollmentModel::litBarsForLevel(float level)
{
    int lit = 0;
    for (int i = 0; i < meterBars; ++i) {
        if (float(i + 1) / float(meterBars) <= level)
            ++lit;
    }
    return lit;
}

int VoiceEnrollmentModel::litBars() const
{
    return litBarsForLevel(m_recorder->inputLevel());
}

// Emits even when the message is unchanged; callers rely on this to announce other members they
// set just before.
void VoiceEnrollmentModel::setError(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    emit stateChanged();
}

void VoiceEnrollmentModel::record()
{
    if (m_isEnrolling)
        return;
    setError(std::nullopt);
    // A recorder that cannot start reports it by throwing; the message is shown and the profile is
    // untouched.
    try {
        m_recorder->start();
    } catch (const DomainError& error) {
        setError(error.description());
    }
}

QCoro::Task<void> VoiceEnrollmentModel::stopAndSave()
{
    std::vector<float> samples = m_recorder->stop();
    if (samples.empty()) {
        setError(QStringLiteral("No audio captured — please try again."));
        co_return;
    }
    // The model can be destroyed while the enrollment is awaited, so this pointer is checked
    // before any member is touched again.
    QPointer<VoiceEnrollmentModel> self(this);
    m_isEnrolling = true;
    emit stateChanged();
    UserVoiceProfile& profile = m_profile;
    QCoro::Task<void> enrolling = profile.enroll(std::move(samples));
    const std::optional<DomainError> failure = co_await failureOf(std::move(enrolling));
    if (!self)
        co_return;
    m_isEnrolling = false;
    if (failure) {
        // The profile's own message takes precedence; the caught failure's description is the
        // fallback.
        setError(profile.lastError().value_or(failure->description()));
        co_return;
    }
    // Set before setError, whose signal makes the view read the confirmation.
    m_lastEnrollmentSucceededAt = m_clock();
    setError(std::nullopt);
}

void VoiceEnrollmentModel::startStopAndSave()
{
    // The coroutine starts at once and keeps running after this task object is dropped.
    QCoro::Task<void> running = stopAndSave();
}

void VoiceEnrollmentModel::deleteEnrollment()
{
    if (m_isEnrolling)
        return;
    m_profile.remove();
    // Without this reset, a deletion within four seconds of saving would still show the "Saved!"
    // line.
    m_lastEnrollmentSucceededAt.reset();
    setError(std::nullopt);
}

}  // namespace tanvo
