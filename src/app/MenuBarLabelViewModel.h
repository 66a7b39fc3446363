#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QTimer>

namespace tanvo {

class MacCaptureControl;

// The tray icon's look: the application icon while idle; while recording a red dot (a pause
// glyph while paused) with the elapsed time as its text, pulsing every 0.7 s.
class MenuBarLabelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY changed)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY changed)
    // "🔴  12:34" or "⏸️  12:34"; empty while idle.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY changed)
    Q_PROPERTY(bool pulse READ pulse NOTIFY pulseChanged)
    // 1.0 while paused; otherwise 1.0 or 0.6 following the pulse.
    Q_PROPERTY(double opacity READ opacity NOTIFY pulseChanged)

public:
    static constexpr int pulseIntervalMs = 700;

    explicit MenuBarLabelViewModel(QObject* parent = nullptr);
    explicit MenuBarLabelViewModel(MacCaptureControl& capture, QObject* parent = nullptr);

    bool isRecording() const;
    bool isPaused() const;
    QString text() const;
    QString accessibilityLabel() const;
    bool pulse() const { return m_pulse; }
    double opacity() const;

signals:
    void changed();
    void pulseChanged();

private:
    void captureChanged();
    void setPulse(bool pulse);

    MacCaptureControl& m_capture;
    QTimer m_pulseTimer;
    bool m_pulse = false;
};

}  // namespace tanvo
