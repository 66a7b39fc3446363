#pragma once

// What the analytics charts need that QML cannot do itself: a fill brush (a chart series takes a
// QBrush), and a series' points set in one change.

#include <QBrush>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>
#include <QString>

namespace tanvo {

class ChartFill : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `color` fading from `topOpacity` at the top of the filled shape to `bottomOpacity` at its
    // bottom (opacities 0 to 1), laid over whatever shape the brush fills.
    Q_INVOKABLE static QBrush verticalFade(const QColor& color, double topOpacity, double bottomOpacity);
    // Replaces the points of `series` (a chart's line series; anything else is left alone) with
    // (xs[i], ys[i]) as one change: appended one at a time, every point strokes the whole line
    // again, which takes seconds for years of days. `xs` ascend. Where there are more points than
    // twice `columns` (the plot's width in pixels; 0 for no limit), `pointsForColumns` keeps what
    // each column of pixels shows, so years of days draw as fast as a few hundred.
    Q_INVOKABLE static void setPoints(QObject* series, const QList<double>& xs, const QList<double>& ys, int columns);
    // Sets the points of an area's upper line `upper` as `setPoints` does, gives `outline` (a line
    // series drawn over the area, whose own border is hidden) the same points, and `edge` (a line
    // series one pixel wide) the rest of the area's border, as `setAreaEdge` does. The area strokes
    // its border as one path, which for years of days took some 50 ms to draw at every change; a
    // line series draws its line a segment at a time.
    Q_INVOKABLE static void setArea(QObject* upper, QObject* outline, QObject* edge, const QList<double>& xs,
                                    const QList<double>& ys, int columns, double baseline, const QPointF& halfPixel);
    // Gives `edge` the sides and the bottom of the area under the points of `upper` down to
    // `baseline`, as `areaEdge` makes them: drawn one pixel wide half a pixel inside the plot, they
    // cover what an area's border two pixels wide shows on the plot's edges (its outer half is
    // cut off there). `halfPixel` is half a pixel in the axes' units; called again when it changes.
    Q_INVOKABLE static void setAreaEdge(QObject* edge, QObject* upper, double baseline, const QPointF& halfPixel);
    // From the first point down to the baseline, along it and up to the last point, each moved
    // inward by `halfPixel`; empty without points.
    static QList<QPointF> areaEdge(const QPointF& first, const QPointF& last, double baseline, const QPointF& halfPixel);

    // Of points ascending in x, those that draw the same line and markers across `columns`
    // columns of equal width spanning the first to the last x: in each column its first and
    // last point and the first point of each other y value, in their order. Unchanged when there
    // are at most twice `columns` points or `columns` is under 1.
    static QList<QPointF> pointsForColumns(const QList<QPointF>& points, int columns);
};

}  // namespace tanvo
