#include "views/analytics/ChartFill.h"

#include <QLinearGradient>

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

}  // namespace tanvo
