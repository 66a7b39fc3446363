import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// What an analysis section shows with nothing to list: a thin symbol, a title and a message,
// centred across the width it is given (each piece fills it, so the stack can be stretched).
ColumnLayout {
    id: empty
    property string icon
    property string title
    property string message
    spacing: 6

    Icon {
        Layout.fillWidth: true
        name: empty.icon
        size: 40
        font.weight: Font.Light
        color: Theme.alpha(Theme.secondaryLabel, 0.5)
    }
    Text {
        Layout.fillWidth: true
        text: empty.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontTitle3
        font.weight: Font.DemiBold
        color: Theme.label
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: true
        Layout.maximumWidth: 380
        text: empty.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSubheadline
        color: Theme.secondaryLabel
    }
}
