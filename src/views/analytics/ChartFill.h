#pragma once

// Fills for the analytics charts that QML cannot build itself: a chart series takes a QBrush.

#include <QBrush>
#include <QColor>
#include <QObject>
#include <QQmlEngine>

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
};

}  // namespace tanvo
