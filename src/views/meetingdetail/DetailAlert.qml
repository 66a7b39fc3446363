import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tanvo.Views

// A modal alert: title, message (shown as it is) and a row of buttons, shown while `presented`.
// A button's click, or dismissing the alert, is reported; the owner decides what it changes.
// The filled default button answers Return, as a focused button does.
Popup {
    id: alert
    property string title
    property string message
    // Button titles, leading to trailing; `destructiveIndex` is drawn red, `defaultIndex` filled.
    property var buttons: ["OK"]
    property int defaultIndex: buttons.length - 1
    property int destructiveIndex: -1
    property bool presented: false
    signal buttonClicked(int index)
    signal dismissed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 380
    modal: true
    // It takes the keyboard from the control that asked for it: Escape dismisses it at once.
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    visible: alert.presented
    onClosed: if (alert.presented) alert.dismissed()

    background: Rectangle {
        radius: 12
        color: Theme.cardBackground
        border.width: 0.5
        border.color: Theme.border
    }
    // The content is made the first time the alert shows: a view holds several alerts (a list
    // may hold one a row), and few of them are ever shown.
    property bool contentWanted: false
    onAboutToShow: alert.contentWanted = true
    contentItem: Loader {
        active: alert.contentWanted
        sourceComponent: ColumnLayout {
            spacing: 12
            Text {
                objectName: "alertTitle"
                Layout.fillWidth: true
                text: alert.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "alertMessage"
                Layout.fillWidth: true
                visible: alert.message.length > 0
                text: alert.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                color: Theme.secondaryLabel
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                Repeater {
                    model: alert.buttons
                    AbstractButton {
                        id: button
                        required property string modelData
                        required property int index
                        objectName: "alertButton_" + button.modelData
                        readonly property bool isDefault: button.index === alert.defaultIndex
                        readonly property color tint: button.index === alert.destructiveIndex ? Theme.systemRed : Theme.indigo
                        readonly property color fill: Theme.readableFill(button.tint)
                        leftPadding: 14
                        rightPadding: 14
                        topPadding: 6
                        bottomPadding: 6
                        onClicked: alert.buttonClicked(button.index)
                        ButtonKeys { defaultButton: button.isDefault ? button : null }
                        contentItem: Text {
                            textFormat: Text.PlainText
                            text: button.modelData
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSubheadline
                            font.weight: Font.Medium
                            // At 4.5:1 on the button: white on the filled default (its fill
                            // deepened where white would not read), the tint darkened or
                            // lightened as far as the pale fill asks.
                            color: button.isDefault ? Theme.textOnFill(button.fill) : Theme.readableTint(button.tint, Theme.cardBackground)
                        }
                        background: Rectangle {
                            radius: 6
                            color: button.isDefault ? button.fill : Theme.alpha(button.tint, 0.1)
                        }
                    }
                }
            }
        }
    }
}
