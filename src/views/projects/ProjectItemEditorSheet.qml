import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The editor of one project item (`kind`: milestone, risk, task, decision or document) in the
// sheet frame. Save hands the item to the workspace, which stores it and closes the sheet.
ProjectSheetScaffold {
    id: sheet
    objectName: "itemEditorSheet"
    required property MacProjectDetailViewModel workspace
    required property string kind

    MacProjectItemEditorViewModel {
        id: editor
        workspace: sheet.workspace
        kind: sheet.kind
    }
    property alias viewModel: editor
    readonly property bool isMilestone: sheet.kind === "milestone"
    readonly property bool isRisk: sheet.kind === "risk"
    readonly property bool isTask: sheet.kind === "task"
    readonly property bool isDecision: sheet.kind === "decision"
    readonly property bool isDocument: sheet.kind === "document"

    title: editor.title
    symbol: editor.symbol
    accent: Theme.fromHex(editor.accentHex)
    onCancelled: editor.cancel()

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: editor.canSave
        onActivated: editor.save()
    }

    ProjectSheetSection {
        width: parent.width
        title: sheet.isDecision ? "Decision" : "Title"
        ThemedTextField {
            objectName: "itemTitleField"
            width: parent.width
            placeholderText: editor.titlePlaceholder
            text: editor.itemTitle
            onTextEdited: editor.itemTitle = text
        }
    }
    ProjectSheetSection {
        width: parent.width
        visible: sheet.isDocument
        title: "URL"
        ThemedTextField {
            objectName: "urlField"
            width: parent.width
            placeholderText: "https://… (optional if attaching a file below)"
            text: editor.urlString
            onTextEdited: editor.urlString = text
        }
    }
    ProjectSheetSection {
        width: parent.width
        visible: sheet.isMilestone || sheet.isRisk || sheet.isDecision
        title: sheet.isDecision ? "Rationale" : "Details"
        ProjectTextArea {
            objectName: "detailsEditor"
            width: parent.width
            text: editor.details
            onTextChanged: editor.details = text
        }
    }
    ThemedSwitch {
        objectName: "dueDateToggle"
        visible: sheet.isMilestone || sheet.isTask
        text: "Has Due Date"
        checked: editor.hasDueDate
        onToggled: editor.hasDueDate = checked
    }
    DayPickerField {
        objectName: "dueDatePicker"
        visible: (sheet.isMilestone || sheet.isTask) && editor.hasDueDate
        title: "Due"
        dateText: editor.dueDateText
        value: editor.dueDate
        onPicked: function(day) { editor.setDueDay(day) }
    }
    ProjectSheetSection {
        width: parent.width
        visible: sheet.isRisk
        title: "Severity"
        ThemedComboBox {
            objectName: "severityPicker"
            width: 200
            model: editor.severityOptions
            textRole: "title"
            colorRole: "color"
            currentIndex: editor.severityOptions.findIndex(option => option.raw === editor.severity)
            onActivated: function(index) { editor.severity = editor.severityOptions[index].raw }
        }
    }
    ProjectSheetSection {
        width: parent.width
        visible: sheet.isMilestone || sheet.isRisk
        title: "Status"
        ThemedComboBox {
            objectName: "statusPicker"
            width: 200
            model: editor.statusOptions
            textRole: "title"
            symbolRole: sheet.isMilestone ? "symbol" : ""
            currentIndex: editor.statusOptions.findIndex(option => option.raw === editor.status)
            onActivated: function(index) { editor.status = editor.statusOptions[index].raw }
        }
    }
    ProjectSheetSection {
        width: parent.width
        visible: sheet.isTask
        title: "Priority"
        ThemedComboBox {
            objectName: "priorityPicker"
            width: 200
            model: editor.priorityOptions
            textRole: "title"
            colorRole: "color"
            currentIndex: editor.priorityOptions.findIndex(option => option.raw === editor.priority)
            onActivated: function(index) { editor.priority = editor.priorityOptions[index].raw }
        }
    }
    ProjectSheetSection {
        width: parent.width
        visible: !sheet.isDocument
        title: sheet.isTask ? "Assignee" : sheet.isDecision ? "Made By" : "Owner"
        MacAssigneePicker {
            objectName: "personField"
            teamMemberIDs: editor.teamMemberIDs
            accent: sheet.accent
            assignee: editor.person
            onAssigneeChanged: editor.person = assignee
        }
    }
    DayPickerField {
        objectName: "madeAtPicker"
        visible: sheet.isDecision
        title: "Date"
        dateText: editor.madeAtText
        value: editor.madeAt
        onPicked: function(day) { editor.setMadeDay(day) }
    }
    ProjectSheetSection {
        width: parent.width
        visible: sheet.isRisk
        title: "Mitigation"
        ProjectTextArea {
            objectName: "mitigationEditor"
            width: parent.width
            text: editor.mitigation
            onTextChanged: editor.mitigation = text
        }
    }
    ProjectSheetSection {
        width: parent.width
        visible: sheet.isTask || sheet.isDocument
        title: "Notes"
        ProjectTextArea {
            objectName: "notesEditor"
            width: parent.width
            minimumHeight: 60
            text: editor.notes
            onTextChanged: editor.notes = text
        }
    }
    ProjectSheetSection {
        width: parent.width
        visible: sheet.isDocument
        title: "File (optional)"
        Rectangle {
            width: parent.width
            implicitHeight: fileRow.implicitHeight + 16
            radius: 8
            color: Theme.alpha(Theme.secondaryLabel, 0.06)
            RowLayout {
                id: fileRow
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 8
                ThemedButton {
                    objectName: "chooseFileButton"
                    visible: editor.pickedFileName.length === 0
                    label: "Choose File…"
                    systemImage: "doc.badge.plus"
                    small: true
                    onClicked: fileDialog.open()
                }
                Text {
                    Layout.fillWidth: true
                    visible: editor.pickedFileName.length === 0
                    text: "Optional. Attach a PDF, Word document, or text file and we'll index it for chat."
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                Icon {
                    visible: editor.pickedFileName.length > 0
                    name: "doc.text.fill"
                    color: Theme.teal
                }
                Column {
                    Layout.fillWidth: true
                    visible: editor.pickedFileName.length > 0
                    spacing: 1
                    Text {
                        objectName: "pickedFileName"
                        width: parent.width
                        text: editor.pickedFileName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        font.weight: Font.Medium
                        color: Theme.label
                    }
                    Text {
                        text: "Will be indexed for AI search on save."
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.secondaryLabel
                    }
                }
                AbstractButton {
                    visible: editor.pickedFileName.length > 0
                    onClicked: editor.clearPickedFile()
                    contentItem: Icon { name: "xmark.circle.fill"; color: Theme.secondaryLabel }
                }
            }
        }
    }
    Row {
        visible: sheet.isDocument && editor.isIndexing
        spacing: 10
        BusyIndicator { width: 16; height: 16; running: parent.visible }
        Text {
            text: editor.indexStatus.length > 0 ? editor.indexStatus : "Indexing document…"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
    Text {
        objectName: "indexingError"
        width: parent.width
        visible: sheet.isDocument && !editor.isIndexing && editor.indexingError.length > 0
        text: editor.indexingError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.systemRed
    }

    FileDialog {
        id: fileDialog
        title: "Select a Document"
        nameFilters: ["Documents (*.pdf *.txt *.text *.md *.rtf *.doc *.docx)"]
        onAccepted: editor.pickFile(fileDialog.selectedFile)
    }

    footer: [
        ThemedButton {
            objectName: "itemDeleteButton"
            visible: editor.showsDelete
            label: "Delete"
            destructive: true
            onClicked: editor.remove()
        },
        Item { Layout.fillWidth: true },
        ThemedButton {
            objectName: "itemCancelButton"
            label: "Cancel"
            onClicked: editor.cancel()
        },
        ThemedButton {
            objectName: "itemSaveButton"
            label: editor.saveTitle
            style: "prominent"
            tint: sheet.accent
            enabled: editor.canSave
            onClicked: editor.save()
        }
    ]
}
