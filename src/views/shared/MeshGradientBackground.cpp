/*
 * Draws a coloured triangle mesh whose shape depends on the time, and moves that time along with a
 * timer. A tick sets the time from the clock, setTime schedules a repaint, updatePaintNode
 * rebuilds the vertices, and the tick then starts the timer again with the wait the gate gives.
 * The timer runs only while the item is set running and the gate is active; updateAnimating brings
 * it in line when either changes.
 */
#include "views/shared/MeshGradientBackground.h"

#include "platform/ColorHex.h"
#include "platform/Dates.h"
#include "views/shared/AnimationGate.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <QTimer>

#include <cmath>

namespace tanvo {

namespace {

// Subdivisions per mesh cell and axis: enough for a smooth look at full-window size.
constexpr int subdivisions = 24;

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with a slope of zero at both ends, so colours pass from cell
// to cell without a visible crease. Expects x from 0 to 1.
double smoothStep(double x)
{
    return x * x * (3 - 2 * x);
}

QColor mix(const QColor& a, const QColor& b, double weight)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * weight),
                            float(a.greenF() + (b.greenF() - a.greenF()) * weight),
                            float(a.blueF() + (b.blueF() - a.blueF()) * weight), 1.0f);
}

}  // namespace

MeshGradientBackground::MeshGradientBackground(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag the scene graph would not call updatePaintNode.
    setFlag(ItemHasContents, true);
    m_timer = new QTimer(this);
    // Single shot, because the wait is chosen anew after each frame.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &MeshGradientBackground::tick);
    m_time = Dates::toReferenceSeconds(Dates::now());
    m_gate = new AnimationGate(*this, frameBudgetShareOfCore, std::chrono::milliseconds(shortestIntervalMs));
    connect(m_gate, &AnimationGate::activeChanged, this, &MeshGradientBackground::updateAnimating);
}

MeshGradientBackground::~MeshGradientBackground()
{
    // The gate goes first: ~QQuickItem still tells it of the window change, and what it would
    // call here is already gone by then.
    delete m_gate;
}

bool MeshGradientBackground::isAnimating() const
{
    return m_timer->isActive();
}

void MeshGradientBackground::updateAnimating()
{
    const bool animate = m_running && m_gate->isActive();
    // The timer itself records whether the item animates. A call that changes nothing returns
    // here, so it neither restarts the wait nor emits the signal.
    if (animate == m_timer->isActive())
        return;
    if (animate)
        m_timer->start(shortestIntervalMs);
    else
        m_timer->stop();
    emit isAnimatingChanged();
}

void MeshGradientBackground::setTime(double seconds)
{
    // An unchanged time costs no signal and no repaint.
    if (seconds == m_time)
        return;
    m_time = seconds;
    emit timeChanged();
    update();
}

void MeshGradientBackground::setRunning(bool running)
{
    if (running == m_running)
        return;
    // Set before updateAnimating, which reads it.
    m_running = running;
    updateAnimating();
    emit runningChanged();
}

void MeshGradientBackground::tick()
{
    if (!m_running || !m_gate->isActive()) {
        updateAnimating();
        return;
    }
    // Read from the clock rather than summed from intervals, so late frames do not slow the drift,
    // and after a pause the mesh goes straight to the present position.
    setTime(Dates::toReferenceSeconds(Dates::now()));
    m_timer->start(m_gate->nextIntervalMs());
}

QList<QPointF> MeshGradientBackground::meshPoints(double t)
{
    // Only two points move. The centre keeps within 0.44–0.56 across and 0.45–0.55 down, the
    // bottom middle within 0.94–1.06 down. At t = 0 the centre is at about (0.56, 0.542).
    return {
        {0, 0}, {0.5, 0}, {1, 0},
        {0, 0.5}, {0.5 + 0.06 * std::cos(0.18 * t), 0.5 + 0.05 * std::sin(0.15 * t + 1)}, {1, 0.5},
        {0, 1}, {0.5, 1 + 0.06 * std::sin(0.2 * t)}, {1, 1},
    };
}

