pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The project form, for a new project or the one named by `projectID`: identity, appearance,
// status and classification, timeline and budget in five cards, then Cancel and the confirm
// button in the chosen colour. Nothing is stored until the confirm button (or Return) saves.
Rectangle {
    id: sheet
    objectName: "projectFormSheet"
    property string projectID
    signal saved(string projectID)
    signal cancelled()

    implicitWidth: 620
    implicitHeight: 700
    color: Theme.windowBackground
    radius: Theme.radiusLarge

    MacProjectFormSheetViewModel {
        id: form
        projectID: sheet.projectID
        onSaved: function(projectID) { sheet.saved(projectID) }
        onCancelled: sheet.cancelled()
    }
    property alias viewModel: form
    readonly property color tint: Theme.fromHex(form.colorHex)

    Shortcut {
        sequence: "Escape"
        onActivated: form.cancel()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "formHeader"
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            Rectangle {
                objectName: "formIconTile"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                radius: 8
                color: Theme.alpha(sheet.tint, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: form.iconName
                    size: Theme.fontBody + 2
                    color: sheet.tint
                }
            }
            Column {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    objectName: "formTitle"
                    text: form.title
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    text: form.subtitle
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            AbstractButton {
                objectName: "formCloseButton"
                onClicked: form.cancel()
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: Theme.fontTitle3 + 2
                    color: Theme.tertiaryLabel
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: Theme.hairline; color: Theme.divider }

        ThemedScrollView {
            id: scroll
            objectName: "formScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            Column {
                x: 20
                y: 20
                width: scroll.availableWidth - 40
                spacing: 20
                bottomPadding: 40

                ProjectFormCard {
                    objectName: "identityCard"
                    width: parent.width
                    symbol: "tag.fill"
                    title: "Identity"
                    ProjectLabeledField {
                        width: parent.width
                        title: "Name"
                        required: true
                        ThemedTextField {
                            objectName: "nameField"
                            width: parent.width
                            placeholderText: "e.g. Client A – Onboarding"
                            text: form.name
                            onTextEdited: form.name = text
                        }
                    }
                    ProjectLabeledField {
                        width: parent.width
                        title: "Description"
                        ProjectTextArea {
                            objectName: "descriptionEditor"
                            width: parent.width
                            text: form.projectDescription
                            onTextChanged: form.projectDescription = text
                        }
                    }
                    ProjectLabeledField {
                        width: parent.width
                        title: "Client"
                        AbstractButton {
                            id: clientButton
                            objectName: "clientMenuButton"
                            width: parent.width
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 6
                            bottomPadding: 6
                            onClicked: clientMenu.popup(clientButton, 0, clientButton.height + 2)
                            contentItem: RowLayout {
                                spacing: 8
                                Icon { name: "briefcase"; color: Theme.secondaryLabel }
                                Text {
                                    objectName: "clientMenuLabel"
                                    Layout.fillWidth: true
                                    text: form.clientLabel
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontBody
                                    color: Theme.label
                                }
                                Icon { name: "chevron.up.chevron.down"; size: Theme.fontCaption; color: Theme.tertiaryLabel }
                            }
                            background: Rectangle {
                                radius: 8
                                color: Theme.alpha(Theme.secondaryLabel, 0.06)
                            }
                            MacMenu {
                                id: clientMenu
                                objectName: "formClientMenu"
                                ProjectMenuItem {
                                    objectName: "noClientItem"
                                    text: "None"
                                    onTriggered: form.clientID = ""
                                }
                                MenuSeparator {
                                    visible: form.hasClients
                                    height: visible ? implicitHeight : 0
                                }
                                Instantiator {
                                    model: form.clientOptions
                                    delegate: ProjectMenuItem {
                                        required property var modelData
                                        objectName: "formClientItem"
                                        text: modelData.title
                                        symbol: modelData.symbol
                                        onTriggered: form.clientID = modelData.id
                                    }
                                    onObjectAdded: function(index, object) { clientMenu.insertItem(index + 2, object) }
                                    onObjectRemoved: function(index, object) { clientMenu.removeItem(object) }
                                }
                            }
                        }
                    }
                }

                ProjectFormCard {
                    objectName: "appearanceCard"
                    width: parent.width
                    symbol: "paintbrush.fill"
                    title: "Appearance"
                    contentSpacing: 14
                    ProjectFieldLabel { title: "Color" }
                    Grid {
                        objectName: "colorGrid"
                        columns: 12
                        columnSpacing: 8
                        rowSpacing: 8
                        Repeater {
                            model: form.colorChoices
                            delegate: AbstractButton {
                                id: swatch
                                required property int index
                                readonly property string modelData: form.colorChoices[swatch.index]
                                objectName: "colorSwatch"
                                readonly property bool isSelected: form.colorHex === swatch.modelData
                                width: 34
                                height: 30
                                onClicked: form.colorHex = swatch.modelData
                                contentItem: Item {
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 30
                                        height: 30
                                        radius: 15
                                        color: Theme.fromHex(swatch.modelData)
                                        border.width: 1
                                        border.color: Theme.alpha(Theme.white, 0.2)
                                    }
                                    Icon {
                                        objectName: "swatchCheckmark"
                                        anchors.centerIn: parent
                                        visible: swatch.isSelected
                                        name: "checkmark"
                                        size: Theme.fontCaption + 1
                                        font.weight: Font.Bold
                                        color: Theme.white
                                    }
                                }
                            }
                        }
                    }
                    ProjectFieldLabel { title: "Icon" }
                    Grid {
                        objectName: "iconGrid"
                        columns: 12
                        columnSpacing: 8
                        rowSpacing: 8
                        Repeater {
                            model: form.iconChoices
                            delegate: AbstractButton {
                                id: tile
                                required property int index
                                readonly property string modelData: form.iconChoices[tile.index]
                                objectName: "iconTile"
                                readonly property bool isSelected: form.iconName === tile.modelData
                                width: 34
                                height: 30
                                onClicked: form.iconName = tile.modelData
                                contentItem: Item {
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 30
                                        height: 30
                                        radius: 7
                                        color: tile.isSelected ? Theme.alpha(sheet.tint, 0.25) : Theme.alpha(Theme.secondaryLabel, 0.08)
                                    }
                                    Icon {
                                        anchors.centerIn: parent
                                        name: tile.modelData
                                        size: Theme.fontSubheadline + 3
                                        color: tile.isSelected ? sheet.tint : Theme.secondaryLabel
                                    }
                                }
                            }
                        }
                    }
                }

                ProjectFormCard {
                    objectName: "statusCard"
                    width: parent.width
                    symbol: "flag.fill"
                    title: "Status & Classification"
                    ProjectLabeledField {
                        width: parent.width
                        title: "Status"
                        ThemedComboBox {
                            objectName: "statusPicker"
                            width: 220
                            model: form.statusOptions
                            textRole: "title"
                            symbolRole: "symbol"
                            currentIndex: form.statusOptions.findIndex(option => option.raw === form.status)
                            onActivated: function(index) { form.status = form.statusOptions[index].raw }
                        }
                    }
                    ProjectLabeledField {
                        width: parent.width
                        title: "Health"
                        ThemedComboBox {
                            objectName: "healthPicker"
                            width: 220
                            model: form.healthOptions
                            textRole: "title"
                            colorRole: "color"
                            currentIndex: form.healthOptions.findIndex(option => option.raw === form.health)
                            onActivated: function(index) { form.health = form.healthOptions[index].raw }
                        }
                    }
                    ProjectLabeledField {
                        width: parent.width
                        title: "Project Type"
                        ThemedTextField {
                            objectName: "projectTypeField"
                            width: parent.width
                            placeholderText: "e.g. Implementation, Internal, R&D"
                            text: form.projectType
                            onTextEdited: form.projectType = text
                        }
                    }
                    ProjectLabeledField {
                        width: parent.width
                        title: "Tags"
                        ThemedTextField {
                            objectName: "tagsField"
                            width: parent.width
                            placeholderText: "comma-separated, e.g. NetSuite, Phase 1"
                            text: form.tagsText
                            onTextEdited: form.tagsText = text
                        }
                    }
                }

                ProjectFormCard {
                    objectName: "timelineCard"
                    width: parent.width
                    symbol: "calendar"
                    title: "Timeline"
                    ThemedSwitch {
                        objectName: "startDateToggle"
                        text: "Start Date"
                        checked: form.hasStartDate
                        onToggled: form.hasStartDate = checked
                    }
                    DayPickerField {
                        objectName: "startDatePicker"
                        visible: form.hasStartDate
                        dateText: form.startDateText
                        value: form.startDate
                        onPicked: function(day) { form.setStartDay(day) }
                    }
                    ThemedSwitch {
                        objectName: "endDateToggle"
                        text: "Target End Date"
                        checked: form.hasEndDate
                        onToggled: form.hasEndDate = checked
                    }
                    DayPickerField {
                        objectName: "endDatePicker"
                        visible: form.hasEndDate
                        dateText: form.endDateText
                        value: form.endDate
                        onPicked: function(day) { form.setEndDay(day) }
                    }
                }

                ProjectFormCard {
                    objectName: "budgetCard"
                    width: parent.width
                    symbol: "dollarsign.circle.fill"
                    title: "Budget (optional)"
                    Row {
                        spacing: 10
                        ProjectLabeledField {
                            width: 120
                            title: "Hours"
                            ThemedTextField {
                                objectName: "budgetHoursField"
                                width: parent.width
                                placeholderText: "e.g. 120"
                                text: form.budgetHoursText
                                onTextEdited: form.budgetHoursText = text
                            }
                        }
                        ProjectLabeledField {
                            width: 140
                            title: "Amount"
                            ThemedTextField {
                                objectName: "budgetAmountField"
                                width: parent.width
                                placeholderText: "e.g. 25000"
                                text: form.budgetCurrencyText
                                onTextEdited: form.budgetCurrencyText = text
                            }
                        }
                        ProjectLabeledField {
                            width: 80
                            title: "Currency"
                            ThemedTextField {
                                objectName: "budgetCurrencyField"
                                width: parent.width
                                placeholderText: "USD"
                                text: form.budgetCurrencyCode
                                onTextEdited: form.budgetCurrencyCode = text
                            }
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: Theme.hairline; color: Theme.divider }
        Text {
            objectName: "formSaveError"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            visible: form.saveError.length > 0
            text: form.saveError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.systemRed
        }
        RowLayout {
            objectName: "formFooter"
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            Text {
                objectName: "formCreatedText"
                visible: form.isEditMode
                text: form.createdText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.tertiaryLabel
            }
            Item { Layout.fillWidth: true }
            ThemedButton {
                objectName: "formCancelButton"
                label: "Cancel"
                onClicked: form.cancel()
            }
            ThemedButton {
                objectName: "formConfirmButton"
                label: form.confirmTitle
                style: "prominent"
                isDefault: true
                tint: sheet.tint
                enabled: form.canSave
                onClicked: form.save()
            }
        }
    }
}
