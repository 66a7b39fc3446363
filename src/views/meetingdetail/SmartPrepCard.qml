import QtQuick
import Tanvo.Views

// A card of the Smart Prep tab: a tinted symbol and the title, an optional subtitle, then the
// content, on the card fill with a hairline outline.
Rectangle {
    id: card
    property string symbol
    property color tint: Theme.indigo
    property string title
    property string subtitle
    property real fillOpacity: 0.7
    property bool showsHeader: true
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Theme.alpha(Theme.cardBackground, card.fillOpacity)
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.3)
    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
        Row {
            visible: card.showsHeader
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: card.symbol
                size: Theme.fontCallout
                color: card.tint
            }
            Text {
                objectName: "smartPrepCardTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.label
            }
        }
        Text {
            visible: card.subtitle.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            text: card.subtitle
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
        Column {
            id: body
            width: parent.width
            spacing: 10
        }
    }
}
