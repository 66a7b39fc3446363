pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Settings

// The erase-everything sheet: what goes and what stays, the model files option, the typed
// confirmation, the erase's progress and afterwards what it removed.
ColumnLayout {
    id: sheet
    objectName: "eraseEverythingSheet"
    property alias viewModel: viewModel
    signal closeRequested()

    implicitWidth: 560
    spacing: 0
    focus: true

    EraseEverythingSheetModel {
        id: viewModel
        onCloseRequested: sheet.closeRequested()
    }

    component BulletList: ColumnLayout {
        id: bullets
        property string symbol
        property color tint
        property string heading
        property var lines: []
        Layout.fillWidth: true
        spacing: 8
        RowLayout {
            spacing: 8
            Icon { name: bullets.symbol; color: bullets.tint }
            Text {
                textFormat: Text.PlainText
                text: bullets.heading
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCallout + 1
                font.weight: Font.DemiBold
                color: Theme.label
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: bullets.lines
                delegate: RowLayout {
                    id: line
                    required property string modelData
                    Layout.fillWidth: true
                    spacing: 8
                    Text { Layout.alignment: Qt.AlignTop; text: "•"; color: bullets.tint; font.pixelSize: Theme.fontCallout + 1 }
                    Text {
                        Layout.fillWidth: true
                        text: line.modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCallout + 1
                        color: Theme.label
                    }
                }
            }
        }
    }

    SheetHeader {
        symbol: "exclamationmark.triangle.fill"
        tint: Theme.systemRed
        discOpacity: 0.12
        title: "Erase all Tanvo data?"
        subtitle: "This action is permanent and cannot be undone."
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
    ThemedScrollView {
        id: scroll
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(420, scroll.contentHeight)
        // The form stands 20 in from every side: the scroll area's end lies 20 under its last row.
        contentHeight: body.implicitHeight + 40
        clip: true
        // A control that Tab reaches below the fold (or above it) scrolls into sight.
        function reveal(control) {
            const flickable = scroll.contentItem
            const top = control.mapToItem(body, 0, 0).y + body.y - 20
            const bottom = top + control.height + 40
            if (top < flickable.contentY)
                flickable.contentY = Math.max(0, top)
            else if (bottom > flickable.contentY + flickable.height)
                flickable.contentY = Math.min(bottom, flickable.contentHeight) - flickable.height
        }
        // The row of the erase's progress or outcome that has just appeared: shown, and kept in
        // sight while the form lays it out (it has no place of its own until then) and it grows.
        property Item followed: null
        function follow(control) {
            scroll.followed = control
            Qt.callLater(scroll.reveal, control)
        }
        onContentHeightChanged: if (scroll.followed && scroll.followed.visible) scroll.reveal(scroll.followed)
        ColumnLayout {
            id: body
            width: scroll.availableWidth - 40
            x: 20
            y: 20
            spacing: 18
            BulletList {
                objectName: "deletedList"
                symbol: "trash.fill"
                tint: Theme.systemRed
                heading: "What will be deleted"
                lines: viewModel.deletedItems
            }
            BulletList {
                objectName: "preservedList"
                symbol: "checkmark.shield.fill"
                tint: Theme.systemGreen
                heading: "What is preserved"
                lines: viewModel.preservedItems
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: modelFiles.implicitHeight + 24
                radius: 10
                color: Theme.alpha(Theme.secondaryLabel, 0.08)
                RowLayout {
                    id: modelFiles
                    anchors.fill: parent
                    anchors.margins: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            text: "Also remove downloaded AI model files"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCallout + 1
                            font.weight: Font.Medium
                            color: Theme.label
                        }
                        CaptionText { text: "Frees disk space, but you'll have to re-download any models you want to use again." }
                    }
                    ThemedSwitch {
                        id: modelFilesSwitch
                        objectName: "includeModelFilesSwitch"
                        onActiveFocusChanged: if (modelFilesSwitch.activeFocus) scroll.reveal(modelFilesSwitch)
                        checked: viewModel.includingModelFiles
                        onToggled: viewModel.includingModelFiles = checked
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    text: "Type <b>erase</b> to confirm"
                    textFormat: Text.StyledText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCallout + 1
                    color: Theme.label
                }
                ThemedTextField {
                    id: confirmationField
                    objectName: "confirmationField"
                    Layout.fillWidth: true
                    placeholderText: "erase"
                    enabled: !viewModel.isErasing
                    onActiveFocusChanged: if (confirmationField.activeFocus) scroll.reveal(confirmationField)
                    text: viewModel.typedConfirmation
                    onTextEdited: viewModel.typedConfirmation = text
                    onAccepted: viewModel.submitConfirmation()
                }
            }
            RowLayout {
                id: progressRow
                objectName: "eraseProgress"
                visible: viewModel.isErasing
                // The erase starts from the field at the end of the form: its progress, and
                // then its outcome, come into sight below it without a scroll of the user's.
                onVisibleChanged: if (progressRow.visible) scroll.follow(progressRow)
                onYChanged: if (scroll.followed === progressRow && progressRow.visible) scroll.reveal(progressRow)
                Layout.fillWidth: true
                spacing: 10
                BusyIndicator { running: parent.visible; implicitWidth: 16; implicitHeight: 16 }
                Text {
                    textFormat: Text.PlainText
                    text: viewModel.progressText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCallout + 1
                    color: Theme.secondaryLabel
                }
            }
            Rectangle {
                id: completionBox
                objectName: "eraseCompletion"
                visible: viewModel.didFinish
                onVisibleChanged: if (completionBox.visible) scroll.follow(completionBox)
                onYChanged: if (scroll.followed === completionBox && completionBox.visible) scroll.reveal(completionBox)
                onHeightChanged: if (scroll.followed === completionBox && completionBox.visible) scroll.reveal(completionBox)
                Layout.fillWidth: true
                implicitHeight: completion.implicitHeight + 24
                radius: 10
                color: Theme.alpha(viewModel.isComplete ? Theme.systemGreen : Theme.systemOrange, 0.1)
                ColumnLayout {
                    id: completion
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 6
                    RowLayout {
                        spacing: 10
                        Icon {
                            name: viewModel.isComplete ? "checkmark.seal.fill" : "exclamationmark.triangle.fill"
                            color: viewModel.isComplete ? Theme.systemGreen : Theme.systemOrange
                        }
                        Text {
                            objectName: "completionText"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: viewModel.completionText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCallout + 1
                            color: Theme.label
                        }
                    }
                    CaptionText {
                        objectName: "removedSummary"
                        text: viewModel.removedSummary
                    }
                }
            }
        }
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 16
        spacing: 8
        Item { Layout.fillWidth: true }
        ThemedButton {
            objectName: "eraseCancel"
            label: "Cancel"
            enabled: !viewModel.isErasing
            onClicked: viewModel.cancel()
        }
        ThemedButton {
            objectName: "erasePrimary"
            style: "prominent"
            tint: Theme.systemRed
            label: viewModel.primaryButtonText
            enabled: viewModel.isPrimaryEnabled
            onClicked: viewModel.primaryAction()
        }
    }
    Keys.onEscapePressed: viewModel.cancel()
}
