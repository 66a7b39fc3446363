import QtQuick
import Tanvo.Views

// The frame of every continuity card: its header (a tinted symbol and the title in capitals) and
// the content below, on the card fill with a hairline outline. `showsHeader` false leaves only
// the frame around the content.
Item {
    id: card
    property string symbol
    property color tint: Theme.indigo
    property string title
    property bool showsHeader: true
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 28

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.alpha(Theme.cardBackground, 0.6)
        border.width: 0.5
        border.color: Theme.alpha(Theme.border, 0.3)
    }
    Column {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 10
        Row {
            visible: card.showsHeader
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: card.symbol
                size: Theme.fontCaption
                font.weight: Font.Bold
                color: card.tint
            }
            CardSmallLabel {
                objectName: "continuityCardTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                font.pixelSize: Theme.fontCaption
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: 10
        }
    }
}
