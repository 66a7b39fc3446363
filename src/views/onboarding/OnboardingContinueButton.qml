import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The forward button of the flow: the title in black on a white rounded plate that grows a
// little and glows while the pointer is over it. It is never disabled; Tab reaches it, and
// Space, Return and Enter press it as a click does.
AbstractButton {
    id: button
    property string title
    readonly property bool isHovering: hover.hovered

    leftPadding: 32
    rightPadding: 32
    topPadding: 12
    bottomPadding: 12
    scale: isHovering ? 1.04 : 1.0
    Behavior on scale { NumberAnimation { duration: 250; easing.type: Easing.OutBack } }

    background: Rectangle {
        radius: 10
        color: Theme.white
        // The plate's glow, behind it: brighter and wider under the pointer.
        Rectangle {
            z: -1
            anchors.centerIn: parent
            width: parent.width + (button.isHovering ? 16 : 6)
            height: parent.height + (button.isHovering ? 16 : 6)
            radius: parent.radius + (button.isHovering ? 8 : 3)
            color: Theme.alpha(Theme.white, button.isHovering ? 0.18 : 0.05)
            Behavior on width { NumberAnimation { duration: 250 } }
            Behavior on height { NumberAnimation { duration: 250 } }
        }
    }
    contentItem: Text {
        objectName: "continueButtonTitle"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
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
}
