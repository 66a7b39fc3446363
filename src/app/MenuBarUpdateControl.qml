import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.App
import Tanvo.Views

// The update row and, for 2.5 s after a check, its outcome.
ColumnLayout {
    id: control
    objectName: "panelUpdateControl"
    property alias viewModel: update
    spacing: 0

    UpdateControlViewModel {
        id: update
    }

    AbstractButton {
        id: row
        objectName: "updateRow"
        Layout.fillWidth: true
        enabled: update.isEnabled
        leftPadding: Theme.spacingLarge
        rightPadding: Theme.spacingLarge
        topPadding: Theme.spacingCompact
        bottomPadding: Theme.spacingCompact
        onClicked: update.updateButtonAction()
        contentItem: RowLayout {
            spacing: Theme.spacingMedium
            Icon {
                name: update.icon
                size: Theme.fontBody
                color: Theme.label
                RotationAnimation on rotation {
                    running: update.isRotating
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                }
            }
            Text {
                objectName: "updateRowTitle"
                textFormat: Text.PlainText
                text: update.title
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                color: row.enabled ? Theme.label : Theme.secondaryLabel
            }
            Item { Layout.fillWidth: true }
            Text {
                visible: update.trailingIndicator === "percentage"
                textFormat: Text.PlainText
                text: update.percentageText
                font.family: "monospace"
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryText
            }
            BusyIndicator {
                visible: update.trailingIndicator === "spinner"
                running: visible
                implicitWidth: 14
                implicitHeight: 14
            }
        }
    }
    RowLayout {
        objectName: "updateStatusLine"
        visible: update.hasStatusMessage
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        Layout.topMargin: Theme.spacingSmall
        Layout.bottomMargin: Theme.spacingSmall
        spacing: Theme.spacingCompact
        Icon {
            objectName: "updateStatusSymbol"
            name: update.statusSymbol
            size: Theme.fontCaption
            color: Theme.secondaryText
        }
        Text {
            objectName: "updateStatusText"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: update.statusMessage
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryText
        }
    }
}
