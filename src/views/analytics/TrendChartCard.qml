import QtQuick
import Tanvo.Views

// The frame of the trends section's cards: a tinted symbol and a title in capitals over the
// content, on the panel surface.
Rectangle {
    id: card
    property string title
    property string icon
    property color tint: Theme.indigo
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Theme.alpha(Theme.windowBackground, 0.5)
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.3)

    Column {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 10
        Row {
            spacing: 6
            Icon {
                name: card.icon
                size: Theme.fontCaption2
                color: card.tint
            }
            Text {
                text: card.title.toUpperCase()
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontCaption2
                font.family: Theme.fontFamily
                font.weight: Font.DemiBold
                font.letterSpacing: 0.4
                color: Theme.secondaryLabel
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: 6
        }
    }
}
