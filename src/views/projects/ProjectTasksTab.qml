pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// The project's own tasks, open and completed, and the open action items of its meetings; the
// "All Clear" state when there are neither.
Column {
    id: tab
    required property MacProjectDetailViewModel viewModel
    // The page's Flickable, which scrolls this tab with the rest of the page: only the rows in
    // its view are made, of thousands of tasks.
    property Flickable flickable
    readonly property color tint: Theme.fromHex(tab.viewModel.colorHex)
    spacing: 14

    ProjectCardHeader {
        width: tab.width
        title: "Tasks & Action Items"
        ProjectPill {
            objectName: "addTaskButton"
            symbol: "plus.circle.fill"
            title: "Add Task"
            tint: tab.tint
            onClicked: tab.viewModel.sheet = "addTask"
        }
    }
    Column {
        objectName: "projectTasksSection"
        width: tab.width
        visible: tab.viewModel.projectTaskRows.count > 0
        spacing: 6
        Text {
            text: "PROJECT TASKS"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            font.weight: Font.Bold
            color: Theme.secondaryLabel
        }
        NestedListView {
            id: taskList
            objectName: "projectTaskList"
            width: tab.width
            spacing: 6
            flickable: tab.flickable
            model: tab.viewModel.projectTaskRows
            delegate: MacProjectTaskRow {
                id: taskRow
                required property string taskID
                // The row's own properties, filled from the model's roles of the same names.
                required title
                required assignee
                required dueText
                required isCompleted
                required priorityText
                required priorityColor
                objectName: "projectTaskRow"
                width: taskList.width
                accent: tab.tint
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(taskRow)
                onToggle: tab.viewModel.toggleProjectTask(taskRow.taskID)
                onRemove: tab.viewModel.deleteProjectTask(taskRow.taskID)
            }
        }
    }
    Column {
        objectName: "meetingTasksSection"
        width: tab.width
        visible: tab.viewModel.meetingTaskRows.count > 0
        spacing: 6
        Text {
            text: "FROM MEETINGS"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            font.weight: Font.Bold
            color: Theme.secondaryLabel
        }
        NestedListView {
            id: meetingTaskList
            objectName: "meetingTaskList"
            width: tab.width
            spacing: 6
            flickable: tab.flickable
            model: tab.viewModel.meetingTaskRows
            delegate: MeetingDerivedTaskRow {
                id: meetingTaskRow
                required meetingID
                required itemID
                objectName: "meetingTaskRow"
                width: meetingTaskList.width
                accent: tab.tint
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(meetingTaskRow)
                onOpenMeeting: tab.viewModel.openMeeting(meetingTaskRow.meetingID)
            }
        }
    }
    ProjectEmptyState {
        objectName: "allClearState"
        width: tab.width
        visible: tab.viewModel.projectTaskRows.count === 0 && tab.viewModel.meetingTaskRows.count === 0
        symbol: "checkmark.circle.fill"
        title: "All Clear"
        message: "No open tasks. Add a project-level task or capture them in a meeting."
    }
}
