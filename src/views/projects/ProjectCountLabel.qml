import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// A small label of the project views: a symbol and a title in one tint, at caption-2 size.
Row {
    id: label
    property string symbol
    property string title
    property color tint: Theme.secondaryLabel
    property int size: Theme.fontCaption2

    spacing: 3
    Icon {
        anchors.verticalCenter: parent.verticalCenter
        name: label.symbol
        size: label.size
        color: label.tint
    }
    Text {
        objectName: "countTitle"
        anchors.verticalCenter: parent.verticalCenter
        text: label.title
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: label.size
        color: label.tint
    }
}
