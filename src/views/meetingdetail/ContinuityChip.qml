import QtQuick
import Tanvo.Views

// A tinted capsule with a text (a topic title or a name), optionally after a symbol: the person
// chip (with a symbol, tighter) and the topic chip.
Rectangle {
    id: chip
    property string text
    property string symbol
    property color tint: Theme.indigo
    readonly property bool isPerson: chip.symbol.length > 0

    objectName: "continuityChip"
    implicitWidth: row.implicitWidth + (chip.isPerson ? 12 : 16)
    implicitHeight: row.implicitHeight + (chip.isPerson ? 4 : 6)
    radius: height / 2
    color: Theme.alpha(chip.tint, 0.12)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Icon {
            visible: chip.isPerson
            anchors.verticalCenter: parent.verticalCenter
            name: chip.symbol
            size: Theme.fontCaption2
            color: chip.tint
        }
        Text {
            objectName: "chipText"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.Medium
            color: chip.tint
        }
    }
}
