import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A scroll bar whose handle stands out from the page or card under it (3:1, in both looks): the
// basic style draws it in a light grey at three quarters, which all but vanishes on a light
// card. It shows while the view scrolls, or always with the always-on policy.
ScrollBar {
    id: control

    contentItem: Rectangle {
        id: handle
        objectName: "scrollBarHandle"
        implicitWidth: control.interactive ? 6 : 2
        implicitHeight: control.interactive ? 6 : 2
        radius: width / 2
        color: control.pressed ? Qt.darker(Theme.scrollBarHandle, Theme.isDark ? 0.8 : 1.2) : Theme.scrollBarHandle
        opacity: 0
        states: State {
            name: "Shown"
            when: control.policy === ScrollBar.AlwaysOn || (control.active && control.size < 1.0)
            PropertyChanges { handle.opacity: 1 }
        }
        transitions: Transition {
            from: "Shown"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: handle; duration: 200; property: "opacity"; to: 0.0 }
            }
        }
    }
}
