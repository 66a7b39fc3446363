#pragma once

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tanvo {

class UserVoiceProfile;
class VoiceEnrollmentRecorder;

// Recording the user's voice profile: the state of the shared profile, a microphone recording
// with its level and elapsed time, building the fingerprint from it, and deleting the profile.
// The Speech settings' voice view and the onboarding's voice step each hold one; both enrol into
// the one shared profile, so a change made in one shows in the other at once.
class VoiceEnrollmentModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY stateChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY stateChanged)
    Q_PROPERTY(bool isBuilding READ isBuilding NOTIFY stateChanged)
    Q_PROPERTY(bool isEnrolling READ isEnrolling NOTIFY stateChanged)
    Q_PROPERTY(QString recordLabel READ recordLabel NOTIFY stateChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY levelChanged)
    Q_PROPERTY(bool hasEnoughSpeech READ hasEnoughSpeech NOTIFY levelChanged)
    Q_PROPERTY(int litBars READ litBars NOTIFY levelChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)

public:
    static constexpr int meterBars = 28;
    static constexpr double minimumSeconds = 5.0;
    static constexpr int savedConfirmationSeconds = 4;
    static inline const QString promptText = QStringLiteral(
        "Hi, this is my voice. I'm setting up Tanvo so it can recognize me in meetings. I usually talk about projects, customers, "
        "and follow-ups, and I'd like Tanvo to label me as “You” whenever I speak.");

    using Clock = std::function<QDateTime()>;

    explicit VoiceEnrollmentModel(QObject* parent = nullptr);
    // `recorder`: owned by the model; `clock`: the current time (for the confirmation and the
    // relative date).
    VoiceEnrollmentModel(UserVoiceProfile& profile, std::unique_ptr<VoiceEnrollmentRecorder> recorder, Clock clock = {},
                         QObject* parent = nullptr);
    ~VoiceEnrollmentModel() override;

    bool hasProfile() const;
    QString title() const;
    QString detail() const;
    bool isRecording() const;
    // An enrollment runs, here or in the profile service.
    bool isBuilding() const;
    // The one this model started: its buttons are disabled meanwhile.
    bool isEnrolling() const { return m_isEnrolling; }
    QString recordLabel() const { return hasProfile() ? QStringLiteral("Re-record") : QStringLiteral("Record"); }
    // Whole seconds, then "s".
    QString elapsedText() const;
    bool hasEnoughSpeech() const;
    // The bars of the meter lit by the latest level (0 to 28).
    int litBars() const;
    static int litBarsForLevel(float level);
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }

    Q_INVOKABLE void record();
    // Ends the recording and enrols it; the profile stays as it was when that fails.
    QCoro::Task<void> stopAndSave();
    Q_INVOKABLE void startStopAndSave();
    Q_INVOKABLE void deleteEnrollment();

    VoiceEnrollmentRecorder& recorder() const { return *m_recorder; }

signals:
    void stateChanged();
    void levelChanged();

private:
    void setError(std::optional<QString> message);

    UserVoiceProfile& m_profile;
    std::unique_ptr<VoiceEnrollmentRecorder> m_recorder;
    Clock m_clock;
    bool m_isEnrolling = false;
    std::optional<QString> m_errorMessage;
    std::optional<QDateTime> m_lastEnrollmentSucceededAt;
};

}  // namespace tanvo
