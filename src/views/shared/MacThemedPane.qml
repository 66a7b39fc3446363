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
    palette.button: Theme.selectionFill
    palette.buttonText: Theme.label
    palette.brightText: Theme.white
    palette.highlight: Theme.sky
    palette.highlightedText: Theme.white
    palette.light: Theme.cardBackground
    palette.midlight: Theme.divider
    palette.mid: Theme.border
    palette.dark: Theme.secondaryLabel
    // The dim behind a modal sheet is drawn in this colour: black in both looks (the label colour
    // would dim a dark page with light grey).
    palette.shadow: Theme.alpha(Theme.black, 0.3)
    palette.toolTipBase: Theme.cardBackground
    palette.toolTipText: Theme.label

    // Set from script, not as `palette.placeholderText: …`: that role is a later revision of the
    // palette type, and Qt 6.4's type loader now and then checks it against the wrong revision and
    // refuses to load the pane ("not available due to component versioning").
    function applyPlaceholderColor() {
        pane.palette.placeholderText = Theme.tertiaryLabel
    }
    Component.onCompleted: applyPlaceholderColor()
    Connections {
        target: Theme
        function onIsDarkChanged() {
            pane.applyPlaceholderColor()
        }
    }

    background: Rectangle {
        color: pane.fill
        radius: pane.radius
    }
}
