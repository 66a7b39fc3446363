import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tanvo.Views
import Tanvo.Views.Models

// The model manager presented as a sheet over its window, at least 500 × 400; only its "Done"
// (or Escape) closes it. A fresh manager (empty search) for every opening.
Popup {
    id: sheet
    objectName: "modelManagerSheet"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.max(500, Math.min(parent ? parent.width - 80 : 560, 620))
    height: Math.max(400, Math.min(parent ? parent.height - 80 : 520, 640))
    modal: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    background: Rectangle { radius: 12; color: Theme.windowBackground; border.width: 0.5; border.color: Theme.border }
    T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.25) }
    contentItem: Loader {
        active: sheet.visible
        sourceComponent: MacModelManagerView { onDone: sheet.close() }
    }
}
