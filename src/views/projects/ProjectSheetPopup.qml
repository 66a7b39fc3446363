import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tanvo.Views
import Tanvo.Views.Projects

// A modal sheet of the project views: shown while `shown` is true, with a fresh copy of
// `sheet` for every presentation. Escape or a click outside asks to close through `dismissed`;
// the presenting view clears its flag.
Popup {
    id: popup
    property bool shown: false
    property Component sheet
    readonly property Item content: loader.item
    signal dismissed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // A sheet takes the keyboard: its first field gets the typing.
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    width: loader.item ? Math.min(loader.item.implicitWidth, parent ? parent.width - 40 : 10000) : 0
    height: loader.item ? Math.min(loader.item.implicitHeight, parent ? parent.height - 40 : 10000) : 0
    visible: popup.shown
    onClosed: if (popup.shown) popup.dismissed()
    // Typing starts in the sheet's first field, once both the popup and its sheet are there
    // (either can come first).
    onOpened: FirstField.focus(loader.item)
    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.windowBackground
        border.width: 0.5
        border.color: Theme.border
    }
    T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.25) }
    contentItem: Loader {
        id: loader
        active: popup.shown
        sourceComponent: popup.sheet
        onLoaded: if (popup.opened) FirstField.focus(loader.item)
    }
}
