/*
 * Wraps child items into rows in Qt's polish step. Changes to spacing, width, the children or
 * their implicit sizes and visibility only request a polish, so several of them before the next
 * frame cost one layout. That pass collects the visible children's sizes, positions them and
 * publishes the implicit size. The measuring and placing functions must break rows by the same
 * rule, or the reported height would not fit the rows drawn.
 */
#include "views/chat/FlowingHStack.h"

#include <algorithm>

namespace tanvo {

FlowingHStack::FlowingHStack(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

void FlowingHStack::setSpacing(double spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

QSizeF FlowingHStack::measure(const std::vector<QSizeF>& children, double spacing, double width)
{
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    double widest = 0;
    for (const QSizeF& child : children) {
        // A row's first child is never wrapped, however wide. With width 100, spacing 10 and
        // children 40, 50 and 30 wide, the second ends exactly at 100 and stays; the third starts
        // a new row.
        if (x > 0 && x + child.width() > width) {
            // Each child adds a trailing gap to x, which is taken off again here.
            widest = std::max(widest, x - spacing);
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
    }
    return {std::max(widest, x - spacing), y + rowHeight};
}

std::vector<QPointF> FlowingHStack::place(const std::vector<QSizeF>& children, double spacing, double width)
{
    std::vector<QPointF> positions;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const QSizeF& child : children) {
        if (x + child.width() > width && x > 0) {
            x = 0;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        positions.emplace_back(x, y);
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
    }
    return positions;
}

void FlowingHStack::updatePolish()
{
    std::vector<QSizeF> sizes;
    QList<QQuickItem*> shown;
    for (QQuickItem* child : childItems()) {
        if (!child->isVisible())
            continue;
        shown.append(child);
        sizes.emplace_back(child->implicitWidth(), child->implicitHeight());
    }
    const QSizeF ideal = measure(sizes, m_spacing);
    setImplicitWidth(ideal.width() < 0 ? 0 : ideal.width());
    // Without an explicit width the item follows its implicit width, so everything goes in one
    // row.
    const double available = widthValid() ? width() : std::numeric_limits<double>::infinity();
    const std::vector<QPointF> positions = place(sizes, m_spacing, available);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        shown[i]->setPosition(positions[size_t(i)]);
        shown[i]->setSize(sizes[size_t(i)]);
    }
    setImplicitHeight(measure(sizes, m_spacing, available).height());
}

void FlowingHStack::watch(QQuickItem* child)
{
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void FlowingHStack::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemChildAddedChange) {
        watch(value.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(value.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void FlowingHStack::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height never affects wrapping, and the layout itself changes the implicit height, so only a
    // new width asks for another pass.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

}  // namespace tanvo
