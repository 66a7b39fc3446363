import QtQuick
import QtQuick.Controls.Basic
import Tanvo.App
import Tanvo.Views
import Tanvo.Views.Settings

// The settings window: the settings view at its fixed size.
ThemedApplicationWindow {
    objectName: "settings"
    title: "Settings"
    width: 720
    height: 600
    minimumWidth: 720
    maximumWidth: 720
    minimumHeight: 600
    maximumHeight: 600
    color: Theme.windowBackground

    MacSettingsView {
        anchors.fill: parent
        appIconSource: "image://tanvo/app"
    }
}
