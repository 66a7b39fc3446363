import QtQuick
import Tanvo.Views

// The ring around the control that the keyboard brought the focus to, as every themed window
// lays it over itself: on the scene's root item, above the popups' overlay (z 1000001).
FocusRing {
    id: ring
    objectName: "keyboardFocusRing"
    z: 2000000
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: ring.ringRadius
        border.width: 2
        border.color: Theme.focusRing
    }
}
