#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickItem>

class QTimer;

namespace tanvo {

class AnimationGate;

// A full-bleed animated backdrop: a 3 × 3 mesh gradient of dark navy with a violet glow in the
// centre whose centre point and bottom-middle point drift on slow sine paths. Drawn in the scene
// graph as a finely subdivided coloured mesh; redrawn at most 24 times a second, only while its
// window is on screen, and no more often than keeps the drawing within 4 % of a core (a
// software renderer draws the whole window for each frame). Looks the same in light and dark.
class MeshGradientBackground : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The frame's time in seconds since 2001-01-01 UTC. Advances by itself while `running`.
    Q_PROPERTY(double time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    // Whether frames are being drawn now: running, and the window on screen.
    Q_PROPERTY(bool isAnimating READ isAnimating NOTIFY isAnimatingChanged)

public:
    static constexpr int shortestIntervalMs = 1000 / 24;
    static constexpr double frameBudgetShareOfCore = 0.04;

    explicit MeshGradientBackground(QQuickItem* parent = nullptr);
    ~MeshGradientBackground() override;

    double time() const { return m_time; }
    void setTime(double seconds);
    bool isRunning() const { return m_running; }
    void setRunning(bool running);
    bool isAnimating() const;

    // The nine points in the unit square, row by row from the top, at time `t`.
    static QList<QPointF> meshPoints(double t);
    // The nine colours, in the same order.
    static const QList<QColor>& meshColors();

signals:
    void timeChanged();
    void runningChanged();
    void isAnimatingChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;

private:
    void tick();
    void updateAnimating();

    double m_time = 0;
    bool m_running = true;
    QTimer* m_timer = nullptr;
    AnimationGate* m_gate = nullptr;
};

}  // namespace tanvo
