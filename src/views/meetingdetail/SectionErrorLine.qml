import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// A failed run's message in red, shown verbatim while there is one.
Text {
    Layout.fillWidth: true
    Layout.leftMargin: 8
    Layout.rightMargin: 8
    visible: text.length > 0
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontCaption
    color: Theme.systemRed
}
