#pragma once

// One piece of the completion burst: its colour (by index, cycling through seven colours) and
// the flight drawn for it when it is made: a direction of 0 to 360°, a distance of 80 to 160
// points, a turn of −360° to 360° and a duration of 1 to 2 s. The end point is 40 points higher
// than the straight path. The view animates towards these values in one ease-out.

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>

namespace tanvo {

class ConfettiFlight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(QColor color READ color NOTIFY indexChanged)
    Q_PROPERTY(double endX READ endX CONSTANT)
    Q_PROPERTY(double endY READ endY CONSTANT)
    Q_PROPERTY(double endRotation READ endRotation CONSTANT)
    Q_PROPERTY(int durationMs READ durationMs CONSTANT)

public:
    explicit ConfettiFlight(QObject* parent = nullptr);

    // The piece's displacement for a direction in degrees and a distance in points (y down).
    static QPointF endPoint(double angleDegrees, double distance);
    // Red, blue, green, yellow, purple, orange, pink, by index modulo 7.
    static QColor colorFor(int index);

    int index() const { return m_index; }
    void setIndex(int index);
    QColor color() const { return colorFor(m_index); }
    double endX() const { return m_end.x(); }
    double endY() const { return m_end.y(); }
    double endRotation() const { return m_rotation; }
    int durationMs() const { return m_durationMs; }

signals:
    void indexChanged();

private:
    int m_index = 0;
    QPointF m_end;
    double m_rotation = 0;
    int m_durationMs = 1000;
};

}  // namespace tanvo
