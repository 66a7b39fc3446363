import QtQuick
import Tanvo.Views

// The page's titled card: an icon tile, the title, an optional subtitle and trailing item, and
// the content below.
Rectangle {
    id: card
    property string title
    property string subtitle
    property string icon
    property Component trailing: null
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 36
    radius: 14
    color: Theme.cardBackground
    border.width: 0.5
    border.color: Theme.border

    Column {
        id: column
        x: 18
        y: 18
        width: card.width - 36
        spacing: 14

        Item {
            width: parent.width
            height: Math.max(iconTile.height, heading.implicitHeight)
            Rectangle {
                id: iconTile
                width: 30
                height: 30
                radius: 8
                color: Theme.alpha(Theme.indigo, 0.14)
                Icon {
                    anchors.centerIn: parent
                    name: card.icon
                    size: 14
                    color: Theme.indigo
                }
            }
            Column {
                id: heading
                anchors.left: iconTile.right
                anchors.leftMargin: 10
                anchors.right: trailingLoader.left
                anchors.rightMargin: 8
                spacing: 2
                Text {
                    objectName: "analyticsCardTitle"
                    width: parent.width
                    text: card.title
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontBody
                    font.family: Theme.fontFamily
                    font.weight: Font.DemiBold
                    color: Theme.label
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "analyticsCardSubtitle"
                    width: parent.width
                    visible: card.subtitle.length > 0
                    text: card.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontCaption
                    font.family: Theme.fontFamily
                    color: Theme.secondaryLabel
                    elide: Text.ElideRight
                }
            }
            Loader {
                id: trailingLoader
                anchors.right: parent.right
                sourceComponent: card.trailing
                width: item ? item.implicitWidth : 0
            }
        }

        Item {
            id: body
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
    }
}
