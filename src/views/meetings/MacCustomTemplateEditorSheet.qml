pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Meetings

// Writes a new custom template or edits one: name, description, suggested length, icon, colour,
// agenda items and suggested topics, one per line. Nothing is written before "Save".
MacThemedPane {
    id: sheet
    objectName: "customTemplateEditorSheet"
    // The record to edit (UUID text), or empty for a new template.
    property string templateID
    // After "Cancel" and after a save; the presenter hides the sheet.
    signal dismissed()

    implicitWidth: 540
    implicitHeight: 620
    radius: Theme.radiusLarge

    MacCustomTemplateEditorViewModel {
        id: editorModel
        templateID: sheet.templateID
        onDismissed: sheet.dismissed()
    }
    property alias viewModel: editorModel
    Component.onCompleted: editorModel.loadTemplate()

    component SectionTitle: Text {
        Layout.topMargin: Theme.spacingMedium
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        font.weight: Font.DemiBold
        color: Theme.secondaryLabel
    }
    component FieldLabel: Text {
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        color: Theme.label
    }
    component GroupBox: Rectangle {
        default property alias content: box.data
        Layout.fillWidth: true
        implicitHeight: box.implicitHeight + 2 * Theme.spacingLarge
        radius: Theme.radiusMedium
        color: Theme.cardBackground
        border.width: 0.5
        border.color: Theme.border
        ColumnLayout {
            id: box
            anchors.fill: parent
            anchors.margins: Theme.spacingLarge
            spacing: Theme.spacingRegular
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            Text {
                objectName: "editorTitle"
                textFormat: Text.PlainText
                text: editorModel.title
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "cancelEditorButton"
                text: "Cancel"
                onClicked: editorModel.cancel()
            }
            Button {
                id: saveButton
                objectName: "saveTemplateButton"
                text: "Save"
                enabled: editorModel.canSave
                onClicked: editorModel.save()
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: saveButton.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Medium
                    color: Theme.textOn(Theme.sky)
                    horizontalAlignment: Text.AlignHCenter
                }
                background: Rectangle {
                    implicitWidth: 64
                    implicitHeight: 28
                    radius: Theme.radiusSmall
                    color: saveButton.enabled ? Theme.sky : Theme.alpha(Theme.sky, 0.4)
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.hairline
            color: Theme.divider
        }

        ThemedScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            ColumnLayout {
                width: scroll.availableWidth - 2 * 16
                x: 16
                spacing: Theme.spacingSmall

                SectionTitle { text: "Basics" }
                GroupBox {
                    RowLayout {
                        Layout.fillWidth: true
                        FieldLabel { text: "Name"; Layout.preferredWidth: 90 }
                        TextField {
                            id: nameField
                            objectName: "templateNameField"
                            Layout.fillWidth: true
                            text: editorModel.name
                            onTextChanged: editorModel.name = nameField.text
                            // Return saves; the model refuses a blank name.
                            onAccepted: editorModel.save()
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        FieldLabel { text: "Description"; Layout.preferredWidth: 90; Layout.alignment: Qt.AlignTop }
                        TextArea {
                            id: descriptionField
                            objectName: "templateDescriptionField"
                            Layout.fillWidth: true
                            // Grows from two to five lines.
                            Layout.preferredHeight: Math.min(Math.max(contentHeight, 2 * font.pixelSize * 1.4), 5 * font.pixelSize * 1.4) + topPadding + bottomPadding
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            text: editorModel.templateDescription
                            onTextChanged: editorModel.templateDescription = descriptionField.text
                            // One line, wrapped.
                            TextEntry.mode: TextEntry.OneLine
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        FieldLabel {
                            objectName: "durationLabel"
                            Layout.fillWidth: true
                            text: editorModel.durationLabel
                        }
                        Button {
                            objectName: "decrementDuration"
                            text: "−"
                            enabled: editorModel.canDecrementDuration
                            onClicked: editorModel.decrementDuration()
                        }
                        Button {
                            objectName: "incrementDuration"
                            text: "+"
                            enabled: editorModel.canIncrementDuration
                            onClicked: editorModel.incrementDuration()
                        }
                    }
                }

                SectionTitle { text: "Appearance" }
                GroupBox {
                    RowLayout {
                        Layout.fillWidth: true
                        FieldLabel { text: "Icon"; Layout.preferredWidth: 90 }
                        Item { Layout.fillWidth: true }
                        ComboBox {
                            id: iconPicker
                            objectName: "iconPicker"
                            Layout.preferredWidth: 200
                            model: editorModel.iconOptions
                            textRole: "name"
                            currentIndex: editorModel.iconIndex
                            // A stored icon that is none of the choices shows by its name.
                            displayText: currentIndex >= 0 ? currentText : editorModel.iconName
                            onActivated: function(index) { editorModel.chooseIcon(index) }
                            delegate: ItemDelegate {
                                required property var modelData
                                required property int index
                                width: iconPicker.width
                                highlighted: iconPicker.highlightedIndex === index
                                contentItem: Row {
                                    spacing: Theme.spacingMedium
                                    Icon { anchors.verticalCenter: parent.verticalCenter; name: modelData.icon; size: 14; color: Theme.label }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        textFormat: Text.PlainText
                                        text: modelData.name
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontBody
                                        color: Theme.label
                                    }
                                }
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        FieldLabel { text: "Color"; Layout.preferredWidth: 90 }
                        Item { Layout.fillWidth: true }
                        Rectangle {
                            width: 14
                            height: 14
                            radius: 7
                            color: "#" + editorModel.colorHex
                        }
                        ComboBox {
                            id: colorPicker
                            objectName: "colorPicker"
                            Layout.preferredWidth: 200
                            model: editorModel.colorOptions
                            textRole: "name"
                            currentIndex: editorModel.colorIndex
                            displayText: currentIndex >= 0 ? currentText : editorModel.colorHex
                            onActivated: function(index) { editorModel.chooseColor(index) }
                            delegate: ItemDelegate {
                                required property var modelData
                                required property int index
                                width: colorPicker.width
                                highlighted: colorPicker.highlightedIndex === index
                                contentItem: Row {
                                    spacing: Theme.spacingMedium
                                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; radius: 7; color: "#" + modelData.hex }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        textFormat: Text.PlainText
                                        text: modelData.name
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontBody
                                        color: Theme.label
                                    }
                                }
                            }
                        }
                    }
                }

                SectionTitle { text: "Agenda items (one per line)" }
                TextArea {
                    id: agendaField
                    objectName: "agendaField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(100, contentHeight + topPadding + bottomPadding)
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: editorModel.agendaText
                    onTextChanged: editorModel.agendaText = agendaField.text
                    font.family: "monospace"
                    font.pixelSize: Theme.fontBody
                    background: Rectangle { radius: Theme.radiusMedium; color: Theme.cardBackground; border.width: 0.5; border.color: Theme.border }
                }

                SectionTitle { text: "Suggested topics (one per line)" }
                TextArea {
                    id: topicsField
                    objectName: "topicsField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(60, contentHeight + topPadding + bottomPadding)
                    Layout.bottomMargin: Theme.spacingXLarge
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: editorModel.topicsText
                    onTextChanged: editorModel.topicsText = topicsField.text
                    font.family: "monospace"
                    font.pixelSize: Theme.fontBody
                    background: Rectangle { radius: Theme.radiusMedium; color: Theme.cardBackground; border.width: 0.5; border.color: Theme.border }
                }
            }
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: editorModel.canSave
        onActivated: editorModel.save()
    }
}
