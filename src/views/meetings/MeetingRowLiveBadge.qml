import QtQuick
import Tanvo.Views

// The live pill of a row: a dot and a short label in the tint; while recording the dot pulses.
Rectangle {
    id: badge
    property string label
    property color tint: Theme.systemRed
    property bool pulsing: false

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 4
    radius: height / 2
    color: Theme.alpha(badge.tint, 0.14)
    border.width: 0.5
    border.color: Theme.alpha(badge.tint, 0.32)
    Accessible.name: badge.pulsing ? "Recording in progress" : "Processing recording"

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Rectangle {
            id: dot
            objectName: "liveDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: badge.tint
            SequentialAnimation on opacity {
                running: badge.pulsing
                loops: Animation.Infinite
                NumberAnimation { from: 1; to: 0.45; duration: 900; easing.type: Easing.InOutQuad }
                NumberAnimation { from: 0.45; to: 1; duration: 900; easing.type: Easing.InOutQuad }
            }
            SequentialAnimation on scale {
                running: badge.pulsing
                loops: Animation.Infinite
                NumberAnimation { from: 1; to: 0.85; duration: 900; easing.type: Easing.InOutQuad }
                NumberAnimation { from: 0.85; to: 1; duration: 900; easing.type: Easing.InOutQuad }
            }
        }
        Text {
            objectName: "liveLabel"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: badge.label
            font.family: Theme.fontFamily
            font.pixelSize: 9
            font.weight: Font.Black
            font.letterSpacing: 0.4
            color: badge.tint
        }
    }
}
