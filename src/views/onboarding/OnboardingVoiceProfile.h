#pragma once

// The voice-profile step of the onboarding flow: records the user reading the prompt with a
// recorder of its own, shows the level meter and the elapsed time, and enrols the recording into
// the application's one voice profile. The step decides nothing about length: enrolment refuses
// fewer than five seconds of samples.
//
// Leaving the step (or the flow) while recording stops the microphone and drops what was
// recorded: nothing listens in the background while other steps are shown. An enrolment
// already under way still completes.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

class UserVoiceProfile;
class VoiceEnrollmentRecorder;

class OnboardingVoiceProfile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding flow")
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY recorderChanged)
    Q_PROPERTY(int litBarCount READ litBarCount NOTIFY recorderChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY recorderChanged)
    Q_PROPERTY(bool hasReachedMinimum READ hasReachedMinimum NOTIFY recorderChanged)
    Q_PROPERTY(bool isEnrolling READ isEnrolling NOTIFY stateChanged)
    Q_PROPERTY(bool hasSucceeded READ hasSucceeded NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY stateChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY stateChanged)
    Q_PROPERTY(QString recordButtonTitle READ recordButtonTitle NOTIFY stateChanged)
    Q_PROPERTY(QString tipText READ tipText CONSTANT)

public:
    static constexpr int meterBarCount = 24;
    static constexpr int minimumSeconds = 5;

    // Records with a new recorder of its own and enrols into `profile`.
    explicit OnboardingVoiceProfile(UserVoiceProfile& profile, QObject* parent = nullptr);
    ~OnboardingVoiceProfile() override;

    // How many of the 24 bars a level lights: bar i is lit when (i + 1) / 24 ≤ level.
    static int litBars(float level);
    // "7s": the seconds rounded to a whole number.
    static QString elapsedLabel(double seconds);

    VoiceEnrollmentRecorder& recorder() { return *m_recorder; }
    bool isRecording() const;
    int litBarCount() const;
    QString elapsedText() const;
    bool hasReachedMinimum() const;
    bool isEnrolling() const { return m_isEnrolling; }
    bool hasSucceeded() const { return m_hasSucceeded; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString title() const;
    QString explanation() const;
    QString iconName() const;
    QString recordButtonTitle() const;
    QString tipText() const;

    // "Record" / "Re-record".
    Q_INVOKABLE void startVoiceRecording();
    // "Stop & Save": stops the microphone and enrols what it recorded.
    Q_INVOKABLE void stopAndEnroll();
    QCoro::Task<void> stopVoiceRecordingAndEnroll();
    // The step was left, or the flow ended: a running recording stops and is dropped.
    void stopWhenLeft();

signals:
    void recorderChanged();
    void stateChanged();

private:
    void setState(bool enrolling, bool succeeded, std::optional<QString> error);

    QPointer<UserVoiceProfile> m_profile;
    std::unique_ptr<VoiceEnrollmentRecorder> m_recorder;
    bool m_isEnrolling = false;
    bool m_hasSucceeded = false;
    std::optional<QString> m_error;
};

}  // namespace tanvo
