import QtQuick
import Tanvo.Views

// One capability of the application: a coloured symbol above the title and a short description
// (at most three lines). It takes the whole width offered and brightens and grows a little
// under the pointer; it has no action.
Item {
    id: card
    property string icon
    property string title
    property string subtitle
    property color color: Theme.white
    readonly property bool isHovering: hover.hovered

    implicitWidth: 148
    implicitHeight: column.height + 40
    scale: isHovering ? 1.03 : 1.0
    Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.alpha(Theme.white, card.isHovering ? 0.12 : 0.08)
        Behavior on color { ColorAnimation { duration: 300 } }
    }
    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 14
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: card.icon
            size: 28
            color: card.color
        }
        Column {
            width: parent.width
            spacing: 6
            OnboardingLabel {
                objectName: "featureTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: card.title
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            OnboardingLabel {
                objectName: "featureSubtitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: card.subtitle
                opacityLevel: 0.5
                font.pixelSize: Theme.fontCaption + 1
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
    }
    HoverHandler { id: hover }
}
