import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A page or sheet whose standard controls (buttons, text fields, pickers, menus) take the
// theme's light or dark colours through the palette they inherit.
Pane {
    id: pane
    property color fill: Theme.windowBackground
    property real radius: 0

    padding: 0
    palette.window: Theme.windowBackground
    palette.windowText: Theme.label
    palette.base: Theme.cardBackground
    palette.alternateBase: Theme.windowBackground
    palette.text: Theme.label
    palette.placeholderText: Theme.tertiaryLabel
    palette.button: Theme.selectionFill
    palette.buttonText: Theme.label
    palette.brightText: Theme.white
    palette.highlight: Theme.sky
    palette.highlightedText: Theme.white
    palette.light: Theme.cardBackground
    palette.midlight: Theme.divider
    palette.mid: Theme.border
    palette.dark: Theme.secondaryLabel
    palette.shadow: Theme.alpha(Theme.label, 0.3)
    palette.toolTipBase: Theme.cardBackground
    palette.toolTipText: Theme.label

    background: Rectangle {
        color: pane.fill
        radius: pane.radius
    }
}
