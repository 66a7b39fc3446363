import QtQuick
import Tanvo.Views

// The header of a card of the client page: a symbol and the title in spaced capitals.
Row {
    id: cardHeader
    property string symbol
    property string title
    spacing: 6
    Icon {
        anchors.verticalCenter: parent.verticalCenter
        name: cardHeader.symbol
        size: Theme.fontCaption
        color: Theme.secondaryLabel
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: cardHeader.title.toUpperCase()
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        font.weight: Font.DemiBold
        font.letterSpacing: 0.8
        color: Theme.secondaryLabel
    }
}
