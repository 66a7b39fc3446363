/*
 * Wraps a row of child items into lines, with the arithmetic kept in two pure functions and the
 * item work in a QQuickItem. Changes to spacing, width, children or their implicit sizes only
 * request a polish; updatePolish then measures the visible children, places them and publishes the
 * implicit size. Both functions walk the children with the same wrap rule and must stay in step,
 * or the reported height would not match the placed lines.
 */
#include "views/today/FlowLayout.h"

#include <cmath>

namespace tanvo {

namespace flow {

QSizeF sizeThatFits(const QList<QSizeF>& children, double maximumWidth, double spacing, double lineSpacing)
{
    double x = 0;
    double y = 0;
    double lineHeight = 0;
    double widest = 0;
    for (const QSizeF& child : children) {
        // The wrap test is strict: a child that ends exactly at the edge stays on the line.
        if (x > 0 && x + child.width() > maximumWidth) {
            // At width 100 and spacing 10, widths 40 and 50 share a line (50 + 50 is not above
            // 100); a following 30 starts at x = 110 and wraps.
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        x += child.width() + spacing;
        lineHeight = std::max(lineHeight, child.height());
        widest = std::max(widest, x);
    }
    // The last line adds its height without line spacing, so no children give height 0.
    return {std::isfinite(maximumWidth) ? maximumWidth : widest, y + lineHeight};
}

QList<QPointF> placements(const QList<QSizeF>& children, double boundsWidth, double spacing, double lineSpacing)
{
    QList<QPointF> points;
    double x = 0;
    double y = 0;
    double lineHeight = 0;
    for (const QSizeF& child : children) {
        // Without the x > 0 test, an overwide first child would leave an empty line above it.
        if (x + child.width() > boundsWidth && x > 0) {
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        points.append({x, y});
        x += child.width() + spacing;
        lineHeight = std::max(lineHeight, child.height());
    }
    return points;
}

}  // namespace flow

TodayFlowLayout::TodayFlowLayout(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

void TodayFlowLayout::setSpacing(qreal spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void TodayFlowLayout::setLineSpacing(qreal spacing)
{
    if (spacing == m_lineSpacing)
        return;
    m_lineSpacing = spacing;
    emit lineSpacingChanged();
    polish();
}

void TodayFlowLayout::watch(QQuickItem* child)
{
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    // The unique connection keeps a child that is watched again from requesting each polish twice.
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void TodayFlowLayout::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void TodayFlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height plays no part in wrapping, and updatePolish can change it through the implicit
    // height.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void TodayFlowLayout::updatePolish()
{
    QList<QQuickItem*> shown;
    QList<QSizeF> sizes;
    for (QQuickItem* child : childItems()) {
        if (!child->isVisible())
            continue;
        // Hidden children take neither room nor spacing; both lists share one index with the
        // points below.
        shown.append(child);
        sizes.append({child->implicitWidth(), child->implicitHeight()});
    }
    const QList<QPointF> points = flow::placements(sizes, width(), m_spacing, m_lineSpacing);
    for (qsizetype at = 0; at < shown.size(); ++at) {
        shown[at]->setPosition(points[at]);
        shown[at]->setSize(sizes[at]);
    }
    const double unlimited = std::numeric_limits<double>::infinity();
    // Set before the height: without an explicit width, this changes width(), which the next line
    // reads.
    setImplicitWidth(flow::sizeThatFits(sizes, unlimited, m_spacing, m_lineSpacing).width());
    setImplicitHeight(flow::sizeThatFits(sizes, width(), m_spacing, m_lineSpacing).height());
}

}  // namespace tanvo
