import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// One summary tone: its label in a capsule that takes the width offered, filled and outlined
// when chosen, brighter under the pointer. A click, or Space, Return or Enter once Tab has
// reached it, runs `selected`.
AbstractButton {
    id: chip
    property string label
    property bool isSelected
    readonly property bool isHovering: hover.hovered
    signal selected()

    topPadding: 10
    bottomPadding: 10
    leftPadding: 12
    rightPadding: 12
    onClicked: chip.selected()

    background: Rectangle {
        radius: height / 2
        color: Theme.alpha(Theme.white, chip.isSelected ? 0.22 : chip.isHovering ? 0.12 : 0.06)
        border.width: 1
        border.color: chip.isSelected ? Theme.alpha(Theme.white, 0.5) : "transparent"
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
    contentItem: OnboardingLabel {
        objectName: "toneLabel"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: chip.label
        opacityLevel: chip.isSelected ? 1.0 : 0.65
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
}
