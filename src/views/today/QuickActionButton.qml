import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A quick action tile: the symbol in a tinted circle, the title over its explanation, and a
// chevron. Hovering raises the fill and the border; a click runs the action.
AbstractButton {
    id: control
    property string title
    property string subtitle
    property string systemImage
    property color accent: Theme.indigo
    readonly property bool isHovering: control.hovered

    hoverEnabled: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    implicitWidth: 340
    implicitHeight: Math.max(32, texts.implicitHeight) + control.topPadding + control.bottomPadding

    background: Rectangle {
        objectName: "quickActionBackground"
        radius: 10
        color: Theme.alpha(Theme.cardBackground, control.isHovering ? 1 : 0.6)
        border.width: 0.5
        border.color: Theme.alpha(Theme.border, control.isHovering ? 0.7 : 0.3)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
    contentItem: Item {
        implicitHeight: Math.max(32, texts.implicitHeight)
        Rectangle {
            id: badge
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 16
            color: Theme.alpha(control.accent, 0.18)
            Icon {
                anchors.centerIn: parent
                name: control.systemImage
                size: 14
                font.weight: Font.DemiBold
                color: control.accent
            }
        }
        Column {
            id: texts
            anchors.left: badge.right
            anchors.leftMargin: 12
            anchors.right: chevron.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Text {
                objectName: "quickActionTitle"
                width: parent.width
                text: control.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.Medium
                color: Theme.label
            }
            Text {
                width: parent.width
                text: control.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
        Icon {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.right"
            size: Theme.fontCaption2
            color: Theme.tertiaryLabel
        }
    }
}
