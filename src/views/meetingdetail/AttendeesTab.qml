import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Attendees tab: the attendee run above the attendee editor (attendees with their addresses,
// speaker labels mapped to people, address-book suggestions).
ColumnLayout {
    id: attendees
    required property MacMeetingDetailViewModel viewModel
    // The page's scrolling area, which the editor's lists follow.
    property Flickable flickable
    spacing: 16

    SectionAIHeader {
        objectName: "attendeesRunRow"
        visible: attendees.viewModel.overviewTab.hasTranscript
        viewModel: attendees.viewModel
        section: MacMeetingDetailViewModel.Section.attendees
        title: "Attendees"
        emptyDescription: "Extract every person mentioned by name in the transcript."
        resultsDescription: "Re-extract attendees from the transcript (existing emails are preserved)."
        hasResults: attendees.viewModel.overviewTab.hasAssignees
        tint: Theme.systemBlue
    }
    SectionErrorLine {
        objectName: "attendeesError"
        text: attendees.viewModel.overviewTab.attendeesRunError
    }
    MacAttendeesTabView {
        objectName: "attendeesEditor"
        Layout.fillWidth: true
        detail: attendees.viewModel
        flickable: attendees.flickable
    }
}
