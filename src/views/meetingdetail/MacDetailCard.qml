import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// A titled card of the detail: an indigo symbol and the title above the content, on the card
// background with a soft shadow that deepens under the pointer.
Item {
    id: card
    property string title
    property string icon
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 40
    Layout.fillWidth: true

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
        Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.OutQuad } }
    }
    HoverHandler { id: hover }
    // As tall as its content, from the top: filling the card, it would centre the content in the
    // card's old height for the moment between the content changing height and the card following.
    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 14
        RowLayout {
            spacing: 8
            Icon {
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
            Item { Layout.fillWidth: true }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 8
        }
    }
}
