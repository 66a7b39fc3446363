/*
 * Simulates drifting, breathing particles and paints them as soft discs. The item's first
 * non-empty geometry spawns the particles; from then on a single-shot timer drives frame(), which
 * advances the system by as many fixed steps as the elapsed time calls for, and particlesChanged()
 * schedules a repaint. AnimationGate decides whether frames run and how long to wait between them.
 * The system can also run on its own timer through startTimer() and step(); the item does not use
 * that path and calls applyFrame() directly.
 */
#include "app/FloatingParticleSystem.h"

#include "platform/ColorHex.h"
#include "platform/Dates.h"
#include "views/shared/AnimationGate.h"

#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tanvo {

namespace {

double uniform(double low, double high)
{
    return low + QRandomGenerator::global()->generateDouble() * (high - low);
}

// Scales the alpha the colour already has, so a half-transparent accent at 0.8 ends at 0.4.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Three sines with unrelated frequencies give a wandering motion without an obvious repeat. Their
// amplitudes add up to 1 + 0.5 + 0.25 = 1.75, so the division keeps the result within ±0.8, the
// furthest a particle can drift along one axis in a step.
double drift(double a)
{
    return 0.8 * (std::sin(a) + 0.5 * std::sin(2.1 * a + 1.7) + 0.25 * std::sin(4.3 * a + 3.14)) / 1.75;
}

}  // namespace

FloatingParticleSystem::FloatingParticleSystem(QObject* parent) : QObject(parent) {}

void FloatingParticleSystem::spawnParticles()
{
    const double width = m_containerSize.width();
    const double height = m_containerSize.height();
    if (width == 0 && height == 0)
        return;
    // bounded(21) yields 0 to 20, hence 60 to 80 particles.
    const int count = 60 + int(QRandomGenerator::global()->bounded(21));
    const double cx = width / 2, cy = height / 2;
    const double radius = std::min(width, height) / 2;
    // Colours are picked from this list once, at spawning; particles that already exist keep
    // theirs when the accent colour changes later.
    const QList<QColor> palette{
        m_accentColor,
        withOpacity(m_accentColor, 0.8),
        withOpacity(colorFromHex(u"00C6FB"), 0.7),
        withOpacity(colorFromHex(u"F093FB"), 0.6),
        withOpacity(colorFromHex(u"4FACFE"), 0.7),
        withOpacity(colorFromHex(u"6B7AFF"), 0.6),
    };
    QList<FloatingParticle> particles;
    particles.reserve(count);
    for (int i = 0; i < count; ++i) {
        FloatingParticle particle;
        const double theta = uniform(0, 2 * std::numbers::pi);
        const double u = uniform(0, 1);
        particle.size = uniform(4, 12);
        particle.opacity = uniform(0.2, 0.6);
        particle.color = palette[int(QRandomGenerator::global()->bounded(int(palette.size())))];
        particle.blur = uniform(0.5, 2.5);
        particle.phase = uniform(0, 2 * std::numbers::pi);
        particle.breathSpeed = uniform(0.02, 0.06);
        // The square root spreads the particles evenly over the disc's area; using u directly
        // would crowd them at the centre. The factor 0.7 leaves a margin at the rim: with radius
        // 200 and u = 0.25 the distance is 200 * 0.5 * 0.7 = 70.
        const double distance = radius * std::sqrt(u) * 0.7;
        particle.position = QPointF(cx + std::cos(theta) * distance, cy + std::sin(theta) * distance);
        particle.id = QUuid::createUuid();
        particle.currentOpacity = 0.3;
        particle.currentSize = 5;
        particles.append(particle);
    }
    m_particles = std::move(particles);
    emit particlesChanged();
    // Each particle gets its own starting place on the drift curve, matched by index in
    // applyFrame(); with equal offsets all of them would move in step.
    QList<double> offsets;
    for (int i = 0; i < count; ++i)
        offsets.append(uniform(0, 1000));
    m_noiseOffsets = std::move(offsets);
}

void FloatingParticleSystem::startTimer()
{
    m_timer = new QTimer(this);
    // Integer division makes this 16 ms.
    m_timer->setInterval(1000 / 60);
    connect(m_timer, &QTimer::timeout, this, &FloatingParticleSystem::step);
    m_timer->start();
}

void FloatingParticleSystem::step()
{
    const double width = m_containerSize.width();
    const double height = m_containerSize.height();
    if (width == 0 && height == 0)
        return;
    const double cx = width / 2, cy = height / 2;
    const double radius = std::min(width, height) / 2;
    QPointer<FloatingParticleSystem> self(this);
    // The centre and radius are fixed when the frame is queued, while the clock is read when it
    // runs.
    QMetaObject::invokeMethod(
        this,
        [self, cx, cy, radius] {
            if (self)
                self->applyFrame(cx, cy, radius, [] { return Dates::toReferenceSeconds(Dates::now()); });
        },
        Qt::QueuedConnection);
}

