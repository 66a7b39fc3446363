#include "integrations/detection/MacFloatingConferencingPromptViewModel.h"

#include "platform/ColorHex.h"
#include "platform/Dates.h"

#include <QTimer>

#include <algorithm>

namespace tanvo {

MacFloatingConferencingPromptViewModel::MacFloatingConferencingPromptViewModel(QObject* parent)
    : QObject(parent), m_now(Dates::now())
{
}

void MacFloatingConferencingPromptViewModel::setAppName(const QString& name)
{
    if (m_appName == name)
        return;
    m_appName = name;
    emit appNameChanged();
}

void MacFloatingConferencingPromptViewModel::setDetectedAt(const QDateTime& time)
{
    if (m_detectedAt == time)
        return;
    m_detectedAt = time;
    emit timesChanged();
    updateFraction();
}

void MacFloatingConferencingPromptViewModel::setExpiresAt(const QDateTime& time)
{
    if (m_expiresAt == time)
        return;
    m_expiresAt = time;
    emit timesChanged();
    updateFraction();
}

void MacFloatingConferencingPromptViewModel::setHoveringPrimary(bool hovering)
{
    if (m_isHoveringPrimary == hovering)
        return;
    m_isHoveringPrimary = hovering;
    emit isHoveringPrimaryChanged();
}

QColor MacFloatingConferencingPromptViewModel::accent() const
{
    return colorFromHex(u"8B5CF6");
}

QColor MacFloatingConferencingPromptViewModel::accentBlue() const
{
    return colorFromHex(u"6366F1");
}

double MacFloatingConferencingPromptViewModel::fraction(const QDateTime& detectedAt, const QDateTime& expiresAt,
                                                        const QDateTime& now)
{
    if (!detectedAt.isValid() || !expiresAt.isValid() || !now.isValid())
        return 0.0;
    const double total = std::max(detectedAt.msecsTo(expiresAt) / 1000.0, 0.1);
    const double remaining = std::max(now.msecsTo(expiresAt) / 1000.0, 0.0);
    return std::min(remaining / total, 1.0);
}

void MacFloatingConferencingPromptViewModel::updateFraction()
{
    const double value = fraction(m_detectedAt, m_expiresAt, m_now);
    if (value == m_fraction)
        return;
    m_fraction = value;
    emit countdownFractionChanged();
}

void MacFloatingConferencingPromptViewModel::tick(const QDateTime& time)
{
    m_now = time;
    emit nowChanged();
    updateFraction();
    if (m_expiresAt.isValid() && time >= m_expiresAt)
        emit dismissRequested();
}

void MacFloatingConferencingPromptViewModel::startClock()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(tickIntervalMs());
        connect(m_timer, &QTimer::timeout, this, [this] { tick(Dates::now()); });
    }
    m_timer->start();
}

void MacFloatingConferencingPromptViewModel::stopClock()
{
    if (m_timer)
        m_timer->stop();
}

}  // namespace tanvo
