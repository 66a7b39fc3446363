/*
 * Walks the items once per call and breaks lines greedily: a line break depends on the items
 * before it and is not reconsidered. Both functions make the same walk, so corners fit the
 * measured size when the widths and gaps agree.
 */
#include "views/compose/WrapLayout.h"

#include <algorithm>
#include <limits>

namespace tanvo::WrapLayout {

QSizeF sizeThatFits(const QList<QSizeF>& sizes, std::optional<qreal> widthLimit, qreal spacing, qreal lineSpacing)
{
    // An infinite limit is never exceeded by finite widths, so the loop needs no separate case.
    const qreal limit = widthLimit.value_or(std::numeric_limits<qreal>::infinity());
    qreal x = 0;
    qreal lineHeight = 0;
    qreal finishedHeight = 0;
    qreal widestLine = 0;
    for (const QSizeF& size : sizes) {
        // The gap after the previous item counts (x holds it), a gap after this one does not.
        if (x > 0 && x + size.width() > limit) {
            // Widths 40, 50 and 30 with spacing 8 and limit 100: x is 106 after two items, 30 more
            // would pass the limit, and the finished line measures 106 - 8 = 98.
            widestLine = std::max(widestLine, x - spacing);
            finishedHeight += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    if (sizes.isEmpty())
        return {0, 0};
    return {std::max(widestLine, x - spacing), finishedHeight + lineHeight};
}

QList<QPointF> placements(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing, qreal lineSpacing)
{
    QList<QPointF> points;
    points.reserve(sizes.size());
    qreal x = bounds.left();
    qreal y = bounds.top();
    qreal lineHeight = 0;
    for (const QSizeF& size : sizes) {
        if (x + size.width() > bounds.right() && x > bounds.left()) {
            x = bounds.left();
            y += lineHeight + lineSpacing;
            lineHeight = 0;
        }
        points.append({x, y});
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return points;
}

}  // namespace tanvo::WrapLayout
