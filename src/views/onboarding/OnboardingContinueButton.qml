import QtQuick
import Tanvo.Views

// The forward button of the flow: the title in black on a white rounded plate that grows a
// little and glows while the pointer is over it. It is never disabled.
Item {
    id: button
    property string title
    readonly property bool isHovering: hover.hovered
    signal clicked()

    implicitWidth: label.implicitWidth + 64
    implicitHeight: label.implicitHeight + 24
    scale: isHovering ? 1.04 : 1.0
    Behavior on scale { NumberAnimation { duration: 250; easing.type: Easing.OutBack } }

    // The plate's glow: brighter and wider under the pointer.
    Rectangle {
        anchors.centerIn: plate
        width: plate.width + (button.isHovering ? 16 : 6)
        height: plate.height + (button.isHovering ? 16 : 6)
        radius: plate.radius + (button.isHovering ? 8 : 3)
        color: Theme.alpha(Theme.white, button.isHovering ? 0.18 : 0.05)
        Behavior on width { NumberAnimation { duration: 250 } }
        Behavior on height { NumberAnimation { duration: 250 } }
    }
    Rectangle {
        id: plate
        anchors.fill: parent
        radius: 10
        color: Theme.white
    }
    Text {
        id: label
        objectName: "continueButtonTitle"
        anchors.centerIn: parent
        text: button.title
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold
        color: Theme.black
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: button.clicked()
    }
}
