import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// A wrapping caption under a control: caption size, secondary colour, plain text.
Text {
    Layout.fillWidth: true
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontCaption
    color: Theme.secondaryLabel
}
