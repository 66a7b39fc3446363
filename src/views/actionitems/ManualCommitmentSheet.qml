pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.ActionItems

// The sheet that records a promise by hand: what was promised, from whom to whom, an optional
// due day, an optional project and notes. "Save Commitment" stores it and reports it through
// `created`; the close button, "Cancel" and Escape dismiss it without storing anything.
FocusScope {
    id: sheet
    property string defaultFromPerson
    signal created(string commitmentID)
    signal dismissed()

    ManualCommitmentSheetViewModel {
        id: sheetModel
        defaultFromPerson: sheet.defaultFromPerson
        onCreated: function(commitmentID) { sheet.created(commitmentID) }
    }
    property alias viewModel: sheetModel

    implicitWidth: 560
    implicitHeight: layout.implicitHeight

    Component.onCompleted: promiseEditor.forceActiveFocus()
    Keys.onEscapePressed: sheet.dismissed()

    Column {
        id: layout
        width: parent.width

        Item {
            width: parent.width
            implicitHeight: headerRow.implicitHeight + 36
            Row {
                id: headerRow
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "hand.raised.fill"
                    size: Theme.fontTitle2
                    color: Theme.violet
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        text: "Record Commitment"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontTitle3
                        font.weight: Font.Bold
                        color: Theme.label
                    }
                    Text {
                        text: "Add a promise that was made outside an analysed meeting."
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
            }
            AbstractButton {
                objectName: "closeSheetButton"
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                onClicked: sheet.dismissed()
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: Theme.fontTitle3
                    color: Theme.tertiaryLabel
                }
                background: Item {}
            }
        }

        Divider {}

        Column {
            x: 18
            width: parent.width - 36
            topPadding: 18
            bottomPadding: 18
            spacing: 16

            Column {
                width: parent.width
                spacing: 6
                SectionLabel { text: "Commitment" }
                FieldBox {
                    width: parent.width
                    implicitHeight: Math.max(promiseEditor.implicitHeight, 82) + 16
                    TextArea {
                        id: promiseEditor
                        objectName: "promiseEditor"
                        x: 8
                        y: 8
                        width: parent.width - 16
                        height: parent.height - 16
                        text: sheetModel.text
                        onTextChanged: if (text !== sheetModel.text) sheetModel.text = text
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        padding: 0
                        background: null
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        color: Theme.label
                        selectionColor: Theme.alpha(Theme.violet, 0.35)
                        selectedTextColor: color
                    }
                    Text {
                        objectName: "promisePlaceholder"
                        x: 14
                        y: 14
                        visible: sheetModel.showsPlaceholder
                        text: "e.g. Maya will send Northwind the signed statement of work by Friday EOD"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.tertiaryLabel
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 12
                Column {
                    width: (parent.width - 12) / 2
                    spacing: 6
                    SectionLabel { text: "From" }
                    FieldBox {
                        width: parent.width
                        implicitHeight: fromField.implicitHeight + 20
                        TextField {
                            id: fromField
                            objectName: "fromField"
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 20
                            placeholderText: "Person who promised"
                            placeholderTextColor: Theme.tertiaryLabel
                            text: sheetModel.fromPerson
                            onTextEdited: sheetModel.fromPerson = text
                            padding: 0
                            background: null
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            color: Theme.label
                        }
                    }
                }
                Column {
                    width: (parent.width - 12) / 2
                    spacing: 6
                    SectionLabel { text: "To" }
                    FieldBox {
                        width: parent.width
                        implicitHeight: toField.implicitHeight + 20
                        TextField {
                            id: toField
                            objectName: "toField"
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 20
                            placeholderText: "Recipient / team"
                            placeholderTextColor: Theme.tertiaryLabel
                            text: sheetModel.toPerson
                            onTextEdited: sheetModel.toPerson = text
                            padding: 0
                            background: null
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            color: Theme.label
                        }
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 12
                Column {
                    width: (parent.width - 12) / 2
                    spacing: 6
                    SectionLabel { text: "Due" }
                    FieldBox {
                        width: parent.width
                        implicitHeight: dueRow.implicitHeight + 20
                        Row {
                            id: dueRow
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            ThemedSwitch {
                                objectName: "dueToggle"
                                anchors.verticalCenter: parent.verticalCenter
                                checked: sheetModel.hasDueDate
                                onToggled: sheetModel.hasDueDate = checked
                            }
                            AbstractButton {
                                id: dueButton
                                objectName: "dueDateButton"
                                anchors.verticalCenter: parent.verticalCenter
                                enabled: sheetModel.hasDueDate
                                opacity: enabled ? 1 : 0.4
                                leftPadding: 8
                                rightPadding: 8
                                topPadding: 3
                                bottomPadding: 3
                                onClicked: {
                                    dueCalendar.showSelectedMonth()
                                    duePopup.open()
                                }
                                contentItem: Text {
                                    objectName: "dueDateText"
                                    text: sheetModel.dueDateText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontBody
                                    color: Theme.label
                                }
                                background: Rectangle {
                                    radius: Theme.radiusSmall
                                    color: Theme.alpha(Theme.label, 0.06)
                                }
                                Popup {
                                    id: duePopup
                                    objectName: "dueDatePopup"
                                    y: dueButton.height + 4
                                    // It takes the keyboard: Escape closes the calendar alone,
                                    // and the sheet keeps what was typed.
                                    focus: true
                                    margins: 8
                                    padding: Theme.spacingMedium
                                    background: Rectangle {
                                        radius: Theme.radiusMedium
                                        color: Theme.cardBackground
                                        border.width: 0.5
                                        border.color: Theme.border
                                    }
                                    contentItem: MacMonthCalendar {
                                        id: dueCalendar
                                        accent: Theme.violet
                                        selectedYear: sheetModel.dueYear
                                        selectedMonth: sheetModel.dueMonth
                                        selectedDay: sheetModel.dueDay
                                        onDayPicked: function(year, month, day) {
                                            sheetModel.pickDueDay(year, month, day)
                                            duePopup.close()
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                Column {
                    width: (parent.width - 12) / 2
                    spacing: 6
                    SectionLabel { text: "Project" }
                    FieldBox {
                        width: parent.width
                        implicitHeight: projectButton.implicitHeight + 20
                        AbstractButton {
                            id: projectButton
                            objectName: "projectMenuButton"
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 20
                            onClicked: projectMenu.popup(projectButton, 0, projectButton.height)
                            contentItem: Item {
                                implicitHeight: projectLabel.implicitHeight
                                Icon {
                                    id: projectSymbol
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: sheetModel.projectSymbol
                                    size: Theme.fontBody
                                    color: Theme.violet
                                }
                                Text {
                                    id: projectLabel
                                    objectName: "projectLabel"
                                    anchors.left: projectSymbol.right
                                    anchors.leftMargin: 6
                                    anchors.right: projectChevron.left
                                    anchors.rightMargin: 6
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: sheetModel.projectLabel
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontBody
                                    color: Theme.label
                                }
                                Icon {
                                    id: projectChevron
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "chevron.up.chevron.down"
                                    size: Theme.fontCaption2
                                    font.weight: Font.Bold
                                    color: Theme.secondaryLabel
                                }
                            }
                            background: Item {}
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 6
                SectionLabel { text: "Notes" }
                FieldBox {
                    width: parent.width
                    implicitHeight: Math.max(notesEditor.implicitHeight, 62) + 16
                    TextArea {
                        id: notesEditor
                        objectName: "sheetNotesEditor"
                        x: 8
                        y: 8
                        width: parent.width - 16
                        height: parent.height - 16
                        text: sheetModel.notes
                        onTextChanged: if (text !== sheetModel.notes) sheetModel.notes = text
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        padding: 0
                        background: null
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.label
                        selectionColor: Theme.alpha(Theme.violet, 0.35)
                        selectedTextColor: color
                    }
                }
            }

            Text {
                objectName: "sheetError"
                visible: sheetModel.errorMessage.length > 0
                width: parent.width
                text: sheetModel.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.systemRed
            }
        }

        Divider {}

        Item {
            width: parent.width
            implicitHeight: saveButton.implicitHeight + 28
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                ThemedButton {
                    objectName: "cancelSheetButton"
                    label: "Cancel"
                    onClicked: sheet.dismissed()
                }
                ThemedButton {
                    id: saveButton
                    objectName: "saveCommitmentButton"
                    label: "Save Commitment"
                    systemImage: "checkmark"
                    style: "prominent"
                    tint: Theme.violet
                    isDefault: true
                    enabled: sheetModel.canSave
                    onClicked: sheetModel.save()
                }
            }
        }
    }

    component SectionLabel: Text {
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.5
        color: Theme.secondaryLabel
    }
    component FieldBox: Rectangle {
        radius: 10
        color: Theme.alpha(Theme.cardBackground, 0.65)
        border.width: 0.5
        border.color: Theme.alpha(Theme.border, 0.35)
    }
    component Divider: Rectangle {
        width: layout.width
        height: Theme.hairline
        color: Theme.divider
    }

    MacMenu {
        id: projectMenu
        objectName: "projectMenu"
        MacMenuItem {
            objectName: "noProjectItem"
            text: "No project"
            onTriggered: sheetModel.chooseProject("")
        }
        MenuSeparator {
            visible: sheetModel.hasProjects
            height: visible ? implicitHeight : 0
        }
        Instantiator {
            model: sheetModel.projects
            delegate: MacMenuItem {
                required property var modelData
                objectName: "projectMenuItem"
                text: modelData.name
                symbol: modelData.isSelected ? "checkmark" : "folder"
                onTriggered: sheetModel.chooseProject(modelData.id)
            }
            onObjectAdded: function(index, object) { projectMenu.insertItem(index + 2, object) }
            onObjectRemoved: function(index, object) { projectMenu.removeItem(object) }
        }
    }
}
