/*
 * Hands chart series their points in a single replace call, thinned to what a plot of the given
 * pixel width can show, and builds the fading brush for a filled area. Points pass from paired x
 * and y lists through the thinning to the series. The area's side and bottom border is worked out
 * from the points its upper line then holds, so the line has to be filled first. No state is kept
 * between calls.
 */
#include "views/analytics/ChartFill.h"

#include <QLinearGradient>
#include <QList>
#include <QPointF>
#include <QtCharts/QXYSeries>

#include <algorithm>

namespace tanvo {

QBrush ChartFill::verticalFade(const QColor& color, double topOpacity, double bottomOpacity)
{
    // In the shape's own bounding box, so the fade spans the area however tall it is drawn.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = color;
    // Both opacities are clamped, so 1.3 counts as 1 and -0.2 as 0. The alpha of `color` itself is
    // replaced, not multiplied.
    top.setAlphaF(float(qBound(0.0, topOpacity, 1.0)));
    QColor bottom = color;
    bottom.setAlphaF(float(qBound(0.0, bottomOpacity, 1.0)));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return QBrush(gradient);
}

namespace {

// The shorter list decides the length: 5 xs and 3 ys give 3 points, and an empty list gives none.
QList<QPointF> zipped(const QList<double>& xs, const QList<double>& ys)
{
    QList<QPointF> points;
    const qsizetype count = std::min(xs.size(), ys.size());
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        points.append(QPointF(xs[i], ys[i]));
    return points;
}

}  // namespace

void ChartFill::setPoints(QObject* series, const QList<double>& xs, const QList<double>& ys, int columns)
{
    // The cast gives null for a null or foreign object, which is then skipped.
    if (auto* line = qobject_cast<QXYSeries*>(series))
        line->replace(pointsForColumns(zipped(xs, ys), columns));
}

void ChartFill::setArea(QObject* upper, QObject* outline, QObject* edge, const QList<double>& xs, const QList<double>& ys,
                        int columns, double baseline, const QPointF& halfPixel)
{
    auto* upperLine = qobject_cast<QXYSeries*>(upper);
    auto* border = qobject_cast<QXYSeries*>(outline);
    if (!upperLine || !border)
        return;
    const QList<QPointF> points = pointsForColumns(zipped(xs, ys), columns);
    upperLine->replace(points);
    border->replace(points);
    // Comes after the replace calls because the edge is read back from `upper`; a missing `edge`
    // leaves the two lines set all the same.
    setAreaEdge(edge, upper, baseline, halfPixel);
}

void ChartFill::setAreaEdge(QObject* edge, QObject* upper, double baseline, const QPointF& halfPixel)
{
    auto* line = qobject_cast<QXYSeries*>(edge);
    auto* upperLine = qobject_cast<QXYSeries*>(upper);
    if (!line || !upperLine)
        return;
    // Without points there is no first or last to read, and an old border has to go.
    if (upperLine->count() == 0) {
        line->clear();
        return;
    }
    line->replace(areaEdge(upperLine->at(0), upperLine->at(upperLine->count() - 1), baseline, halfPixel));
}

QList<QPointF> ChartFill::areaEdge(const QPointF& first, const QPointF& last, double baseline, const QPointF& halfPixel)
{
    // For first (0, 5), last (10, 3), baseline 0 and half a pixel of (0.1, 0.2) the path is (0.1,
    // 5), (0.1, 0.2), (9.9, 0.2), (9.9, 3).
    const double left = first.x() + halfPixel.x();
    const double right = last.x() - halfPixel.x();
    const double bottom = baseline + halfPixel.y();
    return {QPointF(left, first.y()), QPointF(left, bottom), QPointF(right, bottom), QPointF(right, last.y())};
}

QList<QPointF> ChartFill::pointsForColumns(const QList<QPointF>& points, int columns)
{
    if (columns < 1 || points.size() <= 2 * qsizetype(columns))
        return points;
    const double first = points.first().x();
    const double span = points.last().x() - first;
    // Written as a negation so that a NaN span is caught along with zero; both would spoil the
    // division below.
    if (!(span > 0))
        return points;
    QList<QPointF> kept;
    // Only a starting capacity: a column with many different y values may keep more.
    kept.reserve(4 * qsizetype(columns));
    qsizetype lastKept = -1;
    // One point can be both the first of its y value and the last of its column; comparing with
    // the index kept last stops it from being added twice.
    const auto keep = [&](qsizetype index) {
        if (index != lastKept)
            kept.append(points[index]);
        lastKept = index;
    };
    QList<double> seen;  // the y values kept in the current column
    qsizetype column = -1;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double y = points[i].y();
        // With x from 0 to 10 and 4 columns, x = 5 falls in column 2. The last point works out as
        // 4 and is clamped into column 3.
        const auto at = std::min<qsizetype>(columns - 1, qsizetype((points[i].x() - first) / span * columns));
        if (at != column) {
            if (i > 0)
                keep(i - 1);  // the previous column's last point
            column = at;
            seen.clear();
        }
        if (!seen.contains(y)) {
            seen.append(y);
            keep(i);
        }
    }
    keep(points.size() - 1);
    return kept;
}

}  // namespace tanvo
