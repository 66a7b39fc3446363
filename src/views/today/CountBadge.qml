import QtQuick
import Tanvo.Views

// A small capsule of white semibold text on a tint ("2 overdue").
Rectangle {
    id: badge
    property string text
    property color tint: Theme.rose

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: badge.tint
    Text {
        id: label
        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        font.weight: Font.DemiBold
        color: Theme.white
    }
}
