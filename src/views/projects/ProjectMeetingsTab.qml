pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// Every meeting linked to the project, newest first, each opened or unlinked from its row. Only
// the rows in the page's view are made: a project may hold thousands of meetings.
Column {
    id: tab
    required property MacProjectDetailViewModel viewModel
    // The page's Flickable, which scrolls this tab with the rest of the page.
    property Flickable flickable
    readonly property color tint: Theme.fromHex(tab.viewModel.colorHex)
    spacing: 12

    ProjectCardHeader {
        width: tab.width
        title: "Linked Meetings"
        ProjectPill {
            objectName: "tabLinkMeetingsButton"
            symbol: "link"
            title: "Link Meetings"
            tint: tab.tint
            onClicked: tab.viewModel.sheet = "linkMeeting"
        }
    }
    NestedListView {
        id: meetingList
        objectName: "projectMeetingList"
        width: tab.width
        spacing: 8
        flickable: tab.flickable
        model: tab.viewModel.meetingRows
        delegate: MacProjectMeetingRow {
            id: meetingRow
            required property string meetingID
            // The row's own properties, filled from the model's roles of the same names (a
            // redeclared property would hide the row's own, which would then stay empty).
            required dayText
            required monthText
            required durationText
            required openText
            required decisionsText
            required summary
            required title
            objectName: "projectMeetingRow"
            width: meetingList.width
            accent: tab.tint
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(meetingRow)
            onClicked: tab.viewModel.openMeeting(meetingRow.meetingID)
            onUnlink: tab.viewModel.unlinkMeeting(meetingRow.meetingID)
        }
    }
    ProjectEmptyState {
        objectName: "noMeetingsLinked"
        width: tab.width
        visible: tab.viewModel.meetingCount === 0
        symbol: "calendar.badge.plus"
        title: "No Meetings Linked"
        message: "Link existing meetings to this project, or assign new meetings via the meeting toolbar."
    }
}
