import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// An on/off switch: the track in the tint while on. The label, when given, stands before it.
Switch {
    id: control
    property color tint: Theme.systemGreen
    property bool small: false

    opacity: control.enabled ? 1.0 : 0.4
    spacing: Theme.spacingMedium
    padding: 0
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody

    indicator: Rectangle {
        implicitWidth: control.small ? 30 : 38
        implicitHeight: control.small ? 17 : 22
        x: control.text.length > 0 ? control.width - width : 0
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? control.tint : Theme.alpha(Theme.label, 0.15)
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: Theme.white
            border.width: 0.5
            border.color: Theme.alpha("black", 0.1)
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }
        }
    }
    contentItem: Text {
        visible: control.text.length > 0
        rightPadding: control.indicator.width + control.spacing
        textFormat: Text.PlainText
        text: control.text
        font: control.font
        color: Theme.label
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
}
