/*
 * Decides whether an item's animation should run and how long to wait between its frames. It
 * follows the item's window, recomputes the active state whenever visibility or exposure may have
 * changed, and measures the processor time of the frames that window draws. A running average of
 * that cost, divided by the allowed share of a core, gives the next interval. Measurements may
 * arrive on the render thread, while the interval is read from the average at any time.
 */
#include "views/shared/AnimationGate.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace tanvo {

namespace {

// Processor time of the whole process: what drawing a frame costs, without the time the render
// loop waits for the next refresh, and with the threads a software OpenGL (llvmpipe)
// rasterises on.
qint64 processCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Widened before multiplying, so the product is computed in 64 bits.
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

// The item is also the parent, so the gate is destroyed with it. The explicit attach covers an
// item already in a window, for which windowChanged would not fire.
AnimationGate::AnimationGate(QQuickItem& item, double shareOfCore, std::chrono::milliseconds shortestInterval)
    : QObject(&item), m_item(item), m_shareOfCore(shareOfCore), m_shortestIntervalMs(int(shortestInterval.count()))
{
    connect(&m_item, &QQuickItem::windowChanged, this, &AnimationGate::attach);
    connect(&m_item, &QQuickItem::visibleChanged, this, &AnimationGate::reevaluate);
    attach(m_item.window());
}

AnimationGate::~AnimationGate()
{
    if (m_window)
        m_window->removeEventFilter(this);
    for (const auto& connection : m_windowConnections)
        disconnect(connection);
}

void AnimationGate::attach(QQuickWindow* window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    for (const auto& connection : m_windowConnections)
        disconnect(connection);
    m_windowConnections.clear();
    m_window = window;
    // A new window starts with uncounted frames again, while the average from the previous one is
    // kept.
    m_warmUpFrames = warmUpFrameCount;
    if (window) {
        window->installEventFilter(this);
        m_windowConnections << connect(window, &QWindow::visibilityChanged, this, &AnimationGate::reevaluate);
        // A frame costs its synchronisation (the items' new geometry) and its rendering, on
        // whichever thread the render loop draws.
        m_windowConnections << connect(
            window, &QQuickWindow::beforeSynchronizing, this, [this] { m_frameStartNs = processCpuNs(); }, Qt::DirectConnection);
        // Both handlers are direct, so the clock is read at the moment of the signal and not when
        // an event loop gets to it. A start of 0 means no synchronisation was seen, and such a
        // swap is not counted.
        m_windowConnections << connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                if (m_frameStartNs > 0)
                    recordCost(processCpuNs() - m_frameStartNs + m_pendingOwnCostNs.exchange(0));
                m_frameStartNs = 0;
            },
            Qt::DirectConnection);
    }
    reevaluate();
}

bool AnimationGate::eventFilter(QObject* watched, QEvent* event)
{
    // Exposure can change without visibilityChanged, so the events are watched too. The filter
    // only observes; the window still receives them.
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // Decided once the window has taken the event in.
        QMetaObject::invokeMethod(this, &AnimationGate::reevaluate, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void AnimationGate::reevaluate()
{
    bool active = m_item.isVisible() && m_window && m_window->isVisible() && m_window->isExposed();
    if (active) {
        const QWindow::Visibility visibility = m_window->visibility();
        active = visibility != QWindow::Hidden && visibility != QWindow::Minimized &&
                 !(m_window->windowStates() & Qt::WindowMinimized);
    }
    // Several triggers can report the same change, so only a real switch is signalled.
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

void AnimationGate::addFrameCost(std::chrono::nanoseconds cost)
{
    // Work done outside the drawing adds up here until the next measured frame takes the sum and
    // resets it to zero, so it is counted once.
    m_pendingOwnCostNs += qint64(cost.count());
}

void AnimationGate::recordCost(qint64 nanoseconds)
{
    if (m_warmUpFrames > 0) {
        --m_warmUpFrames;
        return;
    }
    const qint64 previous = m_averageCostNs.load();
    // The newest frame weighs a quarter: an average of 4 ms followed by a frame of 8 ms gives 5
    // ms. Zero stands for no sample yet, so the first is taken whole.
    m_averageCostNs = previous == 0 ? nanoseconds : (previous * 3 + nanoseconds) / 4;
}

double AnimationGate::averageFrameCostMs() const
{
    return double(m_averageCostNs.load()) / 1e6;
}

int AnimationGate::nextIntervalMs() const
{
    // A 2 ms frame with a share of 0.1 gives 20 ms. Before the first sample the cost is 0 and the
    // shortest interval applies.
    const double budgeted = averageFrameCostMs() / m_shareOfCore;
    // The upper bound is raised to the shortest interval if needed, because std::clamp requires
    // that the bounds are not reversed.
    return std::clamp(int(std::ceil(budgeted)), m_shortestIntervalMs, std::max(m_shortestIntervalMs, longestIntervalMs));
}

}  // namespace tanvo
