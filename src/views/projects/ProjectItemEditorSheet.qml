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

    // The sections of every kind, in the order each kind shows its own: a milestone's title,
    // details, due date, status and owner; a risk's title, details, severity beside status,
    // owner and mitigation plan; a task's title, assignee beside priority, due date and notes;
    // a decision's summary, rationale, and who made it beside the date; a document's title,
    // address, file, notes and the index's status line.
    // The status and person controls stand in a different place for different kinds: each
    // place loads its own while its kind is shown.
    Component {
        id: statusPicker
        ThemedComboBox {
            objectName: "statusPicker"
            model: editor.statusOptions
            textRole: "title"
            symbolRole: sheet.isMilestone ? "symbol" : ""
            currentIndex: editor.statusOptions.findIndex(option => option.raw === editor.status)
            onActivated: function(index) { editor.status = editor.statusOptions[index].raw }
        }
    }
    Component {
        id: personPicker
        MacAssigneePicker {
            objectName: "personField"
            teamMemberIDs: editor.teamMemberIDs
            accent: sheet.accent
            assignee: editor.person
            onAssigneeChanged: editor.person = assignee
        }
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
        objectName: "fileSection"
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
    ProjectSheetSection {
        objectName: "detailsSection"
        width: parent.width
        visible: sheet.isMilestone || sheet.isRisk || sheet.isDecision
        title: sheet.isDecision ? "Rationale" : "Details"
        ProjectTextArea {
            objectName: "detailsEditor"
            width: parent.width
            minimumHeight: sheet.isRisk ? 70 : 80
            text: editor.details
            onTextChanged: editor.details = text
        }
    }
    RowLayout {
        objectName: "severityStatusRow"
        width: parent.width
        visible: sheet.isRisk
        spacing: 12
        ProjectSheetSection {
            Layout.fillWidth: true
            Layout.preferredWidth: (parent.width - parent.spacing) / 2
            Layout.alignment: Qt.AlignVCenter
            title: "Severity"
            ThemedComboBox {
                objectName: "severityPicker"
                width: parent.width
                model: editor.severityOptions
                textRole: "title"
                colorRole: "color"
                currentIndex: editor.severityOptions.findIndex(option => option.raw === editor.severity)
                onActivated: function(index) { editor.severity = editor.severityOptions[index].raw }
            }
        }
        ProjectSheetSection {
            Layout.fillWidth: true
            Layout.preferredWidth: (parent.width - parent.spacing) / 2
            Layout.alignment: Qt.AlignVCenter
            title: "Status"
            Loader {
                width: parent.width
                active: sheet.isRisk
                sourceComponent: statusPicker
            }
        }
    }
    RowLayout {
        objectName: "assigneePriorityRow"
        width: parent.width
        visible: sheet.isTask
        spacing: 12
        ProjectSheetSection {
            Layout.fillWidth: true
            Layout.preferredWidth: (parent.width - parent.spacing) / 2
            Layout.alignment: Qt.AlignTop
            title: "Assignee"
            Loader {
                active: sheet.isTask
                sourceComponent: personPicker
            }
        }
        ProjectSheetSection {
            Layout.fillWidth: true
            Layout.preferredWidth: (parent.width - parent.spacing) / 2
            Layout.alignment: Qt.AlignTop
            title: "Priority"
            ThemedComboBox {
                objectName: "priorityPicker"
                width: parent.width
                model: editor.priorityOptions
                textRole: "title"
                colorRole: "color"
                currentIndex: editor.priorityOptions.findIndex(option => option.raw === editor.priority)
                onActivated: function(index) { editor.priority = editor.priorityOptions[index].raw }
            }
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
        visible: sheet.isMilestone
        title: "Status"
        Loader {
            width: 200
            active: sheet.isMilestone
            sourceComponent: statusPicker
        }
    }
    ProjectSheetSection {
        objectName: "ownerSection"
        width: parent.width
        visible: sheet.isMilestone || sheet.isRisk
        title: "Owner"
        Loader {
            active: sheet.isMilestone || sheet.isRisk
            sourceComponent: personPicker
        }
    }
    RowLayout {
        objectName: "madeByDateRow"
        width: parent.width
        visible: sheet.isDecision
        spacing: 12
        ProjectSheetSection {
            Layout.fillWidth: true
            Layout.preferredWidth: (parent.width - parent.spacing) / 2
            Layout.alignment: Qt.AlignTop
            title: "Made By"
            Loader {
                active: sheet.isDecision
                sourceComponent: personPicker
            }
        }
        ProjectSheetSection {
            Layout.fillWidth: true
            Layout.preferredWidth: (parent.width - parent.spacing) / 2
            Layout.alignment: Qt.AlignTop
            title: "Date"
            DayPickerField {
                objectName: "madeAtPicker"
                dateText: editor.madeAtText
                value: editor.madeAt
                onPicked: function(day) { editor.setMadeDay(day) }
            }
        }
    }
    ProjectSheetSection {
        objectName: "mitigationSection"
        width: parent.width
        visible: sheet.isRisk
        title: "Mitigation Plan"
        ProjectTextArea {
            objectName: "mitigationEditor"
            width: parent.width
            minimumHeight: 60
            text: editor.mitigation
            onTextChanged: editor.mitigation = text
        }
    }
    ProjectSheetSection {
        objectName: "notesSection"
        width: parent.width
        visible: sheet.isTask || sheet.isDocument
        title: "Notes"
        ProjectTextArea {
            objectName: "notesEditor"
            width: parent.width
            minimumHeight: 70
            text: editor.notes
            onTextChanged: editor.notes = text
        }
    }
    // While the document index works, for this sheet or elsewhere: its progress and why Save waits.
    RowLayout {
        objectName: "indexStatusLine"
        width: parent.width
        visible: sheet.isDocument && editor.isIndexRunning
        spacing: 10
        ProgressBar {
            objectName: "indexProgressBar"
            Layout.preferredWidth: 120
            from: 0
            to: 1
            value: editor.indexProgress
        }
        Text {
            objectName: "indexStatusText"
            Layout.fillWidth: true
            text: editor.indexStatus
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
    Text {
        objectName: "indexingError"
        width: parent.width
        visible: sheet.isDocument && !editor.isIndexRunning && editor.indexingError.length > 0
        text: editor.indexingError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.systemRed
    }

    FileDialog {
        id: fileDialog
        objectName: "documentFileDialog"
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
            isDefault: true
            tint: sheet.accent
            enabled: editor.canSave
            onClicked: editor.save()
        }
    ]
}
