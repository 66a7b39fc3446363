import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// One appearance choice: a large symbol above the title in a card 140 points wide, brighter and
// outlined when it is the current choice. A click anywhere on the card, or Space, Return or
// Enter once Tab has reached it, runs `selected`.
AbstractButton {
    id: card
    property string title
    property string symbol
    property bool isSelected
    readonly property bool isHovering: hover.hovered
    signal selected()

    implicitWidth: 140
    padding: 24
    scale: isHovering ? 1.03 : 1.0
    Behavior on scale { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
    onClicked: card.selected()

    background: Rectangle {
        radius: 16
        color: Theme.alpha(Theme.white, card.isSelected ? 0.2 : 0.06)
        border.width: 2
        border.color: card.isSelected ? Theme.alpha(Theme.white, 0.5) : "transparent"
    }
    contentItem: Column {
        spacing: 12
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: card.symbol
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
}
