import QtQuick
import Tanvo.Views

// The record and stop buttons of the voice step: a symbol and a title in black on a white
// rounded plate; dimmed while disabled.
Item {
    id: button
    property string icon
    property string title
    property int horizontalPadding: 24
    signal clicked()

    implicitWidth: content.implicitWidth + 2 * horizontalPadding
    implicitHeight: content.implicitHeight + 20
    opacity: enabled ? 1.0 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.white
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: button.icon
            size: Theme.fontBody + 3
            color: Theme.black
        }
        Text {
            objectName: "voiceButtonTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            color: Theme.black
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
