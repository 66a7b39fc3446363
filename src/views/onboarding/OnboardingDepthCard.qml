import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// One summary depth: its symbol, label and description (at most three lines, in a frame at
// least 32 points tall), filled and outlined when chosen; it grows a little under the pointer.
// A click, or Space, Return or Enter once Tab has reached it, runs `selected`.
AbstractButton {
    id: card
    property string label
    property string descriptionText
    property string symbol
    property bool isSelected
    readonly property bool isHovering: hover.hovered
    signal selected()

    implicitWidth: 150
    padding: 12
    scale: isHovering ? 1.02 : 1.0
    Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    onClicked: card.selected()

    background: Rectangle {
        radius: 12
        color: Theme.alpha(Theme.white, card.isSelected ? 0.18 : 0.06)
        border.width: 1.5
        border.color: card.isSelected ? Theme.alpha(Theme.white, 0.5) : "transparent"
    }
    contentItem: Column {
        spacing: 8
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: card.symbol
            size: 22
            color: Theme.alpha(Theme.white, card.isSelected ? 1.0 : 0.55)
        }
        OnboardingLabel {
            objectName: "depthLabel"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.label
            font.weight: Font.Medium
        }
        Item {
            width: parent.width
            height: Math.max(32, description.height)
            OnboardingLabel {
                id: description
                objectName: "depthDescription"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: card.descriptionText
                opacityLevel: 0.55
                font.pixelSize: Theme.fontCaption2
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
}
