import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// Inside the User Context card: what the note is for, and its editor (every keystroke goes into
// the meeting; the screen saves half a second after the last one).
ColumnLayout {
    id: content
    required property MacMeetingDetailViewModel viewModel
    Layout.fillWidth: true
    spacing: 10

    Text {
        Layout.fillWidth: true
        text: "This is the context you added in Smart Prep before the meeting. Reanalysis, Smart Prep refreshes, and generated drafts can use it alongside the transcript."
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.secondaryLabel
    }
    Item {
        Layout.fillWidth: true
        implicitHeight: Math.max(90, editor.implicitHeight)
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Theme.alpha(Theme.windowBackground, 0.75)
            border.width: 0.5
            border.color: Theme.alpha(Theme.border, 0.35)
        }
        TextArea {
            id: editor
            objectName: "userContextEditor"
            anchors.fill: parent
            padding: 8
            text: content.viewModel.smartPrepUserContext
            onTextChanged: if (text !== content.viewModel.smartPrepUserContext) content.viewModel.smartPrepUserContext = text
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            background: null
            color: Theme.label
            selectionColor: Theme.alpha(Theme.indigo, 0.3)
            selectedTextColor: color
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
        Text {
            objectName: "userContextPlaceholder"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 16
            visible: content.viewModel.overviewTab.showsUserContextPlaceholder
            text: "Add goals, risks, background, or context you want to keep attached to this meeting."
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.tertiaryLabel
        }
    }
}
