import QtQuick
import QtQuick.Controls.Basic
import Tanvo.App
import Tanvo.Views

// Frees the local model from memory.
AbstractButton {
    id: button
    objectName: "unloadModelButton"
    hoverEnabled: true
    enabled: status.canUnload
    ToolTip.visible: button.hovered && Window.window !== null
    ToolTip.text: status.unloadTooltip
    onClicked: status.unload()
    scale: button.hovered && status.canUnload ? 1.08 : 1.0
    Behavior on scale { SpringAnimation { spring: 4; damping: 0.3 } }

    ModelStatusViewModel {
        id: status
    }
    contentItem: Icon {
        name: "eject.circle"
        size: Theme.fontBody + 3
        color: !status.canUnload ? Theme.alpha(Theme.secondaryLabel, 0.45)
             : button.hovered ? Theme.systemRed : Theme.secondaryLabel
    }
}
