import QtQuick
import Tanvo.Views

// A titled card of the contact page: an indigo symbol and the title above the content, on the
// card background with a soft shadow that deepens under the pointer.
Item {
    id: card
    property string title
    property string icon
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 40

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: hover.hovered ? 3 : 1
        anchors.bottomMargin: hover.hovered ? -3 : -1
        radius: 14
        color: Qt.rgba(0, 0, 0, hover.hovered ? 0.06 : 0.02)
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.cardBackground
        border.width: 0.5
        border.color: Theme.alpha(Theme.border, hover.hovered ? 0.6 : 0.3)
    }
    HoverHandler { id: hover }
    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 14
        Row {
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: card.icon
                size: Theme.fontSubheadline
                color: Theme.indigo
            }
            Text {
                objectName: "cardTitle"
                text: card.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.label
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: 8
        }
    }
}