void FloatingParticleSystem::applyFrame(double cx, double cy, double radius, const std::function<double()>& clock)
{
    // The two lists are set separately, so the shorter one bounds the loop.
    const qsizetype count = std::min(m_particles.size(), m_noiseOffsets.size());
    for (qsizetype i = 0; i < count; ++i) {
        FloatingParticle& particle = m_particles[i];
        const double t = clock();
        const double a = 0.6 * t + m_noiseOffsets[i];
        // The vertical drift reads the same curve 100 further on, so that the two axes do not move
        // together along a diagonal.
        const double b = a + 100;
        particle.position += QPointF(drift(a), drift(b));
        const double ox = particle.position.x() - cx;
        const double oy = particle.position.y() - cy;
        const double dist = std::sqrt(ox * ox + oy * oy);
        const double phi = std::atan2(oy, ox);
        // Outside the disc, 4 % of the overshoot is taken back in each step: at distance 150 with
        // radius 100 the particle moves 2 inward. It is a soft pull, so particles may stay outside
        // for a while.
        if (dist > radius)
            particle.position -= QPointF(std::cos(phi), std::sin(phi)) * (0.04 * (dist - radius));
        // Beyond half the radius a small constant pull is added, also on top of the one above. It
        // balances the drift, which knows nothing of the centre.
        if (dist > radius / 2)
            particle.position -= QPointF(std::cos(phi), std::sin(phi)) * 0.08;
        particle.phase += particle.breathSpeed;
        // k runs from 0 to 1 with the sine, so opacity swings between 30 % and 100 % of its base
        // and size between 85 % and 115 %: a particle of size 10 breathes between 8.5 and 11.5.
        const double k = (std::sin(particle.phase) + 1) / 2;
        particle.currentOpacity = particle.opacity * (0.3 + 0.7 * k);
        particle.currentSize = particle.size * (0.85 + 0.3 * k);
    }
    emit particlesChanged();
}

void FloatingParticleSystem::setParticlesForTesting(const QList<FloatingParticle>& particles, const QList<double>& offsets)
{
    m_particles = particles;
    m_noiseOffsets = offsets;
}

FloatingParticleBackground::FloatingParticleBackground(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    m_system.setAccentColor(colorFromHex(u"5856D6"));
    connect(&m_system, &FloatingParticleSystem::particlesChanged, this, [this] { update(); });
    m_gate = new AnimationGate(*this, frameBudgetShareOfCore, std::chrono::milliseconds(stepIntervalMs));
    connect(m_gate, &AnimationGate::activeChanged, this, &FloatingParticleBackground::updateAnimating);
    // Single-shot, because frame() chooses a new interval each time it arms the timer again.
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &FloatingParticleBackground::frame);
}

FloatingParticleBackground::~FloatingParticleBackground()
{
    // The gate goes first: ~QQuickItem still tells it of the window change, and what it would
    // call here is already gone by then.
    delete m_gate;
}

void FloatingParticleBackground::updateAnimating()
{
    const bool animate = m_started && m_gate->isActive();
    if (animate == m_frameTimer.isActive())
        return;
    if (animate) {
        // Starting the clock here keeps the time spent stopped out of the first frame's step
        // count.
        m_sinceLastFrame.start();
        m_frameTimer.start(stepIntervalMs);
    } else {
        m_frameTimer.stop();
    }
    emit isAnimatingChanged();
}

void FloatingParticleBackground::frame()
{
    const QSizeF size = m_system.containerSize();
    if (size.isEmpty() || !m_gate->isActive()) {
        updateAnimating();
        return;
    }
    QElapsedTimer cost;
    cost.start();
    // The steps due since the last frame, at 60 a second.
    const qint64 elapsed = m_sinceLastFrame.restart();
    // Rounds to the nearest whole step: 40 ms gives (40 + 8) / 16 = 3 steps. At least one step is
    // taken, and the upper limit keeps a long stall from causing a burst of work.
    const int steps = std::clamp(int((elapsed + stepIntervalMs / 2) / stepIntervalMs), 1, maximumStepsPerFrame);
    const double cx = size.width() / 2, cy = size.height() / 2;
    const double radius = std::min(size.width(), size.height()) / 2;
    const double now = Dates::toReferenceSeconds(Dates::now());
    // Runs from the oldest step to the newest, each with its own time, so the drift follows the
    // curve as it would at full rate. Three steps use now - 0.032, now - 0.016 and now.
    for (int step = steps - 1; step >= 0; --step) {
        const double at = now - step * (stepIntervalMs / 1000.0);
        m_system.applyFrame(cx, cy, radius, [at] { return at; });
    }
    m_gate->addFrameCost(std::chrono::nanoseconds(cost.nsecsElapsed()));
    m_frameTimer.start(m_gate->nextIntervalMs());
}

void FloatingParticleBackground::setAccentColor(const QColor& color)
{
    if (color == m_system.accentColor())
        return;
    m_system.setAccentColor(color);
    emit accentColorChanged();
}

void FloatingParticleBackground::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The size has to be set before spawning, which reads it. Later resizes do not spawn again;
    // the pulls in applyFrame() draw the particles towards the new centre.
    m_system.setContainerSize(newGeometry.size());
    if (!m_started && !newGeometry.size().isEmpty()) {
        m_started = true;
        m_system.spawnParticles();
        updateAnimating();
    }
}

void FloatingParticleBackground::paint(QPainter* painter)
{
    painter->setPen(Qt::NoPen);
    for (const auto& particle : m_system.particles()) {
        // A soft edge stands in for the blur: a radial fade over the blur radius.
        const double radius = particle.currentSize / 2 + particle.blur;
        QRadialGradient gradient(particle.position, radius);
        QColor core = particle.color;
        core.setAlphaF(float(core.alphaF() * particle.currentOpacity));
        // The same colour with zero alpha, so that only the transparency changes across the fade.
        QColor edge = core;
        edge.setAlpha(0);
        gradient.setColorAt(0, core);
        // Full colour reaches to the particle's own edge and fades only across the blur: size 8
        // with blur 2 gives radius 6 and a stop at 4 / 6, about 0.67.
        gradient.setColorAt(std::clamp(particle.currentSize / 2 / radius, 0.0, 1.0), core);
        gradient.setColorAt(1, edge);
        painter->setBrush(gradient);
        painter->drawEllipse(particle.position, radius, radius);
    }
}

}  // namespace tanvo
