import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// What an analysis section shows with nothing to list: a thin symbol, a title and a message.
ColumnLayout {
    id: empty
    property string icon
    property string title
    property string message
    spacing: 6

    Icon {
        Layout.alignment: Qt.AlignHCenter
        name: empty.icon
        size: 40
        font.weight: Font.Light
        color: Theme.secondaryLabel
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: empty.title
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontTitle3
        font.weight: Font.DemiBold
        color: Theme.label
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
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
