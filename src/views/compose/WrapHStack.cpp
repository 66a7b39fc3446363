/*
 * Defers all layout to the polish step: setters, child signals and width changes merely request a
 * polish, so several changes before the next frame cost one pass. updatePolish() then measures the
 * visible children, publishes the implicit sizes and places the children. WrapLayout gets the same
 * sizes and gaps in each call, which keeps the height and the positions on the same line breaks.
 */
#include "views/compose/WrapHStack.h"

#include "views/compose/WrapLayout.h"

namespace tanvo {

WrapHStack::WrapHStack(QQuickItem* parent) : QQuickItem(parent)
{
    // The item paints nothing itself; its children do the drawing.
    setFlag(ItemHasContents, false);
}

void WrapHStack::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void WrapHStack::setLineSpacing(qreal lineSpacing)
{
    if (qFuzzyCompare(lineSpacing, m_lineSpacing))
        return;
    m_lineSpacing = lineSpacing;
    emit lineSpacingChanged();
    polish();
}

void WrapHStack::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemChildAddedChange && data.item) {
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange && data.item) {
        // Without this, a child that lives on under another parent would keep polishing this row.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void WrapHStack::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is left out because it is a result of the layout, not an input to it.
    if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width()))
        polish();
}

void WrapHStack::updatePolish()
{
    QList<QQuickItem*> items;
    QList<QSizeF> sizes;
    for (QQuickItem* child : childItems()) {
        if (!child->isVisible())
            continue;
        items.append(child);
        sizes.append({child->implicitWidth(), child->implicitHeight()});
    }
    const QSizeF oneLine = WrapLayout::sizeThatFits(sizes, std::nullopt, m_spacing, m_lineSpacing);
    // Set before width() is read below, since an item without an explicit width takes its implicit
    // one.
    setImplicitWidth(oneLine.width());
    const qreal limit = width() > 0 ? width() : oneLine.width();
    const QSizeF wrapped = WrapLayout::sizeThatFits(sizes, limit, m_spacing, m_lineSpacing);
    setImplicitHeight(wrapped.height());
    const auto points = WrapLayout::placements(sizes, QRectF(0, 0, limit, wrapped.height()), m_spacing, m_lineSpacing);
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i]->setPosition(points[i]);
        items[i]->setSize(sizes[i]);
    }
}

}  // namespace tanvo
