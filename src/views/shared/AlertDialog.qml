import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Tanvo.Views

// A modal alert over its window: a title, a message and up to two buttons, the cancel one
// bound to Escape and the main one, the default button, to Return. `accepted` runs for the main
// button (drawn red when `destructive`), `rejected` for "Cancel" and any other dismissal.
Dialog {
    id: alert
    property string titleText
    property string message
    property string acceptText: "OK"
    property string cancelText: "Cancel"
    property bool destructive: false
    property bool showsCancel: true

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 300
    padding: Theme.spacingXLarge
    closePolicy: Popup.CloseOnEscape
    background: Rectangle {
        radius: 12
        color: Theme.cardBackground
        border.width: 0.5
        border.color: Theme.border
    }
    T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.25) }

    contentItem: ColumnLayout {
        spacing: Theme.spacingLarge
        Text {
            objectName: "alertTitle"
            Layout.fillWidth: true
            text: alert.titleText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.Bold
            color: Theme.label
        }
        Text {
            objectName: "alertMessage"
            Layout.fillWidth: true
            visible: alert.message.length > 0
            text: alert.message
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption + 1
            color: Theme.secondaryLabel
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingMedium
            ThemedButton {
                objectName: "alertCancel"
                Layout.fillWidth: true
                visible: alert.showsCancel
                label: alert.cancelText
                onClicked: alert.reject()
            }
            ThemedButton {
                objectName: "alertAccept"
                Layout.fillWidth: true
                label: alert.acceptText
                style: "prominent"
                isDefault: true
                // The destructive red deepened just enough for its white label to read.
                tint: alert.destructive ? Theme.readableFill(Theme.systemRed) : Theme.indigo
                onClicked: alert.accept()
            }
        }
    }
}
