pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views

// The five-bar microphone meter; the heights come computed from the level.
Item {
    id: meter
    property var barHeights: [4, 4, 4, 4, 4]

    implicitWidth: 24
    implicitHeight: 20

    Row {
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: 5
            Rectangle {
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: meter.barHeights[index] ?? 4
                radius: 1
                color: Theme.alpha(Theme.systemRed, 0.6)
                Behavior on height { NumberAnimation { duration: 100; easing.type: Easing.OutQuad } }
            }
        }
    }
}
