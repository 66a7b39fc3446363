#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QTimer>
#include <QUuid>

#include <functional>

namespace tanvo {

struct FloatingParticle {
    QUuid id;
    QPointF position;
    double size = 0;
    double opacity = 0;
    double currentOpacity = 0.3;
    double currentSize = 5;
    QColor color;
    double blur = 0;
    double phase = 0;
    double breathSpeed = 0;
};

// 60 to 80 particles drifting in a disc around the centre of a container and breathing on a
// slow sine, stepped 60 times a second.
class FloatingParticleSystem : public QObject {
    Q_OBJECT

public:
    explicit FloatingParticleSystem(QObject* parent = nullptr);

    const QList<FloatingParticle>& particles() const { return m_particles; }
    const QList<double>& noiseOffsets() const { return m_noiseOffsets; }
    QSizeF containerSize() const { return m_containerSize; }
    void setContainerSize(QSizeF size) { m_containerSize = size; }
    QColor accentColor() const { return m_accentColor; }
    void setAccentColor(const QColor& color) { m_accentColor = color; }

    void spawnParticles();
    void startTimer();
    // Queues one frame on the event loop.
    void step();
    // The frame itself at time `t` (seconds since 2001-01-01 UTC), used by step().
    void applyFrame(double cx, double cy, double radius, const std::function<double()>& clock);

    // Tests only: replaces the particles and their offsets.
    void setParticlesForTesting(const QList<FloatingParticle>& particles, const QList<double>& offsets);

signals:
    void particlesChanged();

private:
    QList<FloatingParticle> m_particles;
    QList<double> m_noiseOffsets;
    QSizeF m_containerSize{0, 0};
    QColor m_accentColor;
    QTimer* m_timer = nullptr;
};

class AnimationGate;

// Draws a particle system that fills the item. The particles move 60 steps a second, but a
// frame is drawn only while the window is on screen (AnimationGate) and no more often than
// keeps the drawing within 6 % of a core: a slower frame rate takes the steps it skipped at
// once, so the particles keep their speed.
class FloatingParticleBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY accentColorChanged)
    Q_PROPERTY(bool isAnimating READ isAnimating NOTIFY isAnimatingChanged)

public:
    static constexpr double frameBudgetShareOfCore = 0.06;
    static constexpr int stepIntervalMs = 1000 / 60;
    // Steps taken at most for one frame, after a long pause (a window shown again).
    static constexpr int maximumStepsPerFrame = 30;

    explicit FloatingParticleBackground(QQuickItem* parent = nullptr);
    ~FloatingParticleBackground() override;

    QColor accentColor() const { return m_system.accentColor(); }
    void setAccentColor(const QColor& color);
    bool isAnimating() const { return m_frameTimer.isActive(); }
    const FloatingParticleSystem& system() const { return m_system; }
    void paint(QPainter* painter) override;

signals:
    void accentColorChanged();
    void isAnimatingChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void updateAnimating();
    void frame();

    FloatingParticleSystem m_system;
    AnimationGate* m_gate = nullptr;
    QTimer m_frameTimer;
    QElapsedTimer m_sinceLastFrame;
    bool m_started = false;
};

}  // namespace tanvo
