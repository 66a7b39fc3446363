import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Ledger

// The meeting, project or client of a decision card: a small symbol and one line of text in the
// chip's colour (project and client in medium weight).
RowLayout {
    id: chip
    property string symbol
    property string label
    property color tint: Theme.tertiaryLabel
    property bool emphasized: true

    spacing: 3
    Icon {
        name: chip.symbol
        size: Theme.fontCaption2 - 1
        color: chip.tint
    }
    Text {
        objectName: "chipText"
        Layout.fillWidth: true
        text: chip.label
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        font.weight: chip.emphasized ? Font.Medium : Font.Normal
        color: chip.tint
    }
}
