import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A push button in the design's styles: "bordered" (a tinted outline fill), "prominent" (filled
// with the tint, the label in the colour that reads on it at 4.5:1), "borderless" and "plain"
// (no chrome). `small` is the small control size; `destructive` draws the label red. The label
// is an optional symbol followed by the text, centred in a button wider than it. Return and
// Enter click the focused button as Space does; `isDefault` makes it its dialog's default
// button, which Return clicks from anywhere in the dialog (ButtonKeys).
AbstractButton {
    id: control
    property string label
    property string systemImage
    property string style: "bordered"
    property color tint: Theme.indigo
    property bool small: false
    property bool destructive: false
    property color labelColor: control.style === "prominent" ? Theme.textOnFill(control.tint)
                               : control.destructive ? Theme.destructiveLabel
                               : control.style === "bordered" ? Theme.label : control.tint
    property int fontSize: control.small ? Theme.fontCaption : Theme.fontBody
    property int fontWeight: Font.Medium
    property string toolTip
    property bool isDefault: false

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: control.enabled ? 1.0 : 0.4
    leftPadding: control.style === "plain" || control.style === "borderless" ? 0 : (control.small ? 8 : 12)
    rightPadding: control.leftPadding
    topPadding: control.style === "plain" || control.style === "borderless" ? 0 : (control.small ? 3 : 5)
    bottomPadding: control.topPadding

    ToolTip.visible: control.toolTip.length > 0 && control.hovered && Window.window !== null
    ToolTip.text: control.toolTip
    ToolTip.delay: 600

    ButtonKeys { defaultButton: control.isDefault ? control : null }

    contentItem: Item {
        implicitWidth: labelRow.implicitWidth
        implicitHeight: labelRow.implicitHeight
        Row {
            id: labelRow
            objectName: "buttonLabel"
            anchors.centerIn: parent
            spacing: Theme.spacingSmall
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.systemImage.length > 0
                name: control.systemImage
                size: control.fontSize + 1
                color: control.labelColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.label.length > 0
                textFormat: Text.PlainText
                text: control.label
                font.family: Theme.fontFamily
                font.pixelSize: control.fontSize
                font.weight: control.fontWeight
                color: control.labelColor
            }
        }
    }
    background: Rectangle {
        visible: control.style === "bordered" || control.style === "prominent"
        radius: control.small ? 5 : 6
        color: control.style === "prominent"
               ? (control.pressed ? Qt.darker(control.tint, 1.15) : control.tint)
               : Theme.alpha(Theme.label, control.pressed ? 0.14 : control.hovered ? 0.1 : 0.07)
        border.width: control.style === "bordered" ? 0.5 : 0
        border.color: Theme.alpha(Theme.label, 0.12)
    }
}
