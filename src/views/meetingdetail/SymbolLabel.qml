import QtQuick
import Tanvo.Views

// A symbol followed by a text on one line, in one colour.
Row {
    id: label
    property string symbol
    property string text
    property color color: Theme.secondaryLabel
    property int size: Theme.fontCaption
    property int weight: Font.Normal
    spacing: 4

    Icon {
        anchors.verticalCenter: parent.verticalCenter
        name: label.symbol
        size: label.size
        color: label.color
    }
    Text {
        objectName: "symbolLabelText"
        anchors.verticalCenter: parent.verticalCenter
        text: label.text
        textFormat: Text.PlainText
        maximumLineCount: 1
        font.family: Theme.fontFamily
        font.pixelSize: label.size
        font.weight: label.weight
        color: label.color
    }
}
