#pragma once

// The floating prompt's logic: the countdown from the prompt's detection to its expiry, drawn
// against a clock that ticks 60 times a second while the view lives, and the two answers. At and
// after the expiry every tick asks to dismiss (the owner's handler is safe to run again).

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QTimer;

namespace tanvo {

class MacFloatingConferencingPromptViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY appNameChanged)
    Q_PROPERTY(QDateTime detectedAt READ detectedAt WRITE setDetectedAt NOTIFY timesChanged)
    Q_PROPERTY(QDateTime expiresAt READ expiresAt WRITE setExpiresAt NOTIFY timesChanged)
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
    // Remaining share of the prompt's lifetime, 0 to 1.
    Q_PROPERTY(double countdownFraction READ countdownFraction NOTIFY countdownFractionChanged)
    Q_PROPERTY(bool isHoveringPrimary READ isHoveringPrimary WRITE setHoveringPrimary NOTIFY isHoveringPrimaryChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentBlue READ accentBlue CONSTANT)
    Q_PROPERTY(int tickIntervalMs READ tickIntervalMs CONSTANT)

public:
    explicit MacFloatingConferencingPromptViewModel(QObject* parent = nullptr);

    QString appName() const { return m_appName; }
    void setAppName(const QString& name);
    QDateTime detectedAt() const { return m_detectedAt; }
    void setDetectedAt(const QDateTime& time);
    QDateTime expiresAt() const { return m_expiresAt; }
    void setExpiresAt(const QDateTime& time);
    QDateTime now() const { return m_now; }
    double countdownFraction() const { return m_fraction; }
    bool isHoveringPrimary() const { return m_isHoveringPrimary; }
    void setHoveringPrimary(bool hovering);
    QColor accent() const;
    QColor accentBlue() const;
    static int tickIntervalMs() { return 1000 / 60; }

    // total = max(expiresAt − detectedAt, 0.1 s); remaining = max(expiresAt − now, 0); capped at 1.
    static double fraction(const QDateTime& detectedAt, const QDateTime& expiresAt, const QDateTime& now);

    // One tick of the clock at `time`: moves `now` and asks to dismiss once expired.
    void tick(const QDateTime& time);
    // Ticks on the clock every 1/60 s from now on (the view starts it when shown).
    Q_INVOKABLE void startClock();
    Q_INVOKABLE void stopClock();

    Q_INVOKABLE void recordMeeting() { emit takeNotesRequested(); }
    Q_INVOKABLE void dismiss() { emit dismissRequested(); }

signals:
    void appNameChanged();
    void timesChanged();
    void nowChanged();
    void countdownFractionChanged();
    void isHoveringPrimaryChanged();
    void takeNotesRequested();
    void dismissRequested();

private:
    void updateFraction();

    QString m_appName;
    QDateTime m_detectedAt;
    QDateTime m_expiresAt;
    QDateTime m_now;
    double m_fraction = 1.0;
    bool m_isHoveringPrimary = false;
    QTimer* m_timer = nullptr;
};

}  // namespace tanvo
