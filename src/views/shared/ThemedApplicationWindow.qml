import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// An application window in the theme: its background and the palette its controls take their
// colours from (menu bar, menus, buttons, fields, tooltips) follow the light or dark look, and
// the control that the keyboard brings the focus to is ringed.
ApplicationWindow {
    color: Theme.windowBackground
    palette.window: Theme.paletteColors.window
    palette.windowText: Theme.paletteColors.windowText
    palette.base: Theme.paletteColors.base
    palette.alternateBase: Theme.paletteColors.alternateBase
    palette.text: Theme.paletteColors.text
    palette.placeholderText: Theme.paletteColors.placeholderText
    palette.button: Theme.paletteColors.button
    palette.buttonText: Theme.paletteColors.buttonText
    palette.brightText: Theme.paletteColors.brightText
    palette.toolTipBase: Theme.paletteColors.toolTipBase
    palette.toolTipText: Theme.paletteColors.toolTipText
    palette.highlight: Theme.paletteColors.highlight
    palette.highlightedText: Theme.paletteColors.highlightedText
    palette.link: Theme.paletteColors.link
    palette.light: Theme.paletteColors.light
    palette.midlight: Theme.paletteColors.midlight
    palette.mid: Theme.paletteColors.mid
    palette.dark: Theme.paletteColors.dark
    palette.shadow: Theme.paletteColors.shadow

    // Where keyboard focus is, over everything the window shows: on the scene's root, above the
    // overlay that holds the popups.
    KeyboardFocusRing { parent: Window.contentItem }
}
