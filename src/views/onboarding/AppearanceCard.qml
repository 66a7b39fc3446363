import QtQuick
import Tanvo.Views

// One appearance choice: a large symbol above the title in a card 140 points wide, brighter and
// outlined when it is the current choice. A click anywhere on the card runs `selected`.
Item {
    id: card
    property string title
    property string icon
    property bool isSelected
    readonly property bool isHovering: hover.hovered
    signal selected()

    implicitWidth: 140
    implicitHeight: column.implicitHeight + 48
    scale: isHovering ? 1.03 : 1.0
    Behavior on scale { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.alpha(Theme.white, card.isSelected ? 0.2 : 0.06)
        border.width: 2
        border.color: card.isSelected ? Theme.alpha(Theme.white, 0.5) : "transparent"
    }
    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: card.icon
            size: 32
            color: Theme.white
        }
        OnboardingLabel {
            objectName: "appearanceTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.title
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler { onTapped: card.selected() }
}
