#pragma once

// The arithmetic of a row that wraps: items left to right at their ideal sizes, a new line
// whenever the next item would pass the width limit. The first item of a line never wraps, so an
// item wider than the limit sits alone on its line and sticks out; lines are aligned at the
// leading edge and their items at their top edges; no gap is counted after a line's last item.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tanvo::WrapLayout {

// The size the wrapped lines need: the widest line by the lines' heights and the gaps between
// them. Without a width limit every item stands on one line. No items give zero by zero.
QSizeF sizeThatFits(const QList<QSizeF>& sizes, std::optional<qreal> widthLimit, qreal spacing, qreal lineSpacing);

// The top-left corner of each item inside `bounds`, lines breaking where an item would pass the
// bounds' right edge.
QList<QPointF> placements(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing, qreal lineSpacing);

}  // namespace tanvo::WrapLayout
