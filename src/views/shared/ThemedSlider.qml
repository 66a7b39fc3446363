import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A horizontal slider with the filled part in the tint.
Slider {
    id: control
    property color tint: Theme.sky

    opacity: control.enabled ? 1.0 : 0.4
    implicitHeight: 22
    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: control.availableWidth
        height: 4
        radius: 2
        color: Theme.alpha(Theme.label, 0.12)
        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: control.tint
        }
    }
    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: 16
        height: 16
        radius: 8
        color: Theme.white
        border.width: 0.5
        border.color: Theme.alpha("black", 0.2)
    }
}
