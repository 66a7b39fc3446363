#pragma once

// What the analytics charts need that QML cannot do itself: a fill brush (a chart series takes a
// QBrush), and a series' points set in one change.

#include <QBrush>
#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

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
    // (entry[xKey], entry[yKey]) of each map in `entries`, as one change: appended one at a
    // time, every point strokes the whole line again, which takes seconds for years of days.
    Q_INVOKABLE static void setPoints(QObject* series, const QVariantList& entries, const QString& xKey, const QString& yKey);
};

}  // namespace tanvo
