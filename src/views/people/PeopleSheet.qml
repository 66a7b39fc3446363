import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tanvo.Views

// A modal sheet over a people page. Its content is made anew on each opening, so every
// presentation starts from empty fields; Escape closes it.
Popup {
    id: sheet
    property Component content
    readonly property Item contentItemLoaded: loader.item

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // A sheet takes the keyboard: its first field gets the typing.
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    // Typing starts in the sheet's first field.
    onOpened: FirstField.focus(loader.item)
    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.windowBackground
        border.width: 0.5
        border.color: Theme.border
    }
    contentItem: Loader {
        id: loader
        active: sheet.opened || sheet.visible
        sourceComponent: sheet.content
    }
}
