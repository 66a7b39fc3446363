import QtQuick
import Tanvo.Views

// One summary tone: its label in a capsule that takes the width offered, filled and outlined
// when chosen, brighter under the pointer.
Item {
    id: chip
    property string label
    property bool isSelected
    readonly property bool isHovering: hover.hovered
    signal selected()

    implicitHeight: text.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.alpha(Theme.white, chip.isSelected ? 0.22 : chip.isHovering ? 0.12 : 0.06)
        border.width: 1
        border.color: chip.isSelected ? Theme.alpha(Theme.white, 0.5) : "transparent"
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
    OnboardingLabel {
        id: text
        objectName: "toneLabel"
        anchors.centerIn: parent
        text: chip.label
        opacityLevel: chip.isSelected ? 1.0 : 0.65
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler { onTapped: chip.selected() }
}
