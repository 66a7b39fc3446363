pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Meetings

// The confirmation over the template library: the chosen template, the new meeting's title and
// the start of its agenda; "Create Meeting" makes the meeting.
ColumnLayout {
    id: confirmation
    required property MacMeetingTemplatePickerViewModel viewModel
    readonly property var pending: confirmation.viewModel.pendingTemplate

    spacing: 16

    RowLayout {
        spacing: 12
        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 10
            color: Theme.alpha(confirmation.pending.color ?? Theme.sky, 0.18)
            Icon {
                anchors.centerIn: parent
                name: confirmation.pending.icon ?? ""
                size: Theme.fontTitle3 + 2
                color: confirmation.pending.color ?? Theme.sky
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "confirmationName"
                Layout.fillWidth: true
                text: confirmation.pending.name ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                Layout.fillWidth: true
                text: confirmation.pending.description ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: Theme.hairline
        color: Theme.divider
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        Text {
            text: "Meeting title"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.Medium
            color: Theme.secondaryLabel
        }
        TextField {
            id: titleField
            objectName: "meetingTitleField"
            Layout.fillWidth: true
            placeholderText: "Meeting title"
            text: confirmation.viewModel.meetingTitle
            onTextChanged: confirmation.viewModel.meetingTitle = titleField.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            Component.onCompleted: titleField.forceActiveFocus()
        }
    }

    ColumnLayout {
        objectName: "agendaPreview"
        visible: (confirmation.pending.agendaPreview ?? []).length > 0
        Layout.fillWidth: true
        spacing: 6
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: previewColumn.implicitHeight + 20
            radius: 8
            color: Theme.alpha(Theme.cardBackground, 0.5)
            ColumnLayout {
                id: previewColumn
                anchors.fill: parent
                anchors.margins: 10
                spacing: 6
                Text {
                    text: "Agenda preview"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Medium
                    color: Theme.secondaryLabel
                }
                Repeater {
                    model: confirmation.pending.agendaPreview ?? []
                    delegate: Text {
                        required property var modelData
                        objectName: "agendaPreviewLine"
                        Layout.fillWidth: true
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.label
                    }
                }
                Text {
                    objectName: "agendaMore"
                    visible: text.length > 0
                    textFormat: Text.PlainText
                    text: confirmation.pending.moreAgendaText ?? ""
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Button {
            objectName: "cancelConfirmationButton"
            text: "Cancel"
            onClicked: confirmation.viewModel.cancelPendingTemplate()
        }
        Item { Layout.fillWidth: true }
        Button {
            id: create
            objectName: "createMeetingButton"
            text: "Create Meeting"
            enabled: confirmation.viewModel.canCreateMeeting
            onClicked: confirmation.viewModel.createMeeting()
            ButtonKeys { defaultButton: create }
            contentItem: Row {
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "plus.circle.fill"
                    size: 13
                    color: Theme.textOn(Theme.sky)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: create.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Medium
                    color: Theme.textOn(Theme.sky)
                }
            }
            background: Rectangle {
                implicitHeight: 28
                radius: Theme.radiusSmall
                color: create.enabled ? Theme.sky : Theme.alpha(Theme.sky, 0.4)
            }
        }
    }
}
