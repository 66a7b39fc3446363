import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// A form row: the label at the leading edge, the control at the trailing edge.
RowLayout {
    id: row
    property string label
    default property alias control: trailing.data

    Layout.fillWidth: true
    spacing: Theme.spacingLarge
    Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        text: row.label
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        color: Theme.label
    }
    RowLayout {
        id: trailing
        spacing: Theme.spacingMedium
    }
}
