import QtQuick
import Tanvo.Views

// The recording dot: red over a growing, fading red halo while recording; a plain orange dot
// while paused.
Item {
    id: pulse
    property bool isPaused: false

    implicitWidth: pulse.isPaused ? 10 : 16
    implicitHeight: implicitWidth

    Rectangle {
        id: halo
        objectName: "recordingHalo"
        anchors.centerIn: parent
        width: 16
        height: 16
        radius: 8
        visible: !pulse.isPaused
        color: Theme.alpha(Theme.systemRed, 0.3)
        // Once a second it grows from 16 to 22.4 pixels while fading out, then starts again.
        SequentialAnimation on scale {
            loops: Animation.Infinite
            running: halo.visible
            NumberAnimation { from: 1.0; to: 1.4; duration: 1000; easing.type: Easing.InOutQuad }
        }
        SequentialAnimation on opacity {
            loops: Animation.Infinite
            running: halo.visible
            NumberAnimation { from: 0.6; to: 0; duration: 1000; easing.type: Easing.InOutQuad }
        }
    }
    Rectangle {
        objectName: "recordingDot"
        anchors.centerIn: parent
        width: 10
        height: 10
        radius: 5
        color: pulse.isPaused ? Theme.systemOrange : Theme.systemRed
    }
}
