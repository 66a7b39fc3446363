import QtQuick
import QtQuick.Shapes

// The soft glow behind a chat's empty-state symbol: a 120-point circle filled with a radial
// gradient from the accent at `strength` in its centre to clear at its edge.
Shape {
    id: glow
    property color accent
    property real strength: 0.15

    width: 120
    height: 120

    ShapePath {
        strokeWidth: -1
        fillGradient: RadialGradient {
            centerX: 60
            centerY: 60
            centerRadius: 60
            focalX: 60
            focalY: 60
            GradientStop { position: 0; color: Qt.rgba(glow.accent.r, glow.accent.g, glow.accent.b, glow.strength) }
            GradientStop { position: 1; color: Qt.rgba(glow.accent.r, glow.accent.g, glow.accent.b, 0) }
        }
        PathAngleArc {
            centerX: 60
            centerY: 60
            radiusX: 60
            radiusY: 60
            startAngle: 0
            sweepAngle: 360
        }
    }
}
