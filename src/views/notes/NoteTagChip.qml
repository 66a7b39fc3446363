import QtQuick
import Tanvo.Views

// A chip of a note row: a symbol and the label, or "#" and the label without a symbol, in the
// tint on a faint capsule of it.
Rectangle {
    id: chip
    property string label
    property string systemImage
    property color tint: Theme.indigo

    implicitWidth: content.implicitWidth + 10
    implicitHeight: content.implicitHeight + 4
    radius: height / 2
    color: Theme.alpha(chip.tint, 0.12)

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 3
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.systemImage.length > 0
            name: chip.systemImage
            size: 8
            font.weight: Font.DemiBold
            color: chip.tint
        }
        Text {
            objectName: "chipText"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.systemImage.length > 0 ? chip.label : "#" + chip.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 9
            font.weight: Font.DemiBold
            color: chip.tint
        }
    }
}
