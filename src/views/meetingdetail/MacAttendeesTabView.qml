pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The attendee editor: the attendees with their addresses, the speaker labels of the transcript
// mapped to people, the add form and the address summary. The view model edits the meeting.
Column {
    id: view
    required property MacMeetingDetailViewModel detail
    // The page's scrolling area, which the lists of attendees and speaker labels follow: only
    // their rows in view are made (a meeting may list thousands).
    property Flickable flickable
    readonly property MacAttendeesTabViewModel editor: editorModel
    spacing: 20

    MacAttendeesTabViewModel {
        id: editorModel
        detail: view.detail
    }
    Component.onCompleted: editorModel.appear()

    MacDetailCard {
        objectName: "attendeesCard"
        width: view.width
        title: "Attendees"
        icon: "person.2"

        Column {
            id: emptyState
            objectName: "attendeesEmptyState"
            visible: !editorModel.hasAttendees
            Layout.fillWidth: true
            Layout.preferredHeight: emptyState.implicitHeight
            spacing: 6
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "person.2.slash"
                size: Theme.fontTitle3
                color: Theme.secondaryLabel
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No attendees yet"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                font.weight: Font.Medium
                color: Theme.label
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Add someone below or sync this meeting from your calendar."
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
        NestedListView {
            objectName: "attendeeRows"
            visible: editorModel.hasAttendees
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            // Kept at the top of its cell, as the rows in view would otherwise be made again
            // while the card follows a change of the list's height.
            Layout.alignment: Qt.AlignTop
            flickable: view.flickable
            model: editorModel.attendees
            delegate: AttendeeRow {
                id: attendeeRow
                width: ListView.view.width
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(attendeeRow)
                editor: editorModel
            }
        }
    }

    MacDetailCard {
        objectName: "speakerNamesCard"
        visible: editorModel.showsSpeakerNames
        width: view.width
        title: "Speaker Names"
        icon: "waveform.badge.mic"
        SpeakerNamesCardContent {
            id: speakerNames
            Layout.fillWidth: true
            // The wrapping text and the rows arrive after the card measured itself.
            Layout.preferredHeight: speakerNames.implicitHeight
            editor: editorModel
            flickable: view.flickable
        }
    }

    MacDetailCard {
        objectName: "addAttendeeCard"
        width: view.width
        title: "Add Attendee"
        icon: "person.badge.plus"
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ThemedTextField {
                objectName: "newAttendeeName"
                Layout.fillWidth: true
                Layout.maximumWidth: 200
                placeholderText: "Name"
                text: editorModel.newAttendeeName
                onTextEdited: editorModel.newAttendeeName = text
                onAccepted: if (editorModel.canAdd) editorModel.addAttendee()
            }
            ThemedTextField {
                objectName: "newAttendeeEmail"
                Layout.fillWidth: true
                Layout.maximumWidth: 280
                placeholderText: "Email (optional)"
                text: editorModel.newAttendeeEmail
                onTextEdited: editorModel.newAttendeeEmail = text
                onAccepted: if (editorModel.canAdd) editorModel.addAttendee()
            }
            Item { Layout.fillWidth: true }
            ThemedButton {
                objectName: "addAttendeeButton"
                style: "prominent"
                label: "Add"
                systemImage: "plus"
                enabled: editorModel.canAdd
                onClicked: editorModel.addAttendee()
            }
        }
    }

    RowLayout {
        objectName: "emailSummary"
        visible: editorModel.showsEmailSummary
        x: 8
        width: view.width - 16
        spacing: 12
        Text {
            objectName: "emailSummaryText"
            text: editorModel.emailSummaryText
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
        Item { Layout.fillWidth: true }
        ThemedButton {
            objectName: "copyAllEmailsButton"
            small: true
            label: "Copy all emails"
            systemImage: "envelope"
            onClicked: editorModel.copyAllEmails()
        }
    }
}
