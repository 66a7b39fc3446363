/*
 * Places visible children left to right at their implicit sizes and wraps them onto new lines when
 * the width runs out. Changes to spacing, children or width only request a polish, so several of
 * them can share one layout pass. That pass, updatePolish, measures the children, positions them
 * and publishes the implicit size that a parent can read.
 */
#include "views/shared/FlowLayout.h"

#include <algorithm>
#include <cmath>

namespace tanvo {

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void FlowLayout::setLineSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_lineSpacing))
        return;
    m_lineSpacing = spacing;
    emit lineSpacingChanged();
    polish();
}

// Must break lines exactly as positions does, or the reported height would not match where the
// children land. An infinite width never wraps, so the result is then the extent of a single line.
QSizeF FlowLayout::sizeThatFits(const QList<QSizeF>& children, qreal availableWidth, qreal spacing, qreal lineSpacing)
{
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    qreal widest = 0;
    for (const QSizeF& child : children) {
        if (x > 0 && x + child.width() > availableWidth) {
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        x += child.width() + spacing;
        lineHeight = std::max(lineHeight, child.height());
        widest = std::max(widest, x);
    }
    return {std::isfinite(availableWidth) ? availableWidth : widest, y + lineHeight};
}

QList<QPointF> FlowLayout::positions(const QList<QSizeF>& children, qreal availableWidth, qreal spacing, qreal lineSpacing)
{
    QList<QPointF> placed;
    placed.reserve(children.size());
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    for (const QSizeF& child : children) {
        // Three children 40 wide with spacing 10 in a width of 100: the second ends at 90 and
        // stays, the third would end at 140 and wraps. The x > 0 test keeps a child wider than the
        // line at the start of its line instead of leaving an empty line above it.
        if (x + child.width() > availableWidth && x > 0) {
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        placed.append({x, y});
        x += child.width() + spacing;
        lineHeight = std::max(lineHeight, child.height());
    }
    return placed;
}

QList<QQuickItem*> FlowLayout::placedChildren() const
{
    QList<QQuickItem*> shown;
    for (QQuickItem* child : childItems()) {
        if (child->isVisible())
            shown.append(child);
    }
    return shown;
}

// Follows implicit sizes rather than actual ones, so the setSize calls in updatePolish do not
// request another layout through these connections.
void FlowLayout::watch(QQuickItem* child)
{
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& value)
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

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is ignored because line breaks depend on the width alone.
    if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width()))
        polish();
}

void FlowLayout::updatePolish()
{
    const QList<QQuickItem*> children = placedChildren();
    QList<QSizeF> sizes;
    sizes.reserve(children.size());
    for (QQuickItem* child : children)
        sizes.append({child->implicitWidth(), child->implicitHeight()});
    // A flow that nothing sized yet lays its children on one line.
    const qreal available = widthValid() && width() > 0 ? width() : std::numeric_limits<qreal>::infinity();
    const QList<QPointF> placed = positions(sizes, available, m_spacing, m_lineSpacing);
    for (qsizetype i = 0; i < children.size(); ++i) {
        children[i]->setPosition(placed[i]);
        children[i]->setSize(sizes[i]);
    }
    // Measured without a width limit, so the preferred width does not shrink to the current
    // wrapping; the height below does use the available width, as it depends on the number of
    // lines.
    const QSizeF wanted = sizeThatFits(sizes, std::numeric_limits<qreal>::infinity(), m_spacing, m_lineSpacing);
    setImplicitWidth(wanted.width());
    setImplicitHeight(sizeThatFits(sizes, available, m_spacing, m_lineSpacing).height());
}

}  // namespace tanvo
