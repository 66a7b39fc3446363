import QtQuick
import Tanvo.Views

// A figure of a detail page's statistics row: a symbol on a tinted shape beside the value over
// its caption. Tiles share the row's width.
Rectangle {
    id: tile
    property string symbol
    property color tint: Theme.indigo
    property string value
    property string caption
    // The contact page's tiles: a larger rounded-square icon, a bordered card.
    property bool isContactStyle: false

    implicitHeight: row.implicitHeight + (tile.isContactStyle ? 28 : 20)
    radius: tile.isContactStyle ? 14 : 10
    color: Theme.alpha(Theme.cardBackground, tile.isContactStyle ? 1 : 0.45)
    border.width: tile.isContactStyle ? 0.5 : 0
    border.color: Theme.alpha(Theme.border, 0.3)

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: tile.isContactStyle ? 12 : 10
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: tile.isContactStyle ? 38 : 32
            height: width
            radius: tile.isContactStyle ? 10 : width / 2
            color: Theme.alpha(tile.tint, tile.isContactStyle ? 0.14 : 0.12)
            Icon {
                anchors.centerIn: parent
                name: tile.symbol
                size: tile.isContactStyle ? 14 : 16
                font.weight: tile.isContactStyle ? Font.DemiBold : Font.Normal
                color: tile.tint
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - (tile.isContactStyle ? 50 : 42)
            spacing: tile.isContactStyle ? 1 : 0
            Text {
                objectName: "tileValue"
                width: parent.width
                text: tile.value
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: tile.isContactStyle ? Theme.fontBody : Theme.fontSubheadline
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "tileCaption"
                text: tile.caption
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
        }
    }
}
