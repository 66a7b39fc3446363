pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views

// The waiting row of a conversation: a tinted badge with "sparkles", three dots of which the
// first and the third rise and sink in turn (the middle one stays), and an optional caption that
// fades in and out. The dots move between their places at phase 0 (the first raised) and at
// phase 2 (the third raised).
Row {
    id: indicator
    objectName: "thinkingIndicator"
    property string label
    property color tint: Theme.indigo
    property real phase: 0

    spacing: 12

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        radius: 14
        color: Theme.alpha(indicator.tint, 0.15)
        Icon {
            anchors.centerIn: parent
            name: "sparkles"
            size: Theme.fontCaption
            color: indicator.tint
        }
    }
    Row {
        id: dots
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        height: 14
        Repeater {
            model: 3
            delegate: Rectangle {
                required property int index
                objectName: "thinkingDot"
                width: 6
                height: 6
                radius: 3
                y: 5 - 4 * (index === 0 ? 1 - indicator.phase / 2 : index === 2 ? indicator.phase / 2 : 0)
                color: Theme.alpha(indicator.tint, 0.5)
            }
        }
    }
    Text {
        objectName: "thinkingLabel"
        anchors.verticalCenter: parent.verticalCenter
        visible: opacity > 0
        opacity: indicator.label.length > 0 ? 1 : 0
        text: indicator.label
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.secondaryLabel
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    }

    // From 0 to 2 and back, 0.4 s each way, as long as the row is shown.
    SequentialAnimation on phase {
        running: indicator.visible
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 2; duration: 400; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 2; to: 0; duration: 400; easing.type: Easing.InOutQuad }
    }
}
