import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// One of the project's own tasks: check button, title with assignee, due date and priority,
// and a delete button. The caller changes the task.
Rectangle {
    id: row
    property string title
    property string assignee
    // The due date, drawn like any other date also when it has passed.
    property string dueText
    property bool isCompleted: false
    property string priorityText
    property string priorityColor
    property color accent: Theme.indigo
    signal toggle()
    signal remove()

    implicitHeight: content.implicitHeight + 20
    radius: 10
    color: Theme.cardBackground

    RowLayout {
        id: content
        x: 10
        y: 10
        width: row.width - 20
        spacing: 10
        AbstractButton {
            objectName: "taskCheckButton"
            Layout.alignment: Qt.AlignTop
            onClicked: row.toggle()
            contentItem: Icon {
                name: row.isCompleted ? "checkmark.circle.fill" : "circle"
                size: Theme.fontSubheadline + 3
                color: row.isCompleted ? row.accent : Theme.secondaryLabel
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "taskTitle"
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline + 1
                font.strikeout: row.isCompleted
                color: row.isCompleted ? Theme.secondaryLabel : Theme.label
            }
            Row {
                spacing: 8
                ProjectCountLabel {
                    visible: row.assignee.length > 0
                    symbol: "person.fill"
                    title: row.assignee
                    tint: Theme.tertiaryLabel
                }
                ProjectCountLabel {
                    objectName: "taskDueDate"
                    visible: row.dueText.length > 0
                    symbol: "calendar"
                    title: row.dueText
                    tint: Theme.tertiaryLabel
                }
                Text {
                    objectName: "taskPriority"
                    text: row.priorityText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.DemiBold
                    color: Theme.fromHex(row.priorityColor)
                }
            }
        }
        AbstractButton {
            objectName: "taskDeleteButton"
            Layout.alignment: Qt.AlignTop
            onClicked: row.remove()
            contentItem: Icon { name: "trash"; color: Theme.secondaryLabel }
        }
    }
}
