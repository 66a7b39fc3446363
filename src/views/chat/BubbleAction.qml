import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A small action under a message bubble: a symbol on a rounded square that fills on hover, with
// its tooltip.
AbstractButton {
    id: action
    property string symbol
    property string tooltip

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    padding: 5
    ToolTip.visible: action.hovered && action.tooltip.length > 0 && Window.window !== null
    ToolTip.text: action.tooltip
    ToolTip.delay: 600

    contentItem: Icon {
        name: action.symbol
        size: Theme.fontCaption2
        color: Theme.secondaryLabel
    }
    background: Rectangle {
        radius: 5
        color: action.hovered ? Theme.cardBackground : "transparent"
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
}
