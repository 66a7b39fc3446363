import QtQuick
import Tanvo.Views

// The change of a figure against the prior period: an arrow and the magnitude, green for a
// rise, red for a fall, "No change" in the secondary colour when flat.
Rectangle {
    id: chip
    // { delta, isUp, isFlat, text }
    property var trend: ({})
    readonly property bool isFlat: chip.trend.isFlat === true
    readonly property bool isUp: !chip.isFlat && chip.trend.isUp === true
    readonly property color tone: chip.isFlat ? Theme.secondaryLabel : chip.isUp ? Theme.emerald : Theme.rose

    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: chip.isFlat ? Theme.alpha(Theme.secondaryLabel, 0.14) : Theme.alpha(chip.tone, 0.16)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Icon {
            name: chip.isFlat ? "minus" : chip.isUp ? "arrow.up.right" : "arrow.down.right"
            size: Theme.fontCaption
            color: chip.tone
        }
        Text {
            objectName: "deltaChipText"
            text: chip.isFlat ? "No change" : (chip.trend.text ?? "")
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontCaption
            font.family: Theme.fontFamily
            font.weight: Font.DemiBold
            color: chip.tone
        }
    }
}
