pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.ActionItems

// The detail pane of one commitment: its status (with the overdue badge) and the promise, the
// card of facts with the promiser and meeting links, the transcript receipt, the notes and the
// buttons that set the status.
Rectangle {
    id: pane
    property string commitmentID
    signal fromPersonClicked(string name)

    CommitmentDetailViewModel {
        id: detailModel
        commitmentID: pane.commitmentID
        onFromPersonClicked: function(name) { pane.fromPersonClicked(name) }
    }
    property alias viewModel: detailModel

    color: Theme.windowBackground

    ThemedScrollView {
        id: scroll
        anchors.fill: parent
        clip: true

        // 24 in from every side; the padding counts in the column's height, so the scroll area
        // ends 24 under the last row.
        Column {
            id: column
            x: 24
            topPadding: 24
            bottomPadding: 24
            width: Math.min(scroll.availableWidth, 720) - 48
            spacing: 18

            Column {
                width: parent.width
                spacing: 8
                Row {
                    spacing: 8
                    Icon {
                        objectName: "detailStatusSymbol"
                        anchors.verticalCenter: parent.verticalCenter
                        name: detailModel.statusSymbol
                        size: Theme.fontTitle3
                        color: detailModel.statusColor
                    }
                    Text {
                        objectName: "detailStatusLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: detailModel.statusLabel
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: detailModel.statusColor
                    }
                    Rectangle {
                        objectName: "overdueBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: detailModel.isOverdue
                        implicitWidth: overdueText.implicitWidth + 12
                        implicitHeight: overdueText.implicitHeight + 4
                        radius: height / 2
                        color: Theme.rose
                        Text {
                            id: overdueText
                            anchors.centerIn: parent
                            text: "Overdue"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            font.weight: Font.Bold
                            color: Theme.white
                        }
                    }
                }
                TextEdit {
                    objectName: "detailPromise"
                    width: parent.width
                    text: detailModel.promise
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle2
                    font.weight: Font.DemiBold
                    color: Theme.label
                    selectionColor: Theme.alpha(Theme.violet, 0.35)
                    selectedTextColor: color
                }
            }

            Rectangle {
                objectName: "factsCard"
                width: parent.width
                implicitHeight: facts.implicitHeight + 28
                radius: 12
                color: Theme.alpha(Theme.cardBackground, 0.6)
                border.width: 0.5
                border.color: Theme.alpha(Theme.border, 0.3)
                Column {
                    id: facts
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 10
                    Repeater {
                        model: detailModel.facts
                        delegate: Row {
                            id: factRow
                            required property var modelData
                            objectName: "factRow"
                            spacing: 10
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                name: factRow.modelData.symbol
                                size: Theme.fontCaption
                                font.weight: Font.DemiBold
                                color: Theme.secondaryLabel
                            }
                            Text {
                                objectName: "factLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 70
                                text: factRow.modelData.label
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                font.weight: Font.DemiBold
                                color: Theme.tertiaryLabel
                            }
                            Text {
                                objectName: "factValue"
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, facts.width - 96)
                                text: factRow.modelData.value
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSubheadline + 1
                                font.weight: Font.Medium
                                font.underline: factRow.modelData.action.length > 0
                                color: factRow.modelData.action.length > 0 ? Theme.violet : Theme.label
                                TapHandler {
                                    enabled: factRow.modelData.action.length > 0
                                    cursorShape: Qt.PointingHandCursor
                                    onTapped: {
                                        if (factRow.modelData.action === "person")
                                            detailModel.showFromPerson()
                                        else
                                            detailModel.openMeeting()
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Column {
                objectName: "receiptSection"
                visible: detailModel.hasReceipt
                width: parent.width
                spacing: 6
                SectionTitle { text: "Receipt" }
                Rectangle {
                    width: parent.width
                    implicitHeight: receipt.implicitHeight + 24
                    radius: 12
                    color: Theme.alpha(Theme.violet, 0.08)
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.violet, 0.18)
                    TextEdit {
                        id: receipt
                        objectName: "receiptText"
                        x: 12
                        y: 12
                        width: parent.width - 24
                        text: detailModel.receiptText
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        font.italic: true
                        color: Theme.label
                        selectionColor: Theme.alpha(Theme.violet, 0.35)
                        selectedTextColor: color
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 6
                SectionTitle { text: "Notes" }
                Rectangle {
                    width: parent.width
                    implicitHeight: Math.max(notesEditor.implicitHeight, 80) + 16
                    radius: 10
                    color: Theme.alpha(Theme.cardBackground, 0.6)
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.border, 0.3)
                    TextArea {
                        id: notesEditor
                        objectName: "notesEditor"
                        x: 8
                        y: 8
                        width: parent.width - 16
                        height: parent.height - 16
                        text: detailModel.notesDraft
                        onTextChanged: if (text !== detailModel.notesDraft) detailModel.notesDraft = text
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        padding: 0
                        background: null
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        color: Theme.label
                        selectionColor: Theme.alpha(Theme.violet, 0.35)
                        selectedTextColor: color
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 8
                SectionTitle { text: "Update status" }
                Row {
                    spacing: 8
                    Repeater {
                        model: detailModel.statusButtons
                        delegate: AbstractButton {
                            id: statusButton
                            required property var modelData
                            objectName: "statusButton"
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 6
                            bottomPadding: 6
                            onClicked: detailModel.setStatus(statusButton.modelData.raw)
                            contentItem: Row {
                                spacing: 5
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: statusButton.modelData.symbol
                                    size: Theme.fontCaption
                                    font.weight: Font.Bold
                                    color: statusButton.modelData.isCurrent ? Theme.white : Theme.label
                                }
                                Text {
                                    objectName: "statusButtonLabel"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: statusButton.modelData.label
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    font.weight: Font.DemiBold
                                    color: statusButton.modelData.isCurrent ? Theme.white : Theme.label
                                }
                            }
                            background: Rectangle {
                                radius: height / 2
                                color: statusButton.modelData.isCurrent ? statusButton.modelData.color
                                                                         : Theme.alpha(Theme.cardBackground, 0.6)
                            }
                        }
                    }
                }
            }
        }
    }

    component SectionTitle: Text {
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.4
        color: Theme.secondaryLabel
    }

    AlertDialog {
        id: errorAlert
        objectName: "detailErrorAlert"
        titleText: "Couldn't save the change"
        message: detailModel.errorMessage
        showsCancel: false
        onClosed: detailModel.dismissError()
    }
    Connections {
        target: detailModel
        function onErrorMessageChanged() {
            if (detailModel.errorMessage.length > 0)
                errorAlert.open()
        }
    }
}
