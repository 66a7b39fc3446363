import QtQuick
import Tanvo.Views

// A section's caption: the symbol in its tint and the title upper-cased, semibold, tracked.
Row {
    id: header
    property string icon
    property color tint: Theme.secondaryLabel
    property string title

    spacing: 8
    Icon {
        anchors.verticalCenter: parent.verticalCenter
        name: header.icon
        size: Theme.fontCaption
        color: header.tint
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: header.title.toUpperCase()
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
        color: Theme.secondaryLabel
    }
}
