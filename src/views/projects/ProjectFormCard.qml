import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// A titled card of the project form: the symbol in indigo and the title, then the card's
// content in a column, on the card surface with a faint outline.
Rectangle {
    id: card
    property string symbol
    property string title
    property int contentSpacing: 12
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Theme.cardBackground
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.4)

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12
        Row {
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: card.symbol
                size: Theme.fontSubheadline + 1
                color: Theme.indigo
            }
            Text {
                objectName: "cardTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline + 1
                font.weight: Font.DemiBold
                color: Theme.label
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: card.contentSpacing
        }
    }
}
