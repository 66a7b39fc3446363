pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// Every meeting linked to the project, newest first, each opened or unlinked from its row.
Column {
    id: tab
    required property MacProjectDetailViewModel viewModel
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
    Column {
        width: tab.width
        spacing: 8
        Repeater {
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
                width: tab.width
                accent: tab.tint
                onClicked: tab.viewModel.openMeeting(meetingRow.meetingID)
                onUnlink: tab.viewModel.unlinkMeeting(meetingRow.meetingID)
            }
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
