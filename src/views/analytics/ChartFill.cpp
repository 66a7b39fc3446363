#include "views/analytics/ChartFill.h"

#include <QLinearGradient>
#include <QList>
#include <QPointF>
#include <QVariantMap>
#include <QtCharts/QXYSeries>

namespace tanvo {

QBrush ChartFill::verticalFade(const QColor& color, double topOpacity, double bottomOpacity)
{
    // In the shape's own bounding box, so the fade spans the area however tall it is drawn.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = color;
    top.setAlphaF(float(qBound(0.0, topOpacity, 1.0)));
    QColor bottom = color;
    bottom.setAlphaF(float(qBound(0.0, bottomOpacity, 1.0)));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return QBrush(gradient);
}

void ChartFill::setPoints(QObject* series, const QVariantList& entries, const QString& xKey, const QString& yKey)
{
    auto* line = qobject_cast<QXYSeries*>(series);
    if (!line)
        return;
    QList<QPointF> points;
    points.reserve(entries.size());
    for (const QVariant& entry : entries) {
        const QVariantMap values = entry.toMap();
        points.append(QPointF(values.value(xKey).toDouble(), values.value(yKey).toDouble()));
    }
    line->replace(points);
}

}  // namespace tanvo
