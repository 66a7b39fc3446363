import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Tanvo.Views

// The empty state of a list or section: a symbol on a soft halo of the accent colour, a title, a
// centred subtitle and, when both an action title and an action are given, a call-to-action
// button. It animates in once, shortly after it first comes on screen. Callers give it a frame.
Item {
    id: panel
    property string icon
    property string title
    property string subtitle
    // Both needed for the button.
    property string actionTitle
    property var action: null
    property color accentColor: Theme.sky
    // False until the panel has been on screen for a moment; never reset.
    property bool appeared: false
    readonly property bool hasButton: panel.actionTitle.length > 0 && typeof panel.action === "function"

    implicitWidth: 380
    implicitHeight: content.implicitHeight

    Timer {
        interval: 100
        running: true
        onTriggered: panel.appeared = true
    }

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 24

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96
            height: 96
            Shape {
                objectName: "emptyStateHalo"
                anchors.fill: parent
                scale: panel.appeared ? 1.0 : 0.7
                Behavior on scale { NumberAnimation { duration: 600; easing.type: Easing.OutBack; easing.overshoot: 0.6 } }
                ShapePath {
                    strokeColor: "transparent"
                    fillGradient: RadialGradient {
                        centerX: 48; centerY: 48; centerRadius: 50
                        focalX: 48; focalY: 48; focalRadius: 0
                        GradientStop { position: 0; color: Theme.alpha(panel.accentColor, 0.15) }
                        GradientStop { position: 1; color: Theme.alpha(panel.accentColor, 0.03) }
                    }
                    PathAngleArc { centerX: 48; centerY: 48; radiusX: 48; radiusY: 48; startAngle: 0; sweepAngle: 360 }
                }
            }
            Icon {
                objectName: "emptyStateIcon"
                anchors.centerIn: parent
                name: panel.icon
                size: 36
                font.weight: Font.Light
                color: panel.accentColor
                scale: panel.appeared ? 1.0 : 0.5
                opacity: panel.appeared ? 1 : 0
                Behavior on scale { NumberAnimation { duration: 600; easing.type: Easing.OutBack; easing.overshoot: 0.6 } }
                Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
            }
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            opacity: panel.appeared ? 1 : 0
            transform: Translate { y: panel.appeared ? 0 : 8; Behavior on y { NumberAnimation { duration: 600; easing.type: Easing.OutCubic } } }
            Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
            Text {
                objectName: "emptyStateTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: panel.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle3 + 2
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "emptyStateSubtitle"
                anchors.horizontalCenter: parent.horizontalCenter
                // At most 340 wide, and never wider than the panel (a narrow list column).
                width: Math.min(340, implicitWidth, Math.max(0, panel.width - 32))
                text: panel.subtitle
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: font.pixelSize + 6
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                color: Theme.secondaryLabel
            }
        }

        AbstractButton {
            id: button
            objectName: "emptyStateButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: panel.hasButton
            opacity: panel.appeared ? 1 : 0
            hoverEnabled: true
            leftPadding: 28
            rightPadding: 28
            topPadding: 11
            bottomPadding: 11
            scale: button.hovered ? 1.04 : 1.0
            Behavior on scale { NumberAnimation { duration: 250; easing.type: Easing.OutBack } }
            Behavior on opacity { NumberAnimation { duration: 500 } }
            onClicked: panel.action()
            contentItem: Text {
                text: panel.actionTitle
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline + 1
                font.weight: Font.Medium
                color: Theme.white
            }
            background: Item {
                // The shadow under the button, deeper while hovered.
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: button.hovered ? 4 : 2
                    anchors.bottomMargin: button.hovered ? -4 : -2
                    radius: 10
                    color: Theme.alpha(panel.accentColor, button.hovered ? 0.4 : 0.2)
                    opacity: 0.6
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: panel.accentColor
                }
            }
        }
    }
}
