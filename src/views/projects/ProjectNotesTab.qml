import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Projects

// The project's free-form notes, saved as they are typed.
Column {
    id: tab
    required property MacProjectDetailViewModel viewModel
    spacing: 12

    ProjectCardHeader {
        width: tab.width
        title: "Project Notes"
        Text {
            text: "Markdown supported"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            color: Theme.tertiaryLabel
        }
    }
    ProjectTextArea {
        objectName: "projectNotesEditor"
        width: tab.width
        minimumHeight: 360
        text: tab.viewModel.notes
        onTextChanged: tab.viewModel.notes = text
    }
}
