#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>

class QQuickItem;
class QQuickWindow;

namespace tanvo {

// Decides when an animated item draws new frames and how often.
//
// Active only while the item is visible and its window is on screen: shown, not minimised and
// exposed (a window that another one covers completely, or that the compositor does not show,
// is not exposed). While inactive the item's timer stands still, so a hidden window costs no
// processor time.
//
// The frame budget: each frame's cost is measured (the processor time the process spends while
// the window synchronises and renders it, plus the work the item reports with addFrameCost), and
// the interval to the next frame is
// made long enough that the frames take at most `shareOfCore` of one core, never shorter than
// `shortestInterval`. A renderer that draws in software, where a full-window frame takes tens
// of milliseconds, so gets fewer frames instead of a busy core.
//
// Lives on the main thread; the render measurement may run on the render thread.
class AnimationGate : public QObject {
    Q_OBJECT

public:
    AnimationGate(QQuickItem& item, double shareOfCore, std::chrono::milliseconds shortestInterval);
    ~AnimationGate() override;

    bool isActive() const { return m_active; }
    // Milliseconds to the next frame under the budget.
    int nextIntervalMs() const;
    // The average cost of one frame so far, in milliseconds (0 before the first).
    double averageFrameCostMs() const;
    // Work done for a frame outside the window's rendering (stepping a simulation).
    void addFrameCost(std::chrono::nanoseconds cost);

    // Longest interval the budget stretches to, so a slow frame never freezes the animation.
    static constexpr int longestIntervalMs = 1000;

signals:
    void activeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach(QQuickWindow* window);
    void reevaluate();
    void recordCost(qint64 nanoseconds);

    QQuickItem& m_item;
    QPointer<QQuickWindow> m_window;
    QList<QMetaObject::Connection> m_windowConnections;
    double m_shareOfCore;
    int m_shortestIntervalMs;
    bool m_active = false;
    // Exponential average of a frame's cost in nanoseconds; written from the render thread.
    std::atomic<qint64> m_averageCostNs{0};
    std::atomic<qint64> m_pendingOwnCostNs{0};
    // The first frames of a window (its scene built, glyphs and shaders made) are not a frame
    // of the animation: they are left out of the average.
    std::atomic<int> m_warmUpFrames{warmUpFrameCount};
    static constexpr int warmUpFrameCount = 3;
    qint64 m_frameStartNs = 0;  // render thread only
};

}  // namespace tanvo
