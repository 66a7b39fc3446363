import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// One task of the Action Items card as it stands: done or open, its text, assignee, due date and
// priority. The editable action-item row (completing, editing, dating, assigning, deleting) is a
// view of its own; this row shows the task until it takes its place.
RowLayout {
    id: row
    property string description
    property string assignee
    property bool isCompleted: false
    property string dueText
    property string priority
    property color accent: Theme.indigo

    Layout.fillWidth: true
    spacing: 10

    Icon {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 1
        name: row.isCompleted ? "checkmark.circle.fill" : "circle"
        size: Theme.fontBody + 2
        color: row.isCompleted ? row.accent : Theme.tertiaryLabel
    }
    Column {
        Layout.fillWidth: true
        spacing: 3
        Text {
            objectName: "actionItemText"
            width: parent.width
            text: row.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.strikeout: row.isCompleted
            color: row.isCompleted ? Theme.secondaryLabel : Theme.label
        }
        Row {
            spacing: 10
            visible: row.assignee.length > 0 || row.dueText.length > 0 || row.priority === "high" || row.priority === "low"
            SymbolLabel {
                visible: row.assignee.length > 0
                symbol: "person.fill"
                text: row.assignee
            }
            SymbolLabel {
                visible: row.dueText.length > 0
                symbol: "calendar"
                text: row.dueText
            }
            SymbolLabel {
                visible: row.priority === "high" || row.priority === "low"
                symbol: "flag.fill"
                text: row.priority === "high" ? "High" : "Low"
                color: row.priority === "high" ? Theme.systemRed : Theme.secondaryLabel
            }
        }
    }
}
