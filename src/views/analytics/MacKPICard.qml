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

    implicitHeight: column.implicitHeight + 28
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
        Item {
            width: parent.width
            height: Math.max(titleRow.implicitHeight, chip.implicitHeight)
            Row {
                id: titleRow
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (chip.visible ? chip.width + 6 : 0)
                clip: true
                spacing: 6
                Icon {
                    name: tile.icon
                    size: Theme.fontCaption
                    color: tile.tint
                }
                Text {
                    width: titleRow.width - 6 - Theme.fontCaption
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
                visible: tile.hasDelta
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                trend: tile.delta
            }
        }
        Item {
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
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 80
                height: 30
                values: tile.spark
                color: tile.tint
            }
        }
    }
}
