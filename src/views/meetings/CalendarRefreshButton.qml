import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The round calendar refresh button; a small spinner replaces the arrow while a refresh runs, and
// the button then takes no clicks.
AbstractButton {
    id: button
    property bool isRefreshing: false

    enabled: !button.isRefreshing
    hoverEnabled: true
    implicitWidth: 22
    implicitHeight: 22
    ToolTip.visible: button.hovered && Window.window !== null
    ToolTip.text: "Refresh calendar events"

    background: Rectangle {
        radius: width / 2
        color: Theme.alpha(Theme.sky, 0.12)
    }
    contentItem: Item {
        BusyIndicator {
            objectName: "refreshSpinner"
            anchors.centerIn: parent
            width: 22
            height: 22
            scale: 0.7
            visible: button.isRefreshing
            running: button.isRefreshing
        }
        Icon {
            objectName: "refreshArrow"
            anchors.centerIn: parent
            visible: !button.isRefreshing
            name: "arrow.clockwise"
            size: 12
            color: Theme.sky
        }
    }
}
