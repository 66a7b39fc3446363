/*
 * Turns the capture control's state and duration into the text, accessibility label and opacity
 * shown for a recording. Only the pulse flag is kept here: the other getters ask the capture
 * control afresh, so a signal merely says that their values may differ. A repeating timer flips
 * the flag while capturing, and the capture's state changes start and stop it.
 */
#include "app/MenuBarLabelViewModel.h"

#include "app/CaptureControl.h"
#include "app/RecordingDuration.h"

namespace tanvo {

MenuBarLabelViewModel::MenuBarLabelViewModel(QObject* parent) : MenuBarLabelViewModel(MacCaptureControl::shared(), parent) {}

MenuBarLabelViewModel::MenuBarLabelViewModel(MacCaptureControl& capture, QObject* parent) : QObject(parent), m_capture(capture)
{
    m_pulseTimer.setInterval(pulseIntervalMs);
    connect(&m_pulseTimer, &QTimer::timeout, this, [this] {
        // Ends the pulse at the next tick if the capture is found to be over before a state change
        // has stopped the timer.
        if (!m_capture.isCapturing()) {
            m_pulseTimer.stop();
            setPulse(false);
            return;
        }
        setPulse(!m_pulse);
    });
    connect(&m_capture, &MacCaptureControl::stateChanged, this, &MenuBarLabelViewModel::captureChanged);
    connect(&m_capture, &MacCaptureControl::durationChanged, this, &MenuBarLabelViewModel::changed);
    // A capture may already be running when the model is made; the signals tell only of later
    // changes.
    captureChanged();
}

void MenuBarLabelViewModel::captureChanged()
{
    // A state change during a capture, such as a pause, leaves a running timer and its phase
    // alone.
    if (m_capture.isCapturing() && !m_pulseTimer.isActive()) {
        setPulse(true);
        m_pulseTimer.start();
    } else if (!m_capture.isCapturing()) {
        m_pulseTimer.stop();
        setPulse(false);
    }
    emit changed();
}

void MenuBarLabelViewModel::setPulse(bool pulse)
{
    if (pulse == m_pulse)
        return;
    m_pulse = pulse;
    emit pulseChanged();
}

bool MenuBarLabelViewModel::isRecording() const
{
    return m_capture.isCapturing();
}

bool MenuBarLabelViewModel::isPaused() const
{
    return m_capture.isPaused();
}

QString MenuBarLabelViewModel::text() const
{
    if (!m_capture.isCapturing())
        return {};
    const QString glyph = m_capture.isPaused() ? QStringLiteral("⏸️") : QStringLiteral("🔴");
    return glyph + QStringLiteral("  ") + formatRecordingDuration(m_capture.duration());
}

QString MenuBarLabelViewModel::accessibilityLabel() const
{
    if (!m_capture.isCapturing())
        return QStringLiteral("Tanvo");
    const QString time = formatRecordingDuration(m_capture.duration());
    if (m_capture.isPaused())
        return QStringLiteral("Tanvo — recording paused at ") + time;
    return QStringLiteral("Tanvo — recording ") + time;
}

double MenuBarLabelViewModel::opacity() const
{
    if (m_capture.isPaused())
        return 1.0;
    return m_pulse ? 1.0 : 0.6;
}

}  // namespace tanvo
