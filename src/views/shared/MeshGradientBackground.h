#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickItem>

class QTimer;

namespace tanvo {

// A full-bleed animated backdrop: a 3 × 3 mesh gradient of dark navy with a violet glow in the
// centre whose centre point and bottom-middle point drift on slow sine paths. Drawn in the scene
// graph as a finely subdivided coloured mesh; redrawn at most 24 times a second while visible.
// Looks the same in light and dark.
class MeshGradientBackground : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The frame's time in seconds since 2001-01-01 UTC. Advances by itself while `running`.
    Q_PROPERTY(double time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)

public:
    explicit MeshGradientBackground(QQuickItem* parent = nullptr);

    double time() const { return m_time; }
    void setTime(double seconds);
    bool isRunning() const { return m_running; }
    void setRunning(bool running);

    // The nine points in the unit square, row by row from the top, at time `t`.
    static QList<QPointF> meshPoints(double t);
    // The nine colours, in the same order.
    static const QList<QColor>& meshColors();

signals:
    void timeChanged();
    void runningChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;

private:
    void tick();

    double m_time = 0;
    bool m_running = true;
    QTimer* m_timer = nullptr;
};

}  // namespace tanvo
