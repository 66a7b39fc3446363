import QtQuick
import Tanvo.Views

// One KPI tile: icon, title in capitals and the change chip above; the value and its sparkline.
Rectangle {
    id: tile
    property string title
    property string value
    property string icon
    property color tint: Theme.indigo
    property var spark: []
    property var delta: ({})
    readonly property bool hasDelta: tile.delta !== undefined && tile.delta.text !== undefined

    // A row of tiles shares the tallest one's height; the value keeps to the bottom of each.
    implicitHeight: header.height + column.spacing + valueRow.height + 28
    radius: 14
    color: Theme.cardBackground
    border.width: 0.6
    border.color: Theme.alpha(tile.tint, 0.18)

    Column {
        id: column
        x: 14
        y: 14
        width: tile.width - 28
        spacing: 8
        // The chip sits beside the title while both fit whole, else on a line of its own below.
        Item {
            id: header
            readonly property bool chipBeside: !chip.visible
                || titleIcon.implicitWidth + titleRow.spacing + titleText.implicitWidth + 6 + chip.implicitWidth <= header.width
            width: parent.width
            height: header.chipBeside ? Math.max(titleRow.implicitHeight, chip.visible ? chip.implicitHeight : 0)
                                      : titleRow.implicitHeight + 6 + chip.implicitHeight
            Row {
                id: titleRow
                y: header.chipBeside ? (header.height - titleRow.implicitHeight) / 2 : 0
                width: parent.width - (chip.visible && header.chipBeside ? chip.width + 6 : 0)
                clip: true
                spacing: 6
                Icon {
                    id: titleIcon
                    anchors.verticalCenter: parent.verticalCenter
                    name: tile.icon
                    size: Theme.fontCaption
                    color: tile.tint
                }
                Text {
                    id: titleText
                    objectName: "kpiTitle"
                    width: Math.min(implicitWidth, titleRow.width - titleRow.spacing - titleIcon.implicitWidth)
                    elide: Text.ElideRight
                    text: tile.title.toUpperCase()
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontCaption2
                    font.family: Theme.fontFamily
                    font.weight: Font.Bold
                    font.letterSpacing: 0.6
                    color: Theme.secondaryLabel
                }
            }
            AnalyticsDeltaChip {
                id: chip
                objectName: "kpiDelta"
                visible: tile.hasDelta
                x: header.chipBeside ? header.width - chip.width : 0
                y: header.chipBeside ? (header.height - chip.height) / 2 : titleRow.implicitHeight + 6
                trend: tile.delta
            }
        }
        Item {
            readonly property real room: tile.height - tile.implicitHeight - column.spacing
            visible: room > 0
            width: parent.width
            height: Math.max(0, room)
        }
        // The sparkline takes what the value leaves, up to 80, and is left out below 24.
        Item {
            id: valueRow
            width: parent.width
            height: Math.max(valueText.implicitHeight, 30)
            Text {
                id: valueText
                objectName: "kpiValue"
                anchors.bottom: parent.bottom
                text: tile.value
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.family: Theme.fontFamily
                font.weight: Font.Bold
                color: Theme.label
            }
            Sparkline {
                objectName: "kpiSparkline"
                readonly property real room: parent.width - valueText.implicitWidth - 8
                visible: room >= 24
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: Math.min(80, room)
                height: 30
                values: tile.spark
                color: tile.tint
            }
        }
    }
}
