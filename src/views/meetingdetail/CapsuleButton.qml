import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A small capsule button of the transcript header: symbol and title in the tint, on the tint
// at 12 % with a 22 % outline.
AbstractButton {
    id: capsule
    property string title
    property string symbol
    property color tint: Theme.indigo

    hoverEnabled: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    opacity: capsule.enabled ? 1.0 : 0.45

    contentItem: Row {
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: capsule.symbol
            size: Theme.fontCaption
            color: capsule.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: capsule.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.DemiBold
            color: capsule.tint
        }
    }
    background: Rectangle {
        radius: height / 2
        color: Theme.alpha(capsule.tint, 0.12)
        border.width: 0.6
        border.color: Theme.alpha(capsule.tint, 0.22)
    }
}
