import QtQuick
import QtQuick.Controls.Basic
import Tanvo.App
import Tanvo.Views

// Opens the settings window.
AbstractButton {
    id: button
    objectName: "settingsButton"
    hoverEnabled: true
    ToolTip.visible: button.hovered && Window.window !== null
    ToolTip.text: "Settings (" + KeyHints.text("Ctrl+,") + ")"
    onClicked: AppShell.openSettingsWindow()

    contentItem: Icon {
        name: "gearshape"
        size: Theme.fontBody + 3
        color: button.hovered ? Theme.label : Theme.secondaryLabel
        rotation: button.hovered ? 30 : 0
        scale: button.hovered ? 1.1 : 1.0
        Behavior on rotation { SpringAnimation { spring: 3; damping: 0.25 } }
        Behavior on scale { SpringAnimation { spring: 3; damping: 0.25 } }
    }
}
