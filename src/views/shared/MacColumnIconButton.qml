import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A 26-point square symbol button of a column toolbar.
AbstractButton {
    id: control
    property string systemImage
    property color tint: Theme.indigo
    property bool isActive: false
    property string help: ""

    implicitWidth: 26
    implicitHeight: 26
    hoverEnabled: true
    ToolTip.visible: control.help.length > 0 && control.hovered && Window.window !== null
    ToolTip.text: control.help

    background: Rectangle {
        radius: Theme.radiusSmall
        color: control.hovered ? Theme.alpha(control.tint, 0.12) : "transparent"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    contentItem: Icon {
        name: control.systemImage
        size: Theme.fontCallout
        font.weight: Font.DemiBold
        color: control.isActive ? control.tint : Theme.secondaryLabel
    }
}
