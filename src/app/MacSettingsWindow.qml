import QtQuick
import QtQuick.Controls.Basic
import Tanvo.App
import Tanvo.Views

// The settings window; its tabs arrive with the settings view.
ApplicationWindow {
    objectName: "settings"
    title: "Settings"
    width: 640
    height: 480
    color: Theme.windowBackground

    SectionPlaceholderView {
        anchors.fill: parent
        title: "Settings"
    }
}
