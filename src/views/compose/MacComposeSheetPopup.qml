import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Compose

// The compose sheet presented modally over a page, fresh for every presentation. A presenter
// sets the origin ("global" from the Today view, "project" or "client" with the record's id and
// name from their detail pages) and calls `open()`; the sheet's close requests hide it.
Popup {
    id: presentation
    objectName: "composeSheetPopup"
    property string originKind: "global"
    property string originID
    property string originName

    anchors.centerIn: parent
    width: 760
    height: 640
    modal: true
    // A sheet takes the keyboard: its first field gets the typing.
    focus: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    // Typing starts in the sheet's first field.
    onOpened: FirstField.focus(presentation.contentItem)
    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.windowBackground
        border.width: 0.5
        border.color: Theme.border
    }
    contentItem: Loader {
        active: presentation.visible
        sourceComponent: MacComposeSheet {
            originKind: presentation.originKind
            originID: presentation.originID
            originName: presentation.originName
            onClose: presentation.close()
        }
    }
}
