import QtQuick
import QtQuick.Shapes
import Tanvo.Views

// A soft round glow behind a symbol or an image: the colour fading out over `radius` points
// beyond the size of what it lights.
Shape {
    id: glow
    property color color: Theme.white
    property real radius: 16
    property real coreSize: 40
    readonly property real extent: coreSize / 2 + radius
    width: extent * 2
    height: extent * 2

    ShapePath {
        strokeColor: "transparent"
        fillGradient: RadialGradient {
            centerX: glow.extent
            centerY: glow.extent
            centerRadius: glow.extent
            focalX: glow.extent
            focalY: glow.extent
            GradientStop { position: 0.0; color: glow.color }
            GradientStop { position: glow.coreSize / 2 / glow.extent; color: Theme.alpha(glow.color, 0.6) }
            GradientStop { position: 1.0; color: "transparent" }
        }
        PathAngleArc {
            centerX: glow.extent
            centerY: glow.extent
            radiusX: glow.extent
            radiusY: glow.extent
            startAngle: 0
            sweepAngle: 360
        }
    }
}
