pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// Marks: the moments bookmarked during the running recording, each with its note.
ColumnLayout {
    id: tab
    CopilotMarksTabModel { id: marks }
    property alias viewModel: marks

    spacing: 8
    Item { implicitHeight: 4 }
    CopilotEmptyState {
        objectName: "marksEmptyState"
        visible: marks.marks.count === 0
        symbol: "bookmark"
        title: "No marks yet"
        subtitle: marks.emptySubtitle
    }
    Repeater {
        model: marks.marks
        delegate: MarkRow {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            onNoteEdited: text => marks.updateNote(rowId, text)
            onDeleteRequested: marks.deleteMark(rowId)
        }
    }
    Item { implicitHeight: 4 }
}
