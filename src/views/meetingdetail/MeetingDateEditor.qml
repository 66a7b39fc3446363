import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The popover that moves an imported recording's date and time; only Save writes the meeting.
Popup {
    id: editor
    objectName: "meetingDateEditor"
    required property MacMeetingDetailViewModel viewModel

    visible: editor.viewModel.showMeetingDateEditor
    onClosed: editor.viewModel.cancelMeetingDateEdit()
    width: 300
    padding: 16
    modal: false
    // It takes the keyboard from the date button: Escape closes it at once, Tab reaches its fields.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    readonly property date draft: editor.viewModel.meetingDateDraft
    // Sets one part of the draft from a text field; a text that is not a number changes nothing.
    function setPart(part, text) {
        const value = parseInt(text)
        if (isNaN(value))
            return
        const next = new Date(editor.draft.getTime())
        if (part === "year") next.setFullYear(value)
        else if (part === "month") next.setMonth(value - 1)
        else if (part === "day") next.setDate(value)
        else if (part === "hour") next.setHours(value)
        else if (part === "minute") next.setMinutes(value)
        editor.viewModel.meetingDateDraft = next
    }

    background: Rectangle {
        radius: 10
        color: Theme.cardBackground
        border.width: 0.5
        border.color: Theme.border
    }
    contentItem: ColumnLayout {
        spacing: 14
        ColumnLayout {
            spacing: 4
            Text {
                textFormat: Text.PlainText
                text: "Recording Date & Time"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                Layout.fillWidth: true
                text: "Used for sorting, search context, and generated meeting recaps."
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
        RowLayout {
            objectName: "datePicker"
            Layout.preferredWidth: 240
            spacing: 4
            Repeater {
                model: [
                    { part: "year", width: 52, value: editor.draft.getFullYear() },
                    { part: "month", width: 32, value: editor.draft.getMonth() + 1 },
                    { part: "day", width: 32, value: editor.draft.getDate() },
                    { part: "hour", width: 32, value: editor.draft.getHours() },
                    { part: "minute", width: 32, value: editor.draft.getMinutes() }
                ]
                TextField {
                    id: partField
                    required property var modelData
                    Layout.preferredWidth: partField.modelData.width
                    text: partField.modelData.part === "year" ? String(partField.modelData.value)
                                                              : String(partField.modelData.value).padStart(2, "0")
                    horizontalAlignment: TextInput.AlignHCenter
                    validator: IntValidator { bottom: 0; top: 9999 }
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                    onEditingFinished: editor.setPart(partField.modelData.part, text)
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            AbstractButton {
                objectName: "dateCancelButton"
                onClicked: editor.viewModel.cancelMeetingDateEdit()
                contentItem: Text {
                    text: "Cancel"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.secondaryLabel
                }
                background: Item {}
            }
            AbstractButton {
                objectName: "dateSaveButton"
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                onClicked: editor.viewModel.saveMeetingDate()
                contentItem: Text {
                    text: "Save"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.DemiBold
                    color: Theme.white
                }
                background: Rectangle { radius: height / 2; color: Theme.indigo }
            }
        }
    }
}
