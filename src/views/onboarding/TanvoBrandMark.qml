import QtQuick
import Tanvo.Views

// The product's mark on the welcome step: five white waveform bars on a rounded indigo-to-violet
// tile, drawn at any size (it fills the square it is given).
Item {
    id: mark
    readonly property real unit: Math.min(width, height) / 16

    Rectangle {
        anchors.centerIn: parent
        width: mark.unit * 16
        height: width
        radius: mark.unit * 3.5
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0.0; color: Theme.violet }
            GradientStop { position: 1.0; color: Theme.indigo }
        }
        Repeater {
            model: [4, 8, 11, 7, 5]
            Rectangle {
                required property int index
                required property var modelData
                x: (2.6 + index * 2.4) * mark.unit
                y: (parent.height - height) / 2
                width: 1.5 * mark.unit
                height: modelData * 0.8 * mark.unit
                radius: width / 2
                color: Theme.white
            }
        }
    }
}