const QList<QColor>& MeshGradientBackground::meshColors()
{
    // Order must match meshPoints, since both are read with the same index; the violet at index 4
    // belongs to the moving centre.
    static const QList<QColor> colors{
        colorFromHex(u"0D0D1A"), colorFromHex(u"141430"), colorFromHex(u"0D0D1A"),
        colorFromHex(u"0D0D1A"), colorFromHex(u"3B1B5E"), colorFromHex(u"0D0D1A"),
        colorFromHex(u"0D0D1A"), colorFromHex(u"1A1030"), colorFromHex(u"0D0D1A"),
    };
    return colors;
}

QSGNode* MeshGradientBackground::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGGeometryNode*>(oldNode);
    // Two triangles per square: 24 × 24 × 6 = 3,456 vertices per cell, 13,824 for the four cells.
    constexpr int perCell = subdivisions * subdivisions * 6;
    constexpr int vertexCount = 4 * perCell;
    // Built on the first call and reused afterwards. The vertex count never changes, so later
    // frames overwrite the same buffer; the two flags make the node delete its geometry and
    // material.
    if (!node) {
        node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), vertexCount);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    const QList<QPointF> points = meshPoints(m_time);
    const QList<QColor>& colors = meshColors();
    const double w = width();
    const double h = height();
    auto* vertices = node->geometry()->vertexDataAsColoredPoint2D();
    int index = 0;
    for (int cellRow = 0; cellRow < 2; ++cellRow) {
        for (int cellColumn = 0; cellColumn < 2; ++cellColumn) {
            // Index into the 3 × 3 grid: the lower left cell has topLeft 3 and corners 3, 4, 6 and
            // 7.
            const int topLeft = cellRow * 3 + cellColumn;
            const int corners[4] = {topLeft, topLeft + 1, topLeft + 3, topLeft + 4};
            // Bilinear position and smoothed colour inside the cell at (u, v).
            auto vertexAt = [&](double u, double v) {
                // Only colour uses the smoothed weights; positions use u and v as they are.
                // Neighbouring cells share the corners of their common edge, so their vertices
                // meet there without gaps.
                const double su = smoothStep(u);
                const double sv = smoothStep(v);
                const QPointF top = points[corners[0]] * (1 - u) + points[corners[1]] * u;
                const QPointF bottom = points[corners[2]] * (1 - u) + points[corners[3]] * u;
                const QPointF p = top * (1 - v) + bottom * v;
                const QColor colour = mix(mix(colors[corners[0]], colors[corners[1]], su),
                                          mix(colors[corners[2]], colors[corners[3]], su), sv);
                QSGGeometry::ColoredPoint2D vertex;
                vertex.set(float(p.x() * w), float(p.y() * h), uchar(colour.red()), uchar(colour.green()),
                           uchar(colour.blue()), 255);
                return vertex;
            };
            for (int i = 0; i < subdivisions; ++i) {
                for (int j = 0; j < subdivisions; ++j) {
                    const double u0 = double(j) / subdivisions, u1 = double(j + 1) / subdivisions;
                    const double v0 = double(i) / subdivisions, v1 = double(i + 1) / subdivisions;
                    // a and b are the upper corners of the square, c and d the lower ones. The
                    // triangles a-b-c and b-d-c share the diagonal from b to c.
                    const auto a = vertexAt(u0, v0), b = vertexAt(u1, v0), c = vertexAt(u0, v1), d = vertexAt(u1, v1);
                    vertices[index++] = a;
                    vertices[index++] = b;
                    vertices[index++] = c;
                    vertices[index++] = b;
                    vertices[index++] = d;
                    vertices[index++] = c;
                }
            }
        }
    }
    // The scene graph does not notice writes into the vertex data, so without this the old mesh
    // could stay on screen.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

}  // namespace tanvo
