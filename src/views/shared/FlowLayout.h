#pragma once

#include <QQuickItem>
#include <QSizeF>

#include <limits>

namespace tanvo {

// Sets its children side by side from the leading edge, like words in a paragraph: a child that
// would pass the available width starts a new line, unless it is the first of its line (it then
// stays there at its own size and may extend past the edge). Lines are top-aligned and as tall as
// their tallest child. Children are placed at their implicit sizes; invisible children take no
// room. With a width set (by a layout or an anchor) the flow asks for that whole width; without
// one, everything stays on one line and the implicit width is the children's widths plus one
// `spacing` after each.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Horizontal gap between neighbours of one line, in pixels.
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    // Vertical gap between lines, in pixels.
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)

public:
    explicit FlowLayout(QQuickItem* parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal spacing);

    // The size the flow asks for within `availableWidth` (infinite: no width given) for children
    // of the given sizes, in order.
    static QSizeF sizeThatFits(const QList<QSizeF>& children, qreal availableWidth, qreal spacing, qreal lineSpacing);
    // The top-left corner of each child within a width of `availableWidth`.
    static QList<QPointF> positions(const QList<QSizeF>& children, qreal availableWidth, qreal spacing, qreal lineSpacing);

signals:
    void spacingChanged();
    void lineSpacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    void watch(QQuickItem* child);
    QList<QQuickItem*> placedChildren() const;

    qreal m_spacing = 0;
    qreal m_lineSpacing = 0;
};

}  // namespace tanvo
