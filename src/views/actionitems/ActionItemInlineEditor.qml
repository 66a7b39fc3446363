import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.ActionItems

// The in-place editor of an action item row's text: one line, growing to three for an extracted
// sentence, with its save and cancel buttons; Return saves.
Row {
    id: editorRow
    required property MacActionItemRowViewModel viewModel
    objectName: "inlineEditor"
    spacing: 6

    function focusText() { editor.forceTextFocus() }

    ThemedGrowingTextField {
        id: editor
        objectName: "descriptionEditor"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - saveButton.width - cancelButton.width - 12
        minimumLines: 1
        maximumLines: 3
        placeholderText: "Task description"
        text: editorRow.viewModel.draftDescription
        onTextChanged: editorRow.viewModel.draftDescription = text
        onAccepted: editorRow.viewModel.commitDescriptionEdit()
    }
    ThemedButton {
        id: saveButton
        objectName: "saveEditButton"
        anchors.verticalCenter: parent.verticalCenter
        label: "Save"
        small: true
        onClicked: editorRow.viewModel.commitDescriptionEdit()
    }
    ThemedButton {
        id: cancelButton
        objectName: "cancelEditButton"
        anchors.verticalCenter: parent.verticalCenter
        label: "Cancel"
        small: true
        onClicked: editorRow.viewModel.cancelEditing()
    }
}
