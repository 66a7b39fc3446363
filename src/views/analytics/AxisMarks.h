#pragma once

// The marks of a chart's date axis: at each of `positions` (0 at the left edge of `plotArea`, 1
// at its right edge) a grid line one pixel wide of `lineColor` down the plot and a tick of
// `tickColor` and `tickLength` under it. One item draws them all as scene-graph rectangles: an
// all-time chart over years has hundreds of marks, and an item per mark (with its own bindings)
// held the window some 15 ms at every change of period.

#include <QColor>
#include <QList>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRectF>

namespace tanvo {

class AxisMarks : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<qreal> positions READ positions WRITE setPositions NOTIFY positionsChanged)
    // In the item's own coordinates.
    Q_PROPERTY(QRectF plotArea READ plotArea WRITE setPlotArea NOTIFY plotAreaChanged)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY lineColorChanged)
    Q_PROPERTY(QColor tickColor READ tickColor WRITE setTickColor NOTIFY tickColorChanged)
    Q_PROPERTY(qreal tickLength READ tickLength WRITE setTickLength NOTIFY tickLengthChanged)

public:
    explicit AxisMarks(QQuickItem* parent = nullptr);

    QList<qreal> positions() const { return m_positions; }
    void setPositions(const QList<qreal>& positions);
    QRectF plotArea() const { return m_plotArea; }
    void setPlotArea(const QRectF& area);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor& color);
    QColor tickColor() const { return m_tickColor; }
    void setTickColor(const QColor& color);
    qreal tickLength() const { return m_tickLength; }
    void setTickLength(qreal length);

    // The grid lines and then the ticks, in the order of `positions`, as drawn: marks whose lines
    // touch or overlap are drawn as one rectangle.
    QList<QRectF> markRects() const;

signals:
    void positionsChanged();
    void plotAreaChanged();
    void lineColorChanged();
    void tickColorChanged();
    void tickLengthChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    // The marks' rectangles from `top` down `height`, a run of touching marks as one.
    QList<QRectF> runs(qreal top, qreal height) const;
    // Sets `field` to a new `value`, tells of it with `changed` and draws again.
    template <typename T>
    void assign(T& field, const T& value, void (AxisMarks::*changed)());

    QList<qreal> m_positions;
    QRectF m_plotArea;
    QColor m_lineColor;
    QColor m_tickColor;
    qreal m_tickLength = 4;
};

}  // namespace tanvo
