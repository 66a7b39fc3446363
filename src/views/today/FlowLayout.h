#pragma once

// A container that places its children side by side, left to right, and starts a new line when
// the next child would pass its right edge, like words in a paragraph. Each child keeps its
// implicit (ideal) size; lines are top-aligned; `spacing` separates neighbours on a line and
// `lineSpacing` the lines. A child wider than the container gets a line of its own and reaches
// past the edge.
//
// The container's implicit height is the height of the flow at its current width; its implicit
// width is the flow's width with no limit (all children on one line, the spacing after the last
// child included).

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>

#include <limits>

namespace tanvo {

namespace flow {

// The size the flow of `children` (their ideal sizes) takes within `maximumWidth` (infinity for
// no limit): the full width when it is finite, else the widest line's extent.
QSizeF sizeThatFits(const QList<QSizeF>& children, double maximumWidth, double spacing, double lineSpacing);
// The top-left corner of each child within bounds starting at (0, 0) of the given width.
QList<QPointF> placements(const QList<QSizeF>& children, double boundsWidth, double spacing, double lineSpacing);

}  // namespace flow

class TodayFlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)

public:
    explicit TodayFlowLayout(QQuickItem* parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal spacing);

signals:
    void spacingChanged();
    void lineSpacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    void watch(QQuickItem* child);

    qreal m_spacing = 0;
    qreal m_lineSpacing = 0;
};

}  // namespace tanvo
