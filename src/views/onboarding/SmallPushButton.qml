import QtQuick
import Tanvo.Views

// A small push button on the dark first-run backdrop (the permission rows' requests).
Rectangle {
    id: button
    property string text
    signal clicked()

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: 5
    color: Theme.alpha(Theme.white, pressArea.pressed ? 0.24 : hover.hovered ? 0.18 : 0.12)
    border.width: 1
    border.color: Theme.alpha(Theme.white, 0.16)

    OnboardingLabel {
        id: label
        anchors.centerIn: parent
        text: button.text
        opacityLevel: 0.9
        font.pixelSize: Theme.fontCaption + 1
        font.weight: Font.Medium
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    MouseArea {
        id: pressArea
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
