import QtQuick
import Tanvo.Views

// One permission: its symbol (in a column 28 points wide, so titles line up), the title above
// the explanation, and a green check mark once granted, otherwise a small button that asks.
Item {
    id: row
    property string icon
    property string title
    property string subtitle
    property bool isGranted
    property string actionTitle
    readonly property bool isHovering: hover.hovered
    signal request()

    height: Math.max(texts.height, trailing.height) + 28

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.alpha(Theme.white, row.isHovering ? 0.12 : 0.06)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
    Icon {
        x: 14
        width: 28
        anchors.verticalCenter: parent.verticalCenter
        name: row.icon
        size: Theme.fontTitle3 + 3
        color: Theme.alpha(Theme.white, 0.8)
    }
    Column {
        id: texts
        x: 14 + 28 + 14
        anchors.verticalCenter: parent.verticalCenter
        width: trailing.x - x - 14
        spacing: 2
        OnboardingLabel {
            objectName: "permissionTitle"
            width: parent.width
            text: row.title
            font.weight: Font.Medium
        }
        OnboardingLabel {
            objectName: "permissionSubtitle"
            width: parent.width
            text: row.subtitle
            opacityLevel: 0.5
            font.pixelSize: Theme.fontCaption + 1
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: trailing
        x: row.width - 14 - width
        anchors.verticalCenter: parent.verticalCenter
        width: row.isGranted ? grantedMark.implicitWidth : requestButton.implicitWidth
        height: row.isGranted ? grantedMark.implicitHeight : requestButton.implicitHeight
        Icon {
            id: grantedMark
            objectName: "grantedMark"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: row.isGranted
            name: "checkmark.circle.fill"
            size: Theme.fontBody + 3
            color: Theme.systemGreen
        }
        SmallPushButton {
            id: requestButton
            objectName: "permissionButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: !row.isGranted
            text: row.actionTitle
            onClicked: row.request()
        }
    }
    HoverHandler { id: hover }
}
