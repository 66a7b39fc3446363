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

    // Of points ascending in x, those that draw the same line and markers across `columns`
    // columns of equal width spanning the first to the last x: in each column its first and
    // last point and the first point of each other y value, in their order. Unchanged when there
    // are at most twice `columns` points or `columns` is under 1.
    static QList<QPointF> pointsForColumns(const QList<QPointF>& points, int columns);
};

}  // namespace tanvo
