import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A borderless button whose label (a small symbol and a caption) sits on a filled rounded
// rectangle: the actions of a card's header.
AbstractButton {
    id: button
    property string symbol
    property string label
    property color fill: Theme.cardBackground
    property color foreground: Theme.secondaryLabel
    property int sidePadding: 8

    hoverEnabled: true
    leftPadding: button.sidePadding
    rightPadding: button.sidePadding
    topPadding: 4
    bottomPadding: 4
    opacity: button.pressed ? 0.75 : 1.0
    contentItem: Row {
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: button.symbol
            size: Theme.fontCaption2
            color: button.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.Medium
            color: button.foreground
        }
    }
    background: Rectangle {
        radius: 6
        color: button.fill
    }
}
